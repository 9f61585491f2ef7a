#pragma once
/// Spawners: a level component with spawn points that asks the level's zombie factory for one
/// zombie per point, places it, sets its sight mode and brain switch, and keeps the list of its
/// zombies that are alive. Both kinds live outside the game's namespaces.

#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "game/entities/IZombieLiveListener.h"
#include "game/entities/Zombie.h"

namespace Velkor::EntitySystem {

/// A marker for spawn-point objects.
class ZombieSpawnPoint final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
};

/// What both spawners share: the authored flags, the factory, the list and its events. Listener
/// calls and events run synchronously inside the request, death or dispose that caused them.
class ZombieSpawnerBase : public Engine::Reflected<>, public IZombieLiveListener {
public:
    /// One zombie per point, in order.
    std::vector<Engine::Ref<Engine::Transform>> _spawnPoints;
    bool _alwaysViewPlayer = false;
    bool _spawnOnAwake = false;
    bool _enableBrainOnSpawn = false;

    /// One of its zombies was spawned (before it is placed and its brain switch set).
    Engine::Event<Zombie&> OnSpawnE;
    /// One of its zombies was despawned (it died or was disposed).
    Engine::Event<Zombie&> OnDespawnE;

    void Construct(Zombie::Factory& factory) { _factory = &factory; }
    static inline const Engine::DI::Injectable<ZombieSpawnerBase> Injection{&ZombieSpawnerBase::Construct};

    /// The spawner's zombies from their spawn to their despawn.
    const std::vector<Zombie*>& Zombies() const { return _zombies; }
    void EnableBrains();
    void DisableBrains();
    void OnDespawn(Zombie& zombie) override;
    virtual void Spawn() = 0;

protected:
    void ReflectBase(Engine::FieldVisitor& v);
    /// Asks for a zombie, sets its sight and brain, puts it at `point` and warps its agent there.
    Zombie& SpawnAt(const Engine::Transform& point, bool randomTurn);
    void TraceList(const char* kind) const;

    Zombie::Factory* _factory = nullptr;
    std::vector<Zombie*> _zombies;
};

}  // namespace Velkor::EntitySystem

/// The spawner with a random turn and mass dispose and kill. Before its first `Spawn` it has no
/// list; everything then works on an empty one.
class ZombieSpawner final : public Velkor::EntitySystem::ZombieSpawnerBase {
public:
    bool _randomizeRotation = false;

    void Reflect(Engine::FieldVisitor& v);
    void Start() override;
    void Spawn() override;
    void OnSpawn(Velkor::EntitySystem::Zombie& zombie) override;
    /// Every zombie of the list, last first, back to its pool.
    void DisposeAll();
    /// Every zombie of the list, last first, killed with its full death handling.
    void KillAll();
};

/// The leaner spawner: its list grows as the pool reports spawns.
class NewZombieSpawner final : public Velkor::EntitySystem::ZombieSpawnerBase {
public:
    void Reflect(Engine::FieldVisitor& v) { ReflectBase(v); }
    void Start() override;
    void Spawn() override;
    void OnSpawn(Velkor::EntitySystem::Zombie& zombie) override;
};

namespace Velkor::EntitySystem {
/// The debug commands: `Spawn` on every spawner of the world's scenes; `KillAll` on every
/// `ZombieSpawner`.
void SpawnZombiesEverywhere(Engine::World& world);
void KillZombiesEverywhere(Engine::World& world);
}  // namespace Velkor::EntitySystem
