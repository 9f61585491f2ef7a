#pragma once
// The shipped project installed into a world of a test, as a run installs it: the test's platform
// services first, then the game's installers from content/project/Project.json.

#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "game/core/GameProject.h"

namespace Velkor::Tests {

/// Sets the content folder to `content` and installs and wires the project container.
inline void InstallShippedProject(Engine::World& world, Engine::DI::Installer& services, const char* content) {
    world.Module<Engine::ContentLibrary>().SetRoot(content);
    Engine::GameObject& object = world.CreateObject("ProjectContext");
    world.Hold(object);
    auto& context = object.AddComponent<Engine::DI::ProjectContext>();
    context.AssetInstallers.push_back(&services);
    InstallGameProject(context);
    world.Module<Engine::DI::Contexts>().InstallProject(&object);
    world.Release(object);
}

}  // namespace Velkor::Tests
