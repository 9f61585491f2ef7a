#pragma once
/// A quest completed when a spawner's last zombie is gone. While shown, the zombies it counted
/// carry a quest point on their heads; one that goes takes its marker with it, so a zombie back
/// from the pool never wears a stale one.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "game/core/Settings.h"
#include "game/entities/ZombieSpawner.h"
#include "game/quests/QuestBase.h"

namespace Velkor::QuestSystem {

class QuestKillZombies final : public Engine::Reflected<QuestBase> {
public:
    Engine::Ref<::ZombieSpawner> _spawner;
    /// The spawner spawns its zombies when the quest begins.
    bool _spawnOnStartQuest = false;
    /// The spawner's zombies get their brains when the quest begins.
    bool _enableBrainOnStartQuest = false;

    void Reflect(Engine::FieldVisitor& v);
    void Construct(const Installers::ZombieSettings& settings) { _settings = &settings; }
    static inline const Engine::DI::Injectable<QuestKillZombies> Injection{QuestBase::Injection,
                                                                            &QuestKillZombies::Construct};

    /// A quest point on the head of every zombie of the spawner's list.
    void Show() override;
    /// Removes the quest points of the listed zombies.
    void Hide() override;

protected:
    void Initialize() override;
    void Dispose() override;

private:
    void UpdateLabel();
    void Despawned(EntitySystem::Zombie& zombie);

    const Installers::ZombieSettings* _settings = nullptr;
    Engine::ScopedConnection _despawned;
};

}  // namespace Velkor::QuestSystem
