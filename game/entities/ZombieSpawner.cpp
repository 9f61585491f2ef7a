/*
 * Turns spawn points into zombies and keeps a list of the living ones. Start calls Spawn if the
 * flag asks for it, Spawn calls SpawnAt for each point that still exists, and SpawnAt passes the
 * spawner to the factory as the listener that hears of spawns and despawns. The base removes
 * zombies in OnDespawn for both kinds, but they add them at different moments: ZombieSpawner after
 * SpawnAt returns, NewZombieSpawner inside OnSpawn. The list holds plain pointers and owns
 * nothing.
 */
#include "game/entities/ZombieSpawner.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/trace/Trace.h"
#include "game/vitals/Health.h"

namespace Velkor::EntitySystem {

namespace {
const auto kPoint = Engine::RegisterType<ZombieSpawnPoint>();
const auto kBase = Engine::RegisterType<ZombieSpawnerBase>().NotCreatable();
}  // namespace

void ZombieSpawnerBase::ReflectBase(Engine::FieldVisitor& v) {
    v.Field("_spawnPoints", _spawnPoints);
    v.Field("_alwaysViewPlayer", _alwaysViewPlayer);
    v.Field("_spawnOnAwake", _spawnOnAwake);
    v.Field("_enableBrainOnSpawn", _enableBrainOnSpawn);
}

Zombie& ZombieSpawnerBase::SpawnAt(const Engine::Transform& point, bool randomTurn) {
    if (!_factory)
        throw Engine::InvalidOperation("spawner on \"" + GetGameObject().Name() + "\" has no zombie factory");
    // OnSpawn is called within this request, so its listeners see the zombie before the sight,
    // brain and position below are set.
    Zombie& zombie = _factory->Create(this);
    zombie.AI().SetAlwaysView(_alwaysViewPlayer);
    zombie.AI().SetEnabledBrain(_enableBrainOnSpawn);
    Engine::Quaternion rotation = point.Rotation();
    // Multiplied from the left, the turn is about the world's up axis and comes on top of the
    // point's own rotation: an upright point facing 90 degrees with a draw of 30 gives 120.
    if (randomTurn)
        rotation = Engine::Math::AngleAxis(GetWorld().GetRandom().Range(0.0f, 360.0f), Engine::Math::kUp) * rotation;
    zombie.GetTransform().SetPositionAndRotation(point.Position(), rotation);
    if (Engine::NavMeshAgent* agent = zombie.Agent()) agent->Warp(point.Position());
    return zombie;
}

void ZombieSpawnerBase::EnableBrains() {
    // Walks the live list directly, so switching a brain must not spawn or despawn a zombie of
    // this spawner; that would invalidate the iteration.
    for (Zombie* zombie : _zombies) zombie->AI().SetEnabledBrain(true);
}

void ZombieSpawnerBase::DisableBrains() {
    for (Zombie* zombie : _zombies) zombie->AI().SetEnabledBrain(false);
}

void ZombieSpawnerBase::OnDespawn(Zombie& zombie) {
    // A zombie that is not in the list is tolerated. Removal comes before the trace and the event,
    // so both see the list without it.
    if (auto it = std::find(_zombies.begin(), _zombies.end(), &zombie); it != _zombies.end()) _zombies.erase(it);
    TraceList("spawner.despawn");
    OnDespawnE.Raise(zombie);
}

void ZombieSpawnerBase::TraceList(const char* kind) const {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording())
        trace.Write(kind, {{"spawner", GetGameObject().Name()}, {"count", static_cast<int>(_zombies.size())}});
}

void SpawnZombiesEverywhere(Engine::World& world) {
    std::vector<ZombieSpawnerBase*> spawners;
    // Collected into a separate vector first, so the zombies created by Spawn do not disturb the
    // walk over the world's objects.
    world.FindObjectsOfType(spawners);
    for (ZombieSpawnerBase* spawner : spawners) spawner->Spawn();
}

void KillZombiesEverywhere(Engine::World& world) {
    std::vector<ZombieSpawner*> spawners;
    world.FindObjectsOfType(spawners);
    for (ZombieSpawner* spawner : spawners) spawner->KillAll();
}

}  // namespace Velkor::EntitySystem

using Velkor::EntitySystem::Zombie;

namespace {
const auto kSpawner = Engine::RegisterType<ZombieSpawner>()
                          .Base<Velkor::EntitySystem::ZombieSpawnerBase>()
                          .Method("Spawn", &ZombieSpawner::Spawn)
                          .Method("EnableBrains", &ZombieSpawner::EnableBrains)
                          .Method("DisableBrains", &ZombieSpawner::DisableBrains)
                          .Method("DisposeAll", &ZombieSpawner::DisposeAll)
                          .Method("KillAll", &ZombieSpawner::KillAll);
const auto kNewSpawner = Engine::RegisterType<NewZombieSpawner>()
                             .Base<Velkor::EntitySystem::ZombieSpawnerBase>()
                             .Method("Spawn", &NewZombieSpawner::Spawn)
                             .Method("EnableBrains", &NewZombieSpawner::EnableBrains)
                             .Method("DisableBrains", &NewZombieSpawner::DisableBrains);
}  // namespace

void ZombieSpawner::Reflect(Engine::FieldVisitor& v) {
    ReflectBase(v);
    v.Field("_randomizeRotation", _randomizeRotation);
}

void ZombieSpawner::Start() {
    if (_spawnOnAwake) Spawn();
}

void ZombieSpawner::Spawn() {
    for (const Engine::Ref<Engine::Transform>& point : _spawnPoints) {
        if (!point) continue;
        Zombie& zombie = SpawnAt(*point, _randomizeRotation);
        // Added only now, after OnSpawn has run, so the count traced there leaves this zombie out:
        // the first spawn into an empty list writes 0.
        _zombies.push_back(&zombie);
    }
}

void ZombieSpawner::OnSpawn(Zombie& zombie) {
    TraceList("spawner.spawn");
    OnSpawnE.Raise(zombie);
}

void ZombieSpawner::DisposeAll() {
    // Disposing a zombie takes it out of the list through OnDespawn, hence the walk from the back.
    // The size is tested again at each step because event handlers may remove more: if handling
    // index 2 of three leaves one entry, index 1 is skipped and index 0 still handled.
    for (std::size_t i = _zombies.size(); i-- > 0;)
        if (i < _zombies.size()) _zombies[i]->Dispose();
}

void ZombieSpawner::KillAll() {
    // The same backward walk as in DisposeAll, since a death also removes entries while the loop
    // runs.
    for (std::size_t i = _zombies.size(); i-- > 0;)
        if (i < _zombies.size()) _zombies[i]->Health().Kill();
}

void NewZombieSpawner::Start() {
    // Has to come before Spawn, as clearing afterwards would drop the zombies just listed.
    _zombies.clear();
    if (_spawnOnAwake) Spawn();
}

void NewZombieSpawner::Spawn() {
    // The returned zombie is ignored because OnSpawn has already listed it; adding it here would
    // enter it twice.
    for (const Engine::Ref<Engine::Transform>& point : _spawnPoints)
        if (point) SpawnAt(*point, false);
}

void NewZombieSpawner::OnSpawn(Zombie& zombie) {
    // Added before the trace and the event, so both include the new zombie: the first spawn writes
    // a count of 1.
    _zombies.push_back(&zombie);
    TraceList("spawner.spawn");
    OnSpawnE.Raise(zombie);
}
