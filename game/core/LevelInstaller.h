#pragma once
/// The installer of a level scene's container. Its last step hides the loading screen: the new
/// level is wired.

#include <cstdint>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/di/Injection.h"
#include "engine/di/Installer.h"
#include "game/core/Settings.h"
#include "game/quests/QuestManager.h"
#include "game/stats/Stats.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor::Installers {

class LevelInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    /// Templates whose root carries a `Zombie`; the pool draws one per zombie object it makes.
    std::vector<TemplateReference> _zombieTemplates;
    /// Zombie objects the pool makes as it is created, 0 or more.
    std::int32_t _zombiePoolCapacity = 0;
    /// Base stats of this level's pooled zombies (each object has its own copy).
    Engine::Ref<StatsSystem::Stats> _zombieStats;
    /// The level's own quest manager (in the scene, or a template's root), or none to take the
    /// manager of the quest record the level was loaded for.
    Engine::Ref<QuestSystem::QuestManager> _questManager;

    /// `Player` and the HUD (`GameUI`): the first ones in the scene, inactive objects included;
    /// the screen switcher (`UISelector`), made at once; the HUD's `UIDocument`; the quest manager
    /// (and, when it is the current record's, that `QuestData`), made at once;
    /// `Zombie::Factory`: served by a `ZombiePool` of `_zombiePoolCapacity` objects under
    /// "Zombies".
    void InstallBindings(Engine::DI::Container& container) override;
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_zombieTemplates", _zombieTemplates);
        v.Field("_zombiePoolCapacity", _zombiePoolCapacity);
        v.Field("_zombieStats", _zombieStats, {.required = true});
        v.Field("_questManager", _questManager);
    }
    /// A negative pool capacity is std::invalid_argument.
    void OnValidate() override;

    /// One of `_zombieTemplates`, uniformly; none is std::out_of_range naming this installer.
    const Engine::GameObject& ZombieTemplate();
    /// A zombie object's container: its stat copy, then the zombie bindings.
    void ZombieInstall(Engine::DI::Container& container);

    /// The project's loading screen.
    void Construct(SceneLoadProgressView& loadProgressView) { _loadProgressView = &loadProgressView; }
    static inline const Engine::DI::Injectable<LevelInstaller> Injection{&LevelInstaller::Construct};

private:
    void InstallQuestManager(Engine::DI::Container& container);

    SceneLoadProgressView* _loadProgressView = nullptr;
};

}  // namespace Velkor::Installers
