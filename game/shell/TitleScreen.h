#pragma once
/// The title screen of the boot scene: the game's name, "Continue" (when there is progress), "New
/// game", "Settings" and "Quit". When the run skips the title, it loads the first level instead,
/// as the boot scene always did.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"

namespace Engine {
class Button;
}

namespace Velkor::Shell {

class Shell;

class TitleScreen final : public Engine::Reflected<> {
public:
    /// Loaded at once when the title is skipped; 1, the first level.
    int NextBuildIndex = 1;

    void Reflect(Engine::FieldVisitor& v) { v.Field("NextBuildIndex", NextBuildIndex); }

    void Construct(Shell& shell) { _shell = &shell; }
    static inline const Engine::DI::Injectable<TitleScreen> Injection{&TitleScreen::Construct};

    void Start() override;

private:
    void Build();

    Shell* _shell = nullptr;
};

}  // namespace Velkor::Shell
