#include "game/core/LevelInstaller.h"

#include "engine/di/Container.h"
#include "game/entities/Player.h"
#include "game/vitals/Respawn.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<LevelInstaller>();
}  // namespace

void LevelInstaller::InstallBindings(Engine::DI::Container& container) {
    container.Bind<EntitySystem::Player>().FromHierarchy().AsShared();
    // Bound only when the level has one: check points ask for it as optional, and a level
    // without it ignores its check points.
    VitalSystem::PlayerRespawn* respawn = nullptr;
    container.ForEachHierarchyObject([&respawn](const Engine::GameObject& object) {
        respawn = object.GetComponent<VitalSystem::PlayerRespawn>();
        return respawn == nullptr;
    });
    if (respawn) container.Bind<VitalSystem::PlayerRespawn>().FromComponentOn(respawn->GetGameObject()).AsShared();
}

}  // namespace Velkor::Installers
