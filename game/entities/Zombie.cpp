/*
 * Runs a zombie's life from spawn to death and back to its pool, including the loan of its body to
 * a death effect. Initialize subscribes to the health and records the body's pose; OnSpawned then
 * resets the state for each life. Death creates the effect, gives it the zombie and ends in
 * Dispose, which returns a pooled zombie and leaves a placed one where it is. _pool marks a zombie
 * in use that has a pool, and _waitsInPool one that has been handed back, which is the condition
 * for TakeBodyBack to accept the body.
 */
#include "game/entities/Zombie.h"

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/combat/BodySegment.h"
#include "game/core/ZombiePool.h"
#include "game/entities/ZombieDeath.h"

namespace Velkor::EntitySystem {

namespace {
const auto kRegistered = Engine::RegisterType<Zombie>()
                             .Method("EnableAlwaysView", &Zombie::EnableAlwaysView)
                             .Method("DisableAlwaysView", &Zombie::DisableAlwaysView);
}  // namespace

std::unique_ptr<Engine::Component> Zombie::Clone() const { return Engine::CloneByReflection(*this); }

void Zombie::Construct(ZombieAI& ai, ZombieCombat& combat, Engine::Transform& head, Engine::NavMeshAgent& agent,
                       const Installers::ZombieSettings& settings, Engine::Animator& animator) {
    _ai = &ai;
    _combat = &combat;
    _head = Engine::Ref<Engine::Transform>(&head);
    _agent = Engine::Ref<Engine::NavMeshAgent>(&agent);
    _settings = &settings;
    _animator = Engine::Ref<Engine::Animator>(&animator);
}

// Checks run from the outside in and the first failure is reported. Find alone is not enough for
// the body, so its parent is compared too.
const char* Zombie::BodyProblem(const Engine::GameObject& zombie) {
    const Engine::Transform* body = zombie.GetTransform().Find(BodyName);
    if (!body || body->Parent() != &zombie.GetTransform()) return "it has no direct child \"View_ragdoll\" (its body)";
    if (!body->GetGameObject().GetComponentInChildren<Engine::Animator>(true)) return "its body has no animator";
    const Engine::Transform* bone = body->Find("Root");
    if (!bone) return "its body has no \"Root\"";
    // Steps from "Root" to its first child three times. With Root/A/B and nothing below B, the
    // third step fails.
    for (int i = 0; i < 3; ++i) {
        if (bone->ChildCount() == 0) return "its body's \"Root\" is not three first-children deep";
        bone = &bone->GetChild(0);
    }
    return nullptr;
}

void Zombie::Initialize() {
    if (const char* problem = BodyProblem(GetGameObject()))
        throw Engine::InvalidOperation("zombie \"" + GetGameObject().Name() + "\": " + problem);
    _onDeath = Health().OnDeath.SubscribeScoped([this](Entity* entity) { Death(entity); });
    _onTakeDamage = Health().OnTakeDamage.SubscribeScoped([](float health, float damage) {
        Engine::Log::Info(Engine::Format("health: {0}; damage: {1}", health, damage));
    });
    _bodyPose.clear();
    if (Engine::Transform* body = GetTransform().Find(BodyName); body && body->Parent() == &GetTransform()) {
        // Walks the body depth first with an explicit stack, starting with the body itself, so its
        // own placement is recorded along with the bones. Poses are local, so the order of the
        // entries does not matter when they are restored.
        std::vector<Engine::Transform*> stack{body};
        while (!stack.empty()) {
            Engine::Transform* t = stack.back();
            stack.pop_back();
            _bodyPose.push_back({Engine::Ref<Engine::Transform>(t), t->LocalPosition(), t->LocalRotation()});
            for (Engine::Transform* child : t->Children()) stack.push_back(child);
        }
    }
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("zombie.create", {{"zombie", GetGameObject().Name()}});
}

void Zombie::OnSpawned(IZombieLiveListener* listener, Installers::ZombiePool* pool) {
    _waitsInPool = false;
    SetOwnCollidersEnabled(true);
    Health().Initialize();
    _ai->Initialize();
    // Killed mid-attack, it would come back waiting for an attack that never ends.
    _combat->ResetCombat();
    _zombieLiveListener = listener;
    // A listener that is also a component is tracked through a Ref, which shows later whether it
    // still exists. For any other listener only the raw pointer is kept, so it must live until the
    // zombie has despawned.
    auto* component = dynamic_cast<Engine::Component*>(listener);
    _listenerIsComponent = component != nullptr;
    _listenerComponent = Engine::Ref<Engine::Component>(component);
    if (listener) listener->OnSpawn(*this);
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording())
        trace.Write("zombie.spawn", {{"zombie", GetGameObject().Name()}, {"id", _ai->Id()}, {"pooled", pool != nullptr}});
    _pool = pool;
    if (Engine::NavMeshAgent* agent = _agent.Get()) agent->SetEnabled(true);
    // A zombie spawned without its body dies at once, although its health is full. This has to
    // follow the assignment of _pool: Death reads it to tell pooled from placed, and Dispose needs
    // it to hand the zombie back.
    if (!BodyIsHome()) Death(this);
}

