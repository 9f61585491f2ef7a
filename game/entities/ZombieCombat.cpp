/*
 * Drives an attack through three flags and a timer. TryAttack turns the body, fires the animation
 * and raises all three flags; the animation observer's events then lead to HitAttack, which tests
 * the reach again and deals the damage, and to EndAttack, which zeroes the timer. From there Tick
 * counts until the cooldown flag can drop and TryAttack works again. Construct has to run before
 * anything else, as it supplies the settings, stats and references the other methods read.
 */
#include "game/entities/ZombieCombat.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/trace/Trace.h"
#include "engine/tween/Tween.h"
#include "game/entities/AnimatorParameters.h"
#include "game/vitals/Health.h"

namespace Velkor::EntitySystem {

const std::uint32_t ZombieCombat::AttackKey = Engine::Animator::ParameterId("Attack");
const std::uint32_t ZombieCombat::AttackSpeedKey = Engine::Animator::ParameterId("AttackSpeed");
const std::uint32_t ZombieCombat::AnimOffsetKey = Engine::Animator::ParameterId("AnimOffset");

namespace {
// The turn towards the player as an attack starts.
constexpr float kTurnTime = 0.1f;
}  // namespace

void ZombieCombat::Construct(Player& player, Engine::Transform& head, const Installers::ZombieSettings& settings,
                             Engine::NavMeshAgent& agent, StatsSystem::Stats& stats,
                             CombatSystem::CombatAnimationObserver& animationObserver, Engine::Animator& animator) {
    // Checked before any member is set or event subscribed, so an unsuitable animator leaves the
    // object untouched.
    RequireParameters(animator, "ZombieCombat",
                      {{"Attack", Engine::AnimatorParameterType::Trigger},
                       {"AttackSpeed", Engine::AnimatorParameterType::Float},
                       {"AnimOffset", Engine::AnimatorParameterType::Float}});
    _animator = Engine::Ref<Engine::Animator>(&animator);
    _player = &player;
    _head = Engine::Ref<Engine::Transform>(&head);
    _settings = &settings;
    _agent = Engine::Ref<Engine::NavMeshAgent>(&agent);
    _stats = &stats;
    // Both lambdas capture this, so the connections are kept as members and end with the object.
    _onHit = animationObserver.OnHitAttack.SubscribeScoped([this] { HitAttack(); });
    _onEnd = animationObserver.OnEndAttack.SubscribeScoped([this] { EndAttack(); });
}

void ZombieCombat::Initialize() {
    ResetCombat();
    if (Engine::Animator* animator = _animator.Get())
        animator->SetFloat(AnimOffsetKey, animator->GetWorld().GetRandom().Range(0.0f, 1.0f));
}

void ZombieCombat::ResetCombat() {
    _isAttack = false;
    _animPlaying = false;
    _isCooldown = false;
    _timer = 0.0f;
}

void ZombieCombat::Tick() {
    // The timer stands still until EndAttack or ResetCombat clears _animPlaying. With an
    // AttackCooldown of 2 and a swing of 1 second, the next attack is possible about 3 seconds
    // after the last one started.
    if (!_isCooldown || _animPlaying || !_agent) return;
    _timer += _agent->GetWorld().GetTime().DeltaTime();
    if (_timer >= _settings->AttackCooldown) _isCooldown = false;
}

bool ZombieCombat::PlayerInRange(float range) const {
    const Engine::Transform* head = _head.Get();
    const Engine::Transform* target = _player ? _player->Head() : nullptr;
    // A true result therefore implies a non-null _player, which HitAttack relies on when it
    // applies the damage.
    if (!head || !target) return false;
    const Engine::Vector3 from = head->Position();
    const Engine::Vector3 to = target->Position() - from;
    const float distance = glm::length(to);
    if (distance > range) return false;
    // AttackRange is used as the full opening angle of the cone, not as a distance: a value of 90
    // accepts up to 45 to either side of the head's forward direction.
    if (Engine::Math::Angle(head->Forward(), to) > _settings->AttackRange * 0.5f) return false;
    Engine::RaycastHit hit;
    return head->GetWorld().Module<Engine::Physics>().Raycast(from, to, range, hit, _settings->PlayerLayer,
                                                            Engine::QueryTriggers::Collide);
}

bool ZombieCombat::TryAttack() {
    if (_isCooldown || !_agent) return false;
    Engine::Transform& body = _agent->GetTransform();
    if (const Engine::Transform* target = _player ? _player->Body() : nullptr) {
        const Engine::Vector3 towards = target->Position() - body.Position();
        // Compares the squared distance, so 1e-8 means 0.0001 units. Closer than that there is no
        // usable direction, and normalizing a zero vector would give NaN; the attack still starts,
        // without a turn.
        if (glm::dot(towards, towards) > 1e-8f)
            Engine::Tweens::RotateTo(body, Engine::Math::LookRotation(glm::normalize(towards), Engine::Math::kUp), kTurnTime);
    }
    if (Engine::Animator* animator = _animator.Get()) {
        // Read from the stats at each attack and set before the trigger, so the swing begins at
        // the current speed.
        animator->SetFloat(AttackSpeedKey, _stats->AttackSpeed().Value());
        animator->SetTrigger(AttackKey);
    }
    _animPlaying = true;
    _isCooldown = true;
    _isAttack = true;
    Trace("zombie.attack", false, false);
    return true;
}

void ZombieCombat::HitAttack() {
    const bool hit = PlayerInRange(_settings->HitRadius);
    Trace("zombie.blow", true, hit);
    if (hit) _player->Health().ApplyDamage(_stats->AttackDamage().Value());
}

void ZombieCombat::EndAttack() {
    // _isCooldown stays set here; clearing _animPlaying and zeroing the timer is what lets Tick
    // begin the count.
    _isAttack = false;
    _animPlaying = false;
    _timer = 0.0f;
}

void ZombieCombat::Trace(const char* kind, bool withHit, bool hit) const {
    if (!_agent) return;
    Engine::Trace& trace = _agent->GetWorld().Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    nlohmann::json fields{{"zombie", _agent->GetGameObject().Name()}};
    if (withHit) fields["hit"] = hit;
    trace.Write(kind, fields);
}

}  // namespace Velkor::EntitySystem
