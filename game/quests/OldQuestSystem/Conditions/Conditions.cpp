/*
 * Implements the legacy quest conditions on a shared pattern: OnInit begins watching, Done reports
 * success, and OnDissolve ends whatever watch needs ending. What is watched differs: trigger
 * callbacks, event subscriptions, a per-frame countdown or a routine that steps through waves.
 * CombineConditions instead starts other conditions with its own counter as their handler and
 * dissolves them along with itself.
 */
#include "game/quests/OldQuestSystem/Conditions/Conditions.h"

#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "game/quests/OldQuestSystem/Visuals/Visuals.h"

namespace Velkor::OldQuestSystem::Conditions {
namespace {
const auto kCollide = Engine::RegisterType<CollideTrigger>();
const auto kCombine = Engine::RegisterType<CombineConditions>();
const auto kDontDying = Engine::RegisterType<DontDyingBySpawnedZombies>();
// The method is registered under this name so that event lists can call it.
const auto kEvent = Engine::RegisterType<EventCondition>().Method("InvokeDone", &EventCondition::InvokeDone);
const auto kInteractive = Engine::RegisterType<InteractiveForObject>();
const auto kLoseTime = Engine::RegisterType<LoseTime>();
const auto kKilled = Engine::RegisterType<SpawnedZombiesKilled>();
const auto kWaves = Engine::RegisterType<ZombieWavesKilled>();
}  // namespace

// ---- CollideTrigger -----------------------------------------------------------------------------

void CollideTrigger::OnValidate() { RequireCollider(*this, true); }

void CollideTrigger::OnInit() { Engine::Log::Info("enabled collide trigger"); }

void CollideTrigger::OnTriggerEnter(Engine::Collider&) {
    Engine::Log::Info("on trigger enter");
    // Trigger callbacks are not tied to the condition's start or end, so the state is checked
    // here.
    if (Enabled()) Done();
}

// ---- CombineConditions --------------------------------------------------------------------------

void CombineConditions::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_conditions", _conditions);
}

void CombineConditions::OnValidate() { RefuseEmptyEntries(_conditions, "_conditions"); }

void CombineConditions::OnInit() {
    // The handlers capture a reference instead of a bare pointer, so a sub-condition that outlives
    // this object reports to nobody.
    const Engine::Ref<CombineConditions> self(this);
    for (const Engine::Ref<QuestCondition>& condition : _conditions)
        if (QuestCondition* sub = condition.Get())
            sub->Initialize([self] { if (CombineConditions* combine = self.Get()) combine->Counted(); });
}

void CombineConditions::Counted() {
    ++_completed;
    // Equality makes this fire once: with three sub-conditions the third report completes it, and
    // a fourth brings the count to 4 and no longer matches.
    if (_completed == static_cast<std::int32_t>(_conditions.size())) Done();
}

void CombineConditions::OnDissolve() {
    for (const Engine::Ref<QuestCondition>& condition : _conditions)
        if (QuestCondition* sub = condition.Get()) sub->Dissolve();
}

// ---- DontDyingBySpawnedZombies ------------------------------------------------------------------

void DontDyingBySpawnedZombies::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_spawner", _spawner, {.required = true});
}

void DontDyingBySpawnedZombies::OnInit() {
    if (::ZombieSpawner* spawner = _spawner.Get()) spawner->Spawn();
}

// ---- EventCondition -----------------------------------------------------------------------------

void EventCondition::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_onInit", _onInit);
}

void EventCondition::OnInit() { _onInit.Invoke(); }

// ---- InteractiveForObject -----------------------------------------------------------------------

void InteractiveForObject::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_interactable", _interactable, {.required = true});
}

// Leaves the object alone if OnInit has already run, since disabling it then would undo the
// SetEnabled(true) there.
void InteractiveForObject::Start() {
    // Not usable before the condition starts (unless it already has).
    if (Interactable* interactable = _interactable.Get(); interactable && !Enabled()) interactable->SetEnabled(false);
}

void InteractiveForObject::OnInit() {
    Interactable* interactable = _interactable.Get();
    if (!interactable) return;
    interactable->SetEnabled(true);
    _interaction = interactable->OnInteract.SubscribeScoped(Engine::Callback<void()>::Bind(this, &InteractiveForObject::Done));
}

