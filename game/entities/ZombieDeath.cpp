/*
 * Plays a death as one coroutine on the effect object. ApplyZombie is the way in: it prepares both
 * sounds, starts Die and grants the experience. Die takes the body from the zombie, hands it to
 * physics, and then goes through dust, sinking and hiding with a wait between the stages, before
 * it offers the body back and destroys its own object. The zombie, body and particle effect are
 * held as Refs and tested again after the waits, because each may be gone by then.
 */
#include "game/entities/ZombieDeath.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/trace/Trace.h"
#include "engine/tween/Tween.h"
#include "engine/visual/ParticleSystem.h"
#include "game/core/GameInstaller.h"
#include "game/core/GameSettingsInstaller.h"
#include "game/entities/Zombie.h"
#include "game/progression/PlayerLeveling.h"

namespace Velkor::EntitySystem {

namespace {
const auto kRegistered = Engine::RegisterType<ZombieDeath>();

/// The zombie's body, while it is under the zombie.
Engine::GameObject* BodyOf(Zombie& zombie) {
    Engine::Transform* body = zombie.GetTransform().Find(Zombie::BodyName);
    // Only a direct child counts, so a body that has been moved elsewhere is not taken. With null,
    // Die still runs its waits and sounds, but without a ragdoll.
    return body && body->Parent() == &zombie.GetTransform() ? &body->GetGameObject() : nullptr;
}

/// Root, then its first child three times: the bone the dust bursts from.
Engine::Transform* BurstBone(Engine::GameObject& body) {
    Engine::Transform* bone = body.GetTransform().Find("Root");
    // A bone without children turns the pointer null and ends the loop, so a skeleton that is too
    // short gives null and Die skips the dust.
    for (int i = 0; i < 3 && bone; ++i) bone = bone->ChildCount() > 0 ? &bone->GetChild(0) : nullptr;
    return bone;
}

// Switches every rigidbody under the body. Releasing them also makes their colliders solid, so
// that the ragdoll can rest on the ground; the way back to kinematic leaves the trigger flags
// alone.
void SetKinematic(Engine::GameObject& body, bool kinematic) {
    std::vector<Engine::Rigidbody*> bodies;
    body.GetComponentsInChildren(bodies, true);
    for (Engine::Rigidbody* rigidbody : bodies) {
        rigidbody->SetIsKinematic(kinematic);
        if (!kinematic)
            if (auto* collider = rigidbody->GetGameObject().GetComponent<Engine::Collider>())
                collider->SetIsTrigger(false);
    }
}
}  // namespace

void ZombieDeath::Reflect(Engine::FieldVisitor& v) {
    v.Field("_audioDeath", _audioDeath);
    // The former name lets content that still says "_audio" fill this field.
    v.Field("_audioDissolve", _audioDissolve, {.formerNames = {"_audio"}});
    v.Field("_waitStart", _waitStart);
    v.Field("_waitMiddle", _waitMiddle);
    v.Field("_waitEnd", _waitEnd);
    v.Field("_height", _height);
    v.Field("_speed", _speed);
}

void ZombieDeath::OnValidate() {
    // Die divides _height by _speed to get the sinking time, so zero has to be refused. The
    // negated comparison also catches NaN.
    if (!(_speed > 0.0f)) throw std::invalid_argument("ZombieDeath: _speed must be above 0, not " + std::to_string(_speed));
    for (float value : {_waitStart, _waitMiddle, _waitEnd, _height})
        if (!(value >= 0.0f))
            throw std::invalid_argument("ZombieDeath: waits and _height must be 0 or more, not " + std::to_string(value));
}

void ZombieDeath::ApplyZombie(Zombie& zombie) {
    _audioDissolve.Initialize(GetGameObject());
    _audioDeath.Initialize(GetGameObject());
    _audioDeath.Play();
    // The first step runs inside this call, so the body has already left the zombie when the
    // experience is granted below.
    Engine::StartRoutine(*this, Die(Engine::Ref<Zombie>(&zombie)));
    const std::int32_t xp = Installers::GameSettingsInstaller::LevelingSettings
                                ? Installers::GameSettingsInstaller::LevelingSettings->XpByKill
                                : 0;
    if (PlayerLeveling* leveling = GameInstaller::PlayerLeveling) {
        leveling->ApplyXp(xp);
        Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
        if (trace.IsRecording())
            trace.Write("zombie.xp", {{"zombie", zombie.GetGameObject().Name()}, {"xp", xp}, {"total", leveling->AllLevelsXp()}});
    }
}

Engine::Routine ZombieDeath::Die(Engine::Ref<Zombie> zombie) {
    Engine::Ref<Engine::ParticleSystem> burst(GetGameObject().GetComponentInChildren<Engine::ParticleSystem>(true));
    // Dereferenced without a test because this part runs before the first wait, while the caller's
    // zombie still exists.
    Engine::Ref<Engine::GameObject> body(BodyOf(*zombie));
    if (body) {
        body->GetTransform().SetParent(&GetTransform(), true);
        // The animator is switched off before the bodies are released, otherwise it would go on
        // posing the bones that physics should move.
        if (auto* animator = body->GetComponentInChildren<Engine::Animator>(true)) animator->SetEnabled(false);
        SetKinematic(*body, false);
    }
    TraceStep("fall", zombie);
    co_await Engine::WaitSeconds{_waitStart};

    if (burst && body) {
        // Looked up only after the fall, so the dust appears where the body has come to lie.
        if (Engine::Transform* bone = BurstBone(*body)) {
            burst->GetTransform().SetPositionAndRotation(bone->Position(), Engine::Math::Identity());
            burst->Play();
        }
    }
    _audioDissolve.Play();
    TraceStep("dissolve", zombie);
    co_await Engine::WaitSeconds{_waitMiddle};

    if (body) {
        // Made kinematic before the move, since gravity and contacts with the ground would
        // otherwise work against the tween.
        SetKinematic(*body, true);
        // The target is measured from this effect's own height, not the body's. The time is depth
        // over speed: the defaults 1.0 and 0.3 give about 3.3 seconds.
        const float to = GetTransform().Position().y - _height;
        co_await Engine::Tweens::MoveAxis(body->GetTransform(), Engine::Axis::Y, to, _height / _speed).BindTo(*body);
    }
    // Written when the sinking is over, not when it begins, and also when there was no body to
    // sink.
    TraceStep("sink", zombie);

    if (burst) burst->Stop();
    if (body) body->SetActive(false);
    TraceStep("hide", zombie);
    co_await Engine::WaitSeconds{_waitEnd};

    // Home to its zombie if that waits in its pool; otherwise the body goes with the effect.
    if (body && zombie) zombie->TakeBodyBack(*body);
    TraceStep("end", zombie);
    GetWorld().Destroy(&GetGameObject());
}

void ZombieDeath::TraceStep(const char* step, const Engine::Ref<Zombie>& zombie) const {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    trace.Write("zombie.ragdoll", {{"zombie", zombie ? zombie->GetGameObject().Name() : std::string()}, {"step", step}});
}

}  // namespace Velkor::EntitySystem
