#pragma once
/// The legacy quests' conditions. Each reports done through the handler its quest gave it, and
/// only while it is enabled (between `Initialize` and `Dissolve`), except where noted.

#include <cstdint>
#include <vector>

#include "engine/content/EventListField.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"
#include "game/entities/ZombieSpawner.h"
#include "game/quests/OldQuestSystem/QuestBase.h"
#include "game/signals/Interaction.h"

namespace Engine {
class Collider;
}

namespace Velkor::OldQuestSystem::Conditions {

/// Done when any collider enters its trigger volume (not only the player).
class CollideTrigger final : public QuestCondition {
public:
    void Reflect(Engine::FieldVisitor& v) { ReflectBase(v); }
    /// Needs a trigger collider on its object.
    void OnValidate() override;
    void OnTriggerEnter(Engine::Collider& other) override;

protected:
    void OnInit() override;
};

/// Done once its sub-conditions have reported as many times as there are of them. Reports are
/// counted, not conditions, and the count survives a new start: one condition reporting twice
/// counts twice.
class CombineConditions final : public QuestCondition {
public:
    std::vector<Engine::Ref<QuestCondition>> _conditions;
    void Reflect(Engine::FieldVisitor& v);
    /// Refuses an empty entry.
    void OnValidate() override;
    std::int32_t Completed() const { return _completed; }

protected:
    void OnInit() override;
    void OnDissolve() override;

private:
    void Counted();
    std::int32_t _completed = 0;
};

/// Never done: makes its spawner spawn, so that a failure condition can watch the fight.
class DontDyingBySpawnedZombies final : public QuestCondition {
public:
    Engine::Ref<::ZombieSpawner> _spawner;
    void Reflect(Engine::FieldVisitor& v);

protected:
    void OnInit() override;
};

/// Runs `_onInit` when started; done when an event list calls `InvokeDone`.
class EventCondition final : public QuestCondition {
public:
    Engine::EventList<> _onInit;
    void Reflect(Engine::FieldVisitor& v);
    void InvokeDone() { Done(); }

protected:
    void OnInit() override;
};

/// Done when the player uses `_interactable`, which is usable only while the condition runs.
class InteractiveForObject final : public QuestCondition {
public:
    Engine::Ref<Interactable> _interactable;
    void Reflect(Engine::FieldVisitor& v);
    void Start() override;

protected:
    void OnInit() override;
    void OnDissolve() override;

private:
    Engine::ScopedConnection _interaction;
};

/// Done when its countdown from `Timer` seconds (scaled time) runs out; a `TimerView` visual shows it.
class LoseTime final : public QuestCondition {
public:
    void Reflect(Engine::FieldVisitor& v);
    void Update() override;

    float Timer() const { return _timer; }
    void SetTimer(float seconds) { _timer = seconds; }
    /// Seconds left.
    float Time() const { return _time; }

protected:
    void OnInit() override;

private:
    float _timer = 0.0f;
    float _time = 0.0f;
};

/// Done when a despawn leaves its spawner without live zombies.
class SpawnedZombiesKilled final : public QuestCondition {
public:
    Engine::Ref<::ZombieSpawner> _spawner;
    bool _spawnOnInit = false;
    void Reflect(Engine::FieldVisitor& v);

protected:
    void OnInit() override;
    void OnDissolve() override;

private:
    void Despawned(EntitySystem::Zombie& zombie);
    Engine::ScopedConnection _despawn;
};

/// Done when the last of `_wavesCount` waves is cleared. Wave n spawns from spawner n − 1, taken
/// modulo their number when `_loopSpawners`, else the last one for every later wave.
class ZombieWavesKilled final : public QuestCondition {
public:
    std::vector<Engine::Ref<::ZombieSpawner>> _spawner;
    float _pauseTime = 0.5f;
    float _wavesCount = 0.0f;
    bool _loopSpawners = false;
    void Reflect(Engine::FieldVisitor& v);
    /// Refuses an empty list of spawners (no wave could pick one) and empty entries.
    void OnValidate() override;
    std::int32_t CurrentWave() const { return _currentWave; }

protected:
    void OnInit() override;
    void OnDissolve() override;

private:
    Engine::Routine Waves();
    std::int32_t _currentWave = 0;
    Engine::RoutineHandle _routine;
};

}  // namespace Velkor::OldQuestSystem::Conditions
