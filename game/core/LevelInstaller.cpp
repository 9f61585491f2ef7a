#include "game/core/LevelInstaller.h"

#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/Contexts.h"
#include "engine/ui/UIDocument.h"
#include "game/core/ZombieInstaller.h"
#include "game/core/ZombiePool.h"
#include "game/entities/Player.h"
#include "game/ui/GameUI.h"
#include "game/ui/UISelector.h"
#include "game/vitals/EnemyProgressbar.h"
#include "game/vitals/Respawn.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<LevelInstaller>();

// The first T among the container's objects, inactive ones included; null when there is none.
template <class T>
T* FirstInHierarchy(Engine::DI::Container& container) {
    T* found = nullptr;
    container.ForEachHierarchyObject([&found](const Engine::GameObject& object) {
        found = object.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}
}  // namespace

void LevelInstaller::OnValidate() {
    if (_zombiePoolCapacity < 0)
        throw std::invalid_argument("LevelInstaller: _zombiePoolCapacity must be 0 or more, not " +
                                    std::to_string(_zombiePoolCapacity));
}

void LevelInstaller::InstallBindings(Engine::DI::Container& container) {
    ENGINE_ASSERT(_loadProgressView, "the level installer was not given the loading screen");
    container.Bind<EntitySystem::Player>().FromHierarchy().AsShared();
    // Bound only when the level has a HUD: the interaction ray asks for it as optional.
    if (UI::GameUI* hud = FirstInHierarchy<UI::GameUI>(container))
        container.Bind<UI::GameUI>().FromComponentOn(hud->GetGameObject()).AsShared();
    // Made while the level is wired, so that `UISelector::Instance` is this level's by the HUD's
    // first frame even when nothing requests it.
    container.Bind<UISelector>().FromNew().AsShared().WithInterfaces().Eager();
    // The HUD's element tree, for the views that add to it.
    container.Bind<Engine::UIDocument>().FromComponentOnResolved<UI::GameUI>().AsShared();
    container.Bind<EntitySystem::Zombie::Factory>().FromPool<ZombiePool>(
        _zombiePoolCapacity,
        Engine::DI::PooledObjectsFromTemplate<EntitySystem::Zombie>(
            [this]() -> const Engine::GameObject& { return ZombieTemplate(); }, "Zombies",
            [this](Engine::DI::Container& c) { ZombieInstall(c); }));
    // The level's one bar group; only the enemies' health bars ask for it.
    container.Bind<VitalSystem::EnemyProgressbarGroup>().FromHierarchy().AsShared();
    // Bound only when the level has one: check points ask for it as optional, and a level
    // without it ignores its check points.
    if (auto* respawn = FirstInHierarchy<VitalSystem::PlayerRespawn>(container))
        container.Bind<VitalSystem::PlayerRespawn>().FromComponentOn(respawn->GetGameObject()).AsShared();
    _loadProgressView->Disable();
}

const Engine::GameObject& LevelInstaller::ZombieTemplate() {
    if (_zombieTemplates.empty())
        throw std::out_of_range("LevelInstaller on \"" + GetGameObject().Name() +
                                "\": _zombieTemplates is empty, so no zombie can be made");
    const int i = GetWorld().GetRandom().Range(0, static_cast<int>(_zombieTemplates.size()));
    const Engine::GameObject* chosen = _zombieTemplates[static_cast<std::size_t>(i)].Get();
    if (!chosen)
        throw std::out_of_range("LevelInstaller on \"" + GetGameObject().Name() + "\": _zombieTemplates/" +
                                std::to_string(i) + " is empty");
    if (!chosen->GetComponent<EntitySystem::Zombie>())
        throw Engine::InvalidOperation("LevelInstaller on \"" + GetGameObject().Name() + "\": _zombieTemplates/" +
                                       std::to_string(i) + " (\"" + chosen->Name() + "\") has no Zombie on its root");
    return *chosen;
}

void LevelInstaller::ZombieInstall(Engine::DI::Container& container) {
    StatsSystem::Stats* stats = _zombieStats.Get();
    if (!stats)
        throw Engine::InvalidOperation("LevelInstaller on \"" + GetGameObject().Name() + "\" has no _zombieStats");
    container.Bind<StatsSystem::Stats>().FromCopyOf(*stats);
    ZombieInstaller::InstallBindings(container);
}

}  // namespace Velkor::Installers
