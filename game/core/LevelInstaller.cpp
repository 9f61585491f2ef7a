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
#include "game/quests/QuestsCollection.h"
#include "game/ui/GameUI.h"
#include "game/ui/UISelector.h"
#include "game/vitals/EnemyProgressbar.h"
#include "game/vitals/Respawn.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<LevelInstaller>();
}  // namespace

void LevelInstaller::OnValidate() {
    if (_zombiePoolCapacity < 0)
        throw std::invalid_argument("LevelInstaller: _zombiePoolCapacity must be 0 or more, not " +
                                    std::to_string(_zombiePoolCapacity));
}

void LevelInstaller::InstallBindings(Engine::DI::Container& container) {
    ENGINE_ASSERT(_loadProgressView, "the level installer was not given the loading screen");
    container.Bind<EntitySystem::Player>().FromHierarchy().AsShared();
    container.Bind<UI::GameUI>().FromHierarchy().AsShared();
    // Made while the level is wired, so that `UISelector::Instance` is this level's by the HUD's
    // first frame even when nothing requests it.
    container.Bind<UISelector>().FromNew().AsShared().WithInterfaces().Eager();
    InstallQuestManager(container);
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
    VitalSystem::PlayerRespawn* respawn = nullptr;
    container.ForEachHierarchyObject([&respawn](const Engine::GameObject& object) {
        respawn = object.GetComponent<VitalSystem::PlayerRespawn>();
        return respawn == nullptr;
    });
    if (respawn) container.Bind<VitalSystem::PlayerRespawn>().FromComponentOn(respawn->GetGameObject()).AsShared();
    _loadProgressView->Disable();
}

void LevelInstaller::InstallQuestManager(Engine::DI::Container& container) {
    QuestSystem::QuestManager* manager = _questManager.Get();
    QuestSystem::QuestData* current = QuestSystem::QuestsCollection::CurrentData();
    if (_questManager.IsEmpty() && current) {
        manager = current->QuestManager();
        container.Bind<QuestSystem::QuestData>().FromInstance(*current).AsShared();
    }
    if (!manager) return;
    Engine::GameObject& object = manager->GetGameObject();
    // Template objects belong to no scene (build index -1, as do scenes off the build list).
    if (object.GetScene())
        container.Bind<QuestSystem::QuestManager>().FromComponentOn(object).AsShared().Eager();
    else
        container.Bind<QuestSystem::QuestManager>().FromTemplate(object).AsShared().Eager();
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
