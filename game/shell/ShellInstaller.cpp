/*
 * Binds one shared Shell in the container, built from the preference store and haptics handed to
 * Construct and from the GameInstaller on the same object. Construct must run before
 * InstallBindings, which throws without a store.
 */
#include "game/shell/ShellInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/services/Haptics.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameInstaller.h"
#include "game/shell/Shell.h"

namespace Velkor::Shell {
namespace {
const auto kRegistered = Engine::RegisterType<ShellInstaller>();
}

void ShellInstaller::Construct(Engine::PreferenceStore& store, Engine::SwitchedHaptics* haptics) {
    _store = &store;
    _haptics = haptics;
}

void ShellInstaller::InstallBindings(Engine::DI::Container& container) {
    if (!_store) throw Engine::InvalidOperation("ShellInstaller on " + GetGameObject().Name() + " has no preference store");
    // May be null when the object carries no GameInstaller; the Shell is then still bound.
    GameInstaller* game = GetGameObject().GetComponent<GameInstaller>();
    Engine::PreferenceStore& store = *_store;
    Engine::SwitchedHaptics* haptics = _haptics;
    // Copied by value into the factory, so SetTitleAtStart must run before this method; a later
    // change does not reach the binding.
    const bool title = _titleAtStart;
    container.Bind<Shell>()
        .FromFactory([&store, haptics, game, title](Engine::DI::Container& c) {
            return std::make_unique<Shell>(*c.GetWorld(), store, haptics, game, title);
        })
        .AsShared()
        .WithInterfaces()
        .Eager();
}

void SetTitleAtStart(Engine::DI::ProjectContext& context, bool shown) {
    auto* installer = context.GetGameObject().GetComponent<ShellInstaller>();
    if (!installer) throw Engine::InvalidOperation("cannot choose whether the title shows: the project has no shell installer");
    installer->_titleAtStart = shown;
}

}  // namespace Velkor::Shell
