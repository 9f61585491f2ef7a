/*
 * Decides on each tick whether a zombie rests, attacks or chases the player, and keeps its path up
 * to date. Tick works as a chain of early exits: resting and attacking come first, then the tests
 * for noticing, from cheapest to the raycast. A notice leads through Noticed and GoToPlayer to Go,
 * and starts a rest during which only the walk animation is updated. Initialize must run for each
 * new life, since it clears the path memory that Go relies on.
 */
#include "game/entities/ZombieAI.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/trace/Trace.h"
#include "game/entities/AnimatorParameters.h"
#include "game/stats/Stat.h"
#include "game/vitals/Health.h"

namespace Velkor::EntitySystem {

std::int32_t ZombieAI::_nextId = 0;
const std::uint32_t ZombieAI::Move = Engine::Animator::ParameterId("Move");

void ZombieAI::Construct(Player& player, Engine::Transform& head, Engine::NavMeshAgent& agent,
                         const Installers::ZombieSettings& settings, ZombieCombat& combat, Engine::Animator& animator) {
    RequireParameters(animator, "ZombieAI", {{"Move", Engine::AnimatorParameterType::Bool}});
    _player = &player;
    _head = Engine::Ref<Engine::Transform>(&head);
    _agent = Engine::Ref<Engine::NavMeshAgent>(&agent);
    _settings = &settings;
    _combat = &combat;
    _animator = Engine::Ref<Engine::Animator>(&animator);
}

void ZombieAI::Initialize() {
    _prevPathExists = false;
    _prevPathPartial = false;
    Timer = 0.0f;
    _chasing = false;
    // The counter is shared by all zombies, so a respawned zombie gets a new number and may change
    // between odd and even, which Go treats differently.
    _id = _nextId++;
}

void ZombieAI::Tick() {
    if (!_enabledBrain || _player->Health().IsDeath()) return;
    Engine::NavMeshAgent* agent = _agent.Get();
    const Engine::Transform* head = _head.Get();
    const Engine::Transform* playerHead = _player->Head();
    if (!agent || !head || !playerHead) return;
    if (Engine::Animator* animator = _animator.Get()) {
        const Engine::Vector3 v = agent->Velocity();
        animator->SetBool(Move, !StatsSystem::Stat::Approximately(glm::dot(v, v), 0.0f));
    }

    if (Timer > 0.0f) {
        // The tick that uses up the rest still returns: with 0.01 left and a frame of 0.016 the
        // timer ends at -0.006, and the brain acts on the next tick.
        Timer -= agent->GetWorld().GetTime().DeltaTime();
        return;
    }
    if (_combat->IsAttack()) return;
    if (_combat->PlayerInRange(_settings->AttackRadius)) {
        // An attack stops the agent but does not end the tick, so a path may still be set for
        // later. The agent stays stopped until a tick that gets this far finds the player out of
        // range.
        if (_combat->TryAttack()) agent->SetIsStopped(true);
    } else {
        agent->SetIsStopped(false);
    }

    if (_alwaysView) {
        Noticed(Notice::Always);
        return;
    }
    const Engine::Vector3 from = head->Position();
    const Engine::Vector3 to = playerHead->Position() - from;
    const float distance = glm::length(to);
    if (distance > _settings->MaxRadius) {
        _chasing = false;
        return;
    }
    if (distance <= _settings->MinRadius) {
        Noticed(Notice::Near);
        return;
    }
    Engine::RaycastHit hit;
    // Fov is the whole cone, so half of it lies on each side: at 90, a player 45 off the look
    // direction still passes. The angle is tested first, which spares the raycast outside the
    // cone.
    if (Engine::Math::Angle(head->Forward(), to) <= _settings->Fov * 0.5f &&
        agent->GetWorld().Module<Engine::Physics>().Raycast(from, to, _settings->MaxRadius, hit, _settings->PlayerLayer,
                                                            Engine::QueryTriggers::Collide)) {
        Noticed(Notice::Seen);
        return;
    }
    // Only the flag is dropped; the agent keeps its path and may walk on to where the player was
    // last noticed.
    _chasing = false;
}

void ZombieAI::Noticed(Notice how) {
    if (!_chasing) {
        Engine::Trace& trace = _agent->GetWorld().Module<Engine::Trace>();
        if (trace.IsRecording()) {
            // Indexed by Notice, so the order must match the enum.
            static constexpr const char* kHow[] = {"always", "near", "seen"};
            trace.Write("zombie.notice",
                        {{"zombie", _agent->GetGameObject().Name()}, {"how", kHow[static_cast<int>(how)]}});
        }
        _chasing = true;
    }
    GoToPlayer();
}

void ZombieAI::GoToPlayer() {
    if (const Engine::Transform* body = _player->Body()) Go(body->Position());
    // Set even when Go kept the old path, so paths are not recalculated every frame.
    Timer = _settings->UpdateTime;
}

void ZombieAI::Go(const Engine::Vector3& position) {
    Engine::NavMeshAgent* agent = _agent.Get();
    if (!agent) return;
    Engine::NavMeshPath path;
    agent->CalculatePath(position, path);
    if (path.Status() == Engine::NavMeshPathStatus::Partial && _prevPathExists && _prevPathPartial) {
        if (_id % 2 != 0) return;
        // _prevPosition stays unchanged on a skip, so small steps add up: at 0.4, 0.8 and 1.2
        // metres from it, the third gets a new path.
        if (glm::distance(position, _prevPosition) < 1.0f) return;
    }
    // Read before SetPath, so these describe the path being replaced. If the agent had no path at
    // spawn, the third call is the first that can skip.
    _prevPathExists = agent->HasPath();
    _prevPathPartial = agent->PathStatus() == Engine::NavMeshPathStatus::Partial;
    _prevPosition = position;
    agent->SetPath(path);
}

}  // namespace Velkor::EntitySystem
