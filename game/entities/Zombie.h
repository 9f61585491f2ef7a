#pragma once
/// The pooled zombie: an entity on a navigation agent with a brain and an attack, handed out and
/// back by its pool, dying into a ragdoll that its death effect takes (see docs/zombies.md).
///
/// A zombie's body is its direct child "View_ragdoll". Its death effect takes the body away and,
/// when the zombie waits in its pool by the end of the effect, gives it back; the pool hands out no
/// zombie whose body is away (`BodyIsHome`).

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/di/MemoryPool.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/core/Settings.h"
#include "game/entities/Entity.h"
#include "game/entities/IZombieLiveListener.h"
#include "game/entities/ZombieAI.h"
#include "game/entities/ZombieCombat.h"

namespace Velkor::Installers {
class ZombiePool;
}

namespace Velkor::EntitySystem {

class Zombie final : public Entity, public Engine::DI::IInitializable {
public:
    using Factory = Engine::DI::Factory<Zombie, IZombieLiveListener*>;
    static constexpr const char* BodyName = "View_ragdoll";

    std::string TypeName() const override { return "Zombie"; }
    std::unique_ptr<Engine::Component> Clone() const override;

    void Construct(ZombieAI& ai, ZombieCombat& combat, Engine::Transform& head, Engine::NavMeshAgent& agent,
                   const Installers::ZombieSettings& settings, Engine::Animator& animator);
    static inline const Engine::DI::Injectable<Zombie> Injection{
        Entity::Injection, &Zombie::Construct, {"", "", "ZombieHead", "", "", ""}};

    ZombieAI& AI() const { return *_ai; }
    ZombieCombat& Combat() const { return *_combat; }
    Engine::Transform* Head() const { return _head.Get(); }
    Engine::NavMeshAgent* Agent() const { return _agent.Get(); }

    /// Once, by its container after wiring: follows its health's death and damage, and notes the
    /// pose of its body to give it back later.
    void Initialize() override;
    /// Handed out (its object active): alive and full, a fresh brain and combat, the listener told.
    /// Both may be null (a zombie placed in the level).
    void OnSpawned(IZombieLiveListener* listener, Installers::ZombiePool* pool);
    /// Taken back, before its object goes inactive: the listener told.
    void OnDespawned();
    /// Back to its pool, if it has one.
    void Dispose();
    /// The handler of its health's death.
    void Death(Entity* entity);

    /// Its brain's sight mode, for event lists (the brain is a plain object).
    void EnableAlwaysView() { _ai->EnableAlwaysView(); }
    void DisableAlwaysView() { _ai->DisableAlwaysView(); }

    /// What a zombie object lacks for its body: a direct child "View_ragdoll" with an animator and
    /// a "Root" three first-children deep; null when nothing.
    static const char* BodyProblem(const Engine::GameObject& zombie);

    /// Its body is under it (not with a death effect), with its animator.
    bool BodyIsHome() const;
    /// The end of a death effect with its body: taken back, at the pose noted at `Initialize`, if
    /// this zombie waits in its pool; false (keep it) otherwise.
    bool TakeBodyBack(Engine::GameObject& body);

private:
    struct BonePose {
        Engine::Ref<Engine::Transform> bone;
        Engine::Vector3 position;
        Engine::Quaternion rotation;
    };
    void SetOwnCollidersEnabled(bool enabled);
    void TraceDespawn(const Installers::ZombiePool& pool) const;

    ZombieAI* _ai = nullptr;
    ZombieCombat* _combat = nullptr;
    Engine::Ref<Engine::Transform> _head;
    Engine::Ref<Engine::NavMeshAgent> _agent;
    const Installers::ZombieSettings* _settings = nullptr;
    Engine::Ref<Engine::Animator> _animator;
    Installers::ZombiePool* _pool = nullptr;
    // The listener, checked through its component while it is one (a spawner may go first).
    IZombieLiveListener* _zombieLiveListener = nullptr;
    Engine::Ref<Engine::Component> _listenerComponent;
    bool _listenerIsComponent = false;
    // Spawned from a pool and since handed back: the pool may take its body home.
    bool _waitsInPool = false;
    std::vector<BonePose> _bodyPose;
    Engine::ScopedConnection _onDeath;
    Engine::ScopedConnection _onTakeDamage;
};

}  // namespace Velkor::EntitySystem
