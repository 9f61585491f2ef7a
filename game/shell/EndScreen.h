#pragma once
/// The screen that closes the story: authored hidden above a level's HUD, shown by the level's last
/// event list. Shown, it takes the player's control away (his movement stops where it is) and frees the cursor so the screen's
/// button can be reached; its `QuitToTitle` leaves for the title as the pause menu's choice does.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"

namespace Velkor::Shell {

class Shell;

class EndScreen final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}

    void Construct(Shell& shell);
    static inline const Engine::DI::Injectable<EndScreen> Injection{&EndScreen::Construct};

    void OnEnable() override;
    void QuitToTitle();

private:
    Shell* m_shell = nullptr;
};

}  // namespace Velkor::Shell
