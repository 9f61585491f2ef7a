#include "game/core/LevelInstaller.h"

#include "engine/di/Container.h"
#include "game/entities/Player.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<LevelInstaller>();
}  // namespace

void LevelInstaller::InstallBindings(Engine::DI::Container& container) {
    container.Bind<EntitySystem::Player>().FromHierarchy().AsShared();
}

}  // namespace Velkor::Installers
