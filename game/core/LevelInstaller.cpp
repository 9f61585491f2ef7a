#include "game/core/LevelInstaller.h"

#include "engine/di/Container.h"
#include "engine/ui/UIDocument.h"
#include "game/entities/Player.h"
#include "game/ui/GameUI.h"
#include "game/ui/UISelector.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<LevelInstaller>();
}  // namespace

void LevelInstaller::InstallBindings(Engine::DI::Container& container) {
    container.Bind<EntitySystem::Player>().FromHierarchy().AsShared();
    container.Bind<UI::GameUI>().FromHierarchy().AsShared();
    // Made while the level is wired, so that `UISelector::Instance` is this level's by the HUD's
    // first frame even when nothing requests it.
    container.Bind<UISelector>().FromNew().AsShared().WithInterfaces().Eager();
    // The HUD's element tree, for the views that add to it.
    container.Bind<Engine::UIDocument>().FromComponentOnResolved<UI::GameUI>().AsShared();
}

}  // namespace Velkor::Installers