// Both halves of OnInit are undone: the object stops being usable and later interactions no longer
// reach Done.
void InteractiveForObject::OnDissolve() {
    if (Interactable* interactable = _interactable.Get()) interactable->SetEnabled(false);
    _interaction.Disconnect();
}

// ---- LoseTime -----------------------------------------------------------------------------------

void LoseTime::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("Timer", _timer);
}

void LoseTime::OnInit() { _time = _timer; }

void LoseTime::Update() {
    // The second test also holds after the countdown has run out, so Done is not reported again on
    // later frames.
    if (!Enabled() || _time <= 0.0f) return;
    _time -= GetWorld().GetTime().DeltaTime();
    // Null for no visual or one of another kind; the countdown runs regardless.
    auto* view = dynamic_cast<Visuals::TimerView*>(Visual());
    if (view) view->SetTime(_time);
    if (_time > 0.0f) return;
    // The last step usually overshoots: 0.01 left and a frame of 0.016 give -0.006. The time is
    // set to 0 and shown again before Done, so the handler and the view both see zero.
    _time = 0.0f;
    if (view) view->SetTime(0.0f);
    Done();
}

// ---- SpawnedZombiesKilled -----------------------------------------------------------------------

void SpawnedZombiesKilled::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_spawner", _spawner, {.required = true});
    v.Field("_spawnOnInit", _spawnOnInit);
}

void SpawnedZombiesKilled::OnInit() {
    ::ZombieSpawner* spawner = _spawner.Get();
    if (!spawner) return;
    // Connected before the spawn below, so that no despawn of the new zombies is missed.
    _despawn = spawner->OnDespawnE.SubscribeScoped(
        Engine::Callback<void(EntitySystem::Zombie&)>::Bind(this, &SpawnedZombiesKilled::Despawned));
    if (_spawnOnInit) spawner->Spawn();
}

void SpawnedZombiesKilled::Despawned(EntitySystem::Zombie&) {
    // Killing one of three zombies leaves two in the list and reports nothing; the despawn that
    // empties it does.
    if (const ::ZombieSpawner* spawner = _spawner.Get(); spawner && spawner->Zombies().empty()) Done();
}

void SpawnedZombiesKilled::OnDissolve() { _despawn.Disconnect(); }

// ---- ZombieWavesKilled --------------------------------------------------------------------------

void ZombieWavesKilled::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_spawner", _spawner);
    v.Field("_pauseTime", _pauseTime);
    v.Field("_wavesCount", _wavesCount);
    v.Field("_loopSpawners", _loopSpawners);
}

void ZombieWavesKilled::OnValidate() {
    if (_spawner.empty()) throw Engine::FieldError("_spawner", "ZombieWavesKilled needs at least one spawner for its waves");
    RefuseEmptyEntries(_spawner, "_spawner");
}

void ZombieWavesKilled::OnInit() {
    _currentWave = 1;
    _routine = Engine::StartRoutine(*this, Waves());
}

Engine::Routine ZombieWavesKilled::Waves() {
    while (true) {
        const auto count = static_cast<std::int32_t>(_spawner.size());
        // Waves count from 1 and spawners from 0. With three spawners, wave 5 takes index 4 % 3 =
        // 1 when looping, else min(4, 2) = 2, the last. OnValidate refuses an empty list, which
        // keeps the modulo from dividing by zero.
        const std::int32_t index = _loopSpawners ? (_currentWave - 1) % count : std::min(_currentWave - 1, count - 1);
        const Engine::Ref<::ZombieSpawner> spawner = _spawner[static_cast<std::size_t>(index)];
        if (!spawner) co_return;
        spawner->Spawn();
        // The wait also ends when the spawner is destroyed; the check after it then leaves without
        // reporting done.
        co_await Engine::WaitUntil{[spawner] { return !spawner || spawner->Zombies().empty(); }};
        if (!spawner) co_return;
        ++_currentWave;
        // _currentWave already names the next wave here. For a count of 3, clearing wave 3 makes
        // it 4 and 3 < 4 finishes; a count of 0 still plays one wave, and 2.5 plays two.
        if (_wavesCount < static_cast<float>(_currentWave)) {
            Done();
            co_return;
        }
        co_await Engine::WaitSeconds{_pauseTime};
    }
}

// Stops the waves wherever they are waiting, so no further wave spawns and Done is not reached.
void ZombieWavesKilled::OnDissolve() { _routine.Stop(); }

}  // namespace Velkor::OldQuestSystem::Conditions
