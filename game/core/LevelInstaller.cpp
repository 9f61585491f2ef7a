#include "game/core/LevelInstaller.h"

#include "engine/core/Errors.h"
#include "engine/di/Container.h"
#include "game/entities/Player.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<LevelInstaller>();
}  // namespace

void LevelInstaller::InstallBindings(Engine::DI::Container& container) {
    ENGINE_ASSERT(_loadProgressView, "the level installer was not given the loading screen");
    container.Bind<EntitySystem::Player>().FromHierarchy().AsShared();
    _loadProgressView->Disable();
}

}  // namespace Velkor::Installers
