#pragma once
/// A zombie's attack: whether the player is within reach, starting an attack, and the blow at the
/// moment the attack animation says it lands. A plain object of the zombie's own context.

#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/events/Event.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/core/Settings.h"
#include "game/entities/Player.h"
#include "game/stats/Stats.h"

namespace Velkor::EntitySystem {

class ZombieCombat final : public Engine::DI::IInitializable, public Engine::DI::ITickable {
public:
    /// The animation trigger "Attack" and floats "AttackSpeed" and "AnimOffset".
    static const std::uint32_t AttackKey;
    static const std::uint32_t AttackSpeedKey;
    static const std::uint32_t AnimOffsetKey;

    /// The animator must have the three parameters (InvalidOperation otherwise).
    void Construct(Player& player, Engine::Transform& head, const Installers::ZombieSettings& settings,
                   Engine::NavMeshAgent& agent, StatsSystem::Stats& stats,
                   CombatSystem::CombatAnimationObserver& animationObserver, Engine::Animator& animator);
    static inline const Engine::DI::Injectable<ZombieCombat> Injection{
        &ZombieCombat::Construct, {"", "ZombieHead", "", "", "", "", ""}};

    /// Once per zombie object: idle, no cooldown, a random "AnimOffset" so that zombies do not
    /// walk in step.
    void Initialize() override;
    /// Counts the cooldown while no attack animation runs.
    void Tick() override;

    /// The player's head within `range` metres of this head, inside the attack cone, and a ray
    /// towards it meets something on the player's layers (triggers included).
    bool PlayerInRange(float range) const;
    /// Turns towards the player and starts an attack, unless in cooldown.
    bool TryAttack();
    /// The blow: damages the player if he is still within `HitRadius`.
    void HitAttack();
    /// The attack animation is over: the cooldown counts from now.
    void EndAttack();
    /// Idle again, as after `Initialize` (a zombie handed out again after dying mid-attack).
    void ResetCombat();

    bool IsAttack() const { return _isAttack; }
    void SetIsAttack(bool attack) { _isAttack = attack; }
    bool IsCooldown() const { return _isCooldown; }

private:
    void Trace(const char* kind, bool withHit, bool hit) const;

    Player* _player = nullptr;
    Engine::Ref<Engine::Transform> _head;
    const Installers::ZombieSettings* _settings = nullptr;
    Engine::Ref<Engine::NavMeshAgent> _agent;
    StatsSystem::Stats* _stats = nullptr;
    Engine::Ref<Engine::Animator> _animator;
    bool _animPlaying = false;
    bool _isCooldown = false;
    float _timer = 0.0f;
    bool _isAttack = false;
    Engine::ScopedConnection _onHit;
    Engine::ScopedConnection _onEnd;
};

}  // namespace Velkor::EntitySystem