void Zombie::OnDespawned() {
    // A component listener counts only while its Ref is still set; the raw pointer must not be
    // called after the component is gone.
    const bool listening = _listenerIsComponent ? static_cast<bool>(_listenerComponent) : _zombieLiveListener != nullptr;
    if (_zombieLiveListener && listening) _zombieLiveListener->OnDespawn(*this);
    // Only a zombie that came from a pool starts waiting. Clearing _pool afterwards makes a
    // further Dispose do nothing until the next spawn.
    if (_pool) _waitsInPool = true;
    _pool = nullptr;
}

void Zombie::Dispose() {
    // Copied first because OnDespawned clears the member, while the trace still needs the pool.
    // Tracing after the hand-back makes the counts show the state that results from it.
    Installers::ZombiePool* pool = _pool;
    if (!pool) return;
    pool->Despawn(*this);
    TraceDespawn(*pool);
}

void Zombie::TraceDespawn(const Installers::ZombiePool& pool) const {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording())
        trace.Write("zombie.despawn",
                    {{"zombie", GetGameObject().Name()}, {"active", pool.NumActive()}, {"waiting", pool.NumInactive()}});
}

void Zombie::Death(Entity* /*entity*/) {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) {
        const Engine::Vector3 p = GetTransform().Position();
        trace.Write("zombie.death", {{"zombie", GetGameObject().Name()}, {"position", {p.x, p.y, p.z}}});
    }
    Engine::GameObject& effect =
        Installers::InstantiateTemplate(GetWorld(), _settings->DeadTemplate, "ZombieDeath", "ZombieSettings.DeadTemplate",
                                        GetTransform().Position(), GetTransform().Rotation());
    // The effect gets the zombie before Dispose, while it is still in use and _pool is still set.
    effect.GetComponent<ZombieDeath>()->ApplyZombie(*this);
    if (!_pool) {
        // A placed zombie stays where it died, without its body: nothing of it may chase or block.
        _ai->SetEnabledBrain(false);
        if (Engine::NavMeshAgent* agent = _agent.Get()) agent->SetEnabled(false);
        SetOwnCollidersEnabled(false);
    }
    Dispose();
}

// The animator may sit on the body object or anywhere below it. If it has been destroyed or is now
// elsewhere, the body counts as away even when a child of the right name is present.
bool Zombie::BodyIsHome() const {
    const Engine::Transform* body = GetTransform().Find(BodyName);
    const Engine::Animator* animator = _animator.Get();
    return body && body->Parent() == &GetTransform() && animator &&
           (&animator->GetTransform() == body || animator->GetTransform().IsChildOf(*body));
}

bool Zombie::TakeBodyBack(Engine::GameObject& body) {
    // Refused when the zombie has been spawned again in the meantime, was placed without a pool,
    // or already has its body. The caller then keeps the body.
    if (!_waitsInPool || BodyIsHome()) return false;
    body.GetTransform().SetParent(&GetTransform(), false);
    // The first entry is the body itself, so this also resets its place under the zombie. Bones
    // destroyed since are skipped, and scale is left as it is.
    for (const BonePose& pose : _bodyPose)
        if (Engine::Transform* bone = pose.bone.Get()) {
            bone->SetLocalPosition(pose.position);
            bone->SetLocalRotation(pose.rotation);
        }
    std::vector<Engine::Rigidbody*> bodies;
    body.GetComponentsInChildren(bodies, true);
    // Kinematic bodies are no longer moved by forces, which leaves the bones to the animator, and
    // trigger colliders on the segments detect contact without blocking.
    for (Engine::Rigidbody* rigidbody : bodies) rigidbody->SetIsKinematic(true);
    std::vector<CombatSystem::BodySegment*> segments;
    body.GetComponentsInChildren(segments, true);
    for (CombatSystem::BodySegment* segment : segments)
        if (auto* collider = segment->GetGameObject().GetComponent<Engine::Collider>()) collider->SetIsTrigger(true);
    if (Engine::Animator* animator = _animator.Get()) animator->SetEnabled(true);
    body.SetActive(true);
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("zombie.body", {{"zombie", GetGameObject().Name()}});
    return true;
}

void Zombie::SetOwnCollidersEnabled(bool enabled) {
    // The colliders of the zombie outside its body (the capsule that stops the player).
    std::vector<Engine::Collider*> colliders;
    GetGameObject().GetComponentsInChildren(colliders, true);
    // With the body away this is null, and every collider found under the zombie is switched. With
    // the body present, its colliders keep their state.
    const Engine::Transform* body = GetTransform().Find(BodyName);
    for (Engine::Collider* collider : colliders) {
        const Engine::Transform& at = collider->GetTransform();
        if (body && (&at == body || at.IsChildOf(*body))) continue;
        collider->SetEnabled(enabled);
    }
}

}  // namespace Velkor::EntitySystem
