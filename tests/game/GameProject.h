#pragma once
// The game's project in a world of a test or a benchmark: the platform services it needs, bound
// first, then the shipped project template (GameProject.h), installed and wired before any scene.

#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/Contexts.h"
#include "engine/services/AdMediation.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Haptics.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameProject.h"

namespace GameTests {

/// The services the game's installers request; device facts and haptics only for levels with a
/// player. Not owned: they outlive the world.
struct Services final : Engine::DI::Installer {
    Services(Engine::PreferenceStore& s, Engine::IAdMediation& a, Engine::IDeviceFacts* d = nullptr,
             Engine::IHaptics* h = nullptr)
        : store(&s), ads(&a), device(d), haptics(h) {}

    Engine::PreferenceStore* store;
    Engine::IAdMediation* ads;
    Engine::IDeviceFacts* device;
    Engine::IHaptics* haptics;

    void InstallBindings(Engine::DI::Container& c) override {
        c.Bind<Engine::IAdMediation>().FromInstance(*ads);
        c.Bind<Engine::PreferenceStore>().FromInstance(*store);
        c.Bind<Engine::DebugCommands>().FromInstance(c.GetWorld()->Module<Engine::DebugCommands>());
        if (device) c.Bind<Engine::IDeviceFacts>().FromInstance(*device);
        if (haptics) c.Bind<Engine::IHaptics>().FromInstance(*haptics);
    }
};

/// Makes the project's context object of `world` with `services` as its first installer and the
/// game's project after it, and installs the project container. The content root must be set.
inline void InstallGame(Engine::World& world, Engine::DI::Installer& services) {
    Engine::GameObject& object = world.CreateObject("ProjectContext");
    world.Hold(object);
    auto& context = object.AddComponent<Engine::DI::ProjectContext>();
    context.AssetInstallers.push_back(&services);
    Velkor::InstallGameProject(context);
    world.Module<Engine::DI::Contexts>().InstallProject(&object);
    world.Release(object);
}

}  // namespace GameTests
