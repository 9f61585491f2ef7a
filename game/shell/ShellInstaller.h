#pragma once
/// Binds the shell (the title's choices, the pause menu, the settings and the saving mark) in the
/// project container. On the project's context object, after the game installer.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Contexts.h"
#include "engine/di/Injection.h"
#include "engine/di/Installer.h"
#include "engine/services/Haptics.h"
#include "engine/store/PreferenceStore.h"

namespace Velkor::Shell {

class ShellInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    /// The title screen shows when the boot scene first loads (`velkor play`, `run --title`); false,
    /// the default, goes straight to the first level, as a headless run always did.
    bool _titleAtStart = false;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_titleAtStart", _titleAtStart); }

    void Construct(Engine::PreferenceStore& store, Engine::SwitchedHaptics* haptics);
    static inline const Engine::DI::Injectable<ShellInstaller> Injection{&ShellInstaller::Construct};

    void InstallBindings(Engine::DI::Container& container) override;

private:
    Engine::PreferenceStore* _store = nullptr;
    Engine::SwitchedHaptics* _haptics = nullptr;
};

/// Whether this run shows the title at start-up; the project must carry a shell installer.
void SetTitleAtStart(Engine::DI::ProjectContext& context, bool shown);

}  // namespace Velkor::Shell
