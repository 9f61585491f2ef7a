/*
 * Moves the player's capsule through a state machine. Input setters only store values; Tick then
 * refreshes the jump timer and ground flag, lets the current state act through Move, Rotate and
 * the physics tests, and afterwards makes at most one transition. Changes of state go through
 * StateChange, which runs exit and entry work and notifies listeners. Construct must come first,
 * then Initialize, which builds the states, and only then Tick or any command, since these
 * dereference the current state.
 */
#include "game/movement/PlayerMovement.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/trace/Trace.h"
#include "engine/tween/Tween.h"
#include "game/core/GameInstaller.h"
#include "game/movement/MovementStates.h"
#include "game/progression/PlayerLeveling.h"
#include "game/stats/Stats.h"

namespace Velkor::Movement {

using Engine::Vector2;
using Engine::Vector3;

// Defined here because destroying the array of unique_ptr<State> needs State complete, and inside
// the class body it is only declared.
PlayerMovement::PlayerMovement() = default;
PlayerMovement::~PlayerMovement() = default;

void PlayerMovement::Construct(StatsSystem::Stats& stats, Engine::CharacterController& characterController,
                               Engine::Transform& head, Engine::Transform& body,
                               Installers::PlayerMovementSettings& settings,
                               const Installers::PlayerLevelingSettings& levelingSettings) {
    _stats = &stats;
    _characterController = &characterController;
    _head = &head;
    _body = &body;
    _settings = &settings;
    _levelingSettings = &levelingSettings;
    // World, physics and trace are all reached through the body, which must therefore already be
    // in a world at injection.
    _world = &body.GetWorld();
    _physics = &Engine::Physics::Of(*_world);
    _trace = &_world->Module<Engine::Trace>();
}

void PlayerMovement::Initialize() {
    ENGINE_ASSERT(_body != nullptr, "PlayerMovement::Initialize before its injection");
    // The registration order; the states' kIndex constants follow it.
    _states[IdleState::kIndex] = std::make_unique<IdleState>(*this);
    _states[WalkState::kIndex] = std::make_unique<WalkState>(*this);
    _states[JumpState::kIndex] = std::make_unique<JumpState>(*this);
    _states[FallState::kIndex] = std::make_unique<FallState>(*this);
    _states[CrouchState::kIndex] = std::make_unique<CrouchState>(*this);
    _states[WallRunState::kIndex] = std::make_unique<WallRunState>(*this);
    _states[SlideCrouchState::kIndex] = std::make_unique<SlideCrouchState>(*this);
    // Set directly, so neither OnInit nor OnStateChanged is raised for this first idle; a listener
    // has to assume idle from the start, as PlayerAnimation's _isIdle does.
    _state = _states[IdleState::kIndex].get();

    // Measured from the capsule as it was set up, before ChangeHeight uses it. With height 2 and
    // the head at 1.8 the offset is 0.2, so a height of 1 puts the head at 0.8.
    _headOffset = _characterController->Height() - _head->LocalPosition().y;
    if (_settings->StayHeight <= 0.0f) _settings->StayHeight = _characterController->Height();
    ChangeHeight(_settings->StayHeight);
}

void PlayerMovement::Tick() {
    if (!Enabled) return;
    // Counted down before the ground test, so the tick that leaves the ground keeps the full grace
    // time: with 0.2 s and 0.05 s frames it reads 0.2, then 0.15.
    _possibleJumpTimer -= DeltaTime();
    GroundedTest();
    _state->Tick();

    // Tried before CanDispose is asked, so a wall run can interrupt a state that would not yet let
    // itself be left.
    if (TryStateChange<WallRunState>()) return;
    if (!_state->CanDispose()) return;
    if (auto& wallRun = GetState<WallRunState>(); _state == &wallRun && wallRun.SideLose()) {
        EndWallRun();
        return;
    }
    if (auto& slide = GetState<SlideCrouchState>(); _state == &slide && !slide.PossibleStay()) {
        // No room to stand: crouch on, and stand as soon as there is room. In the air the slide
        // stays until it lands.
        auto& crouch = GetState<CrouchState>();
        if (crouch.CanChange()) {
            StateChange(crouch);
            crouch.TryStay = true;
        }
        // Returns even without a change, so that idle, walk and fall below cannot end a slide that
        // has no room to stand.
        return;
    }
    if (TryStateChange<IdleState>()) return;
    if (TryStateChange<WalkState>()) return;
    TryStateChange<FallState>();
}

void PlayerMovement::SetMoveVector(const Vector2& value) {
    const float length = glm::length(value);
    _moveDelta = length;
    _moveDeltaNormalized = std::min(length, 1.0f);
    // The threshold avoids dividing by zero. Input (0.3, 0.4) gives length 0.5 and direction (0.6,
    // 0.8); (1, 1) gives length 1.41, limited to 1 in _moveDeltaNormalized.
    _moveVector = length > 0.00001f ? value / length : Vector2(0.0f);
}

void PlayerMovement::Jump() {
    if (_state == &GetState<CrouchState>()) {
        EndCrouch();
        return;
    }
    // A refused jump is dropped silently, since the result of TryStateChange is ignored.
    if (_state->CanDispose()) TryStateChange<JumpState>();
}

// Does not ask the current state's CanDispose, unlike Jump. CanChange is checked first because
// StateChange throws on a refusal.
bool PlayerMovement::TryCrouch() {
    auto& crouch = GetState<CrouchState>();
    if (_state == &crouch) {
        crouch.TryStay = false;
    } else if (GetState<SlideCrouchState>().CanChange()) {
        StateChange<SlideCrouchState>();
    } else if (crouch.CanChange()) {
        StateChange(crouch);
    }
    return true;
}

void PlayerMovement::EndCrouch() {
    if (auto& crouch = GetState<CrouchState>(); _state == &crouch) crouch.TryStay = true;
}

void PlayerMovement::EndWallRun() {
    // Set before the change: the player is off the ground, where a jump is accepted only while
    // this timer is positive.
    _possibleJumpTimer = 0.3f;
    StateChange<JumpState>();
}

void PlayerMovement::StateChange(State& state) {
    // Asked before the identity test below, so naming the current state also throws if that state
    // refuses.
    if (!state.CanChange())
        throw Engine::InvalidOperation(std::string("State<") + state.Name() + "> is can't change");
    if (&state == _state) return;
    // Exit work still sees the old state as current, while entry work and listeners see the new
    // one. OnStateChanged comes last, when the state is fully entered.
    _state->Dispose();
    _state = &state;
    state.Init();
    TraceState(state);
    OnStateChanged.Raise(state);
}

void PlayerMovement::Move(std::optional<Vector3> v) {
    Vector3 direction = v ? *v : _body->TransformDirection(Vector3(_moveVector.x, 0.0f, _moveVector.y));
    const float dt = DeltaTime();
    // _gravity is a vertical speed, upward positive, so Settings' Gravity must be negative to pull
    // down. At -10 and 0.02 s frames, the first airborne frame gives -0.2 m/s and a drop of 0.004
    // m.
    if (_isGrounded)
        _gravity = 0.0f;
    else
        _gravity += _settings->Gravity * dt;
    // The input direction has unit length, so walking speed does not depend on how far the stick
    // is pushed: with MoveSpeed 5 and RunZone 0.6 it is 3, and running gives 5.
    if (!_state->IsRun()) direction = Engine::Math::ClampMagnitude(direction, _settings->RunZone);
    const float speed = _stats->MoveSpeed().Value();
    _characterController->Move(Vector3(direction.x * speed * dt, _gravity * dt, direction.z * speed * dt));
}

void PlayerMovement::Rotate() {
    const float sensitive = _settings->Sensitive;
    // No turn leaves the body's transform untouched, so that its collider need not be moved.
    if (_rotateVector.x != 0.0f) _body->Rotate(Vector3(0.0f, _rotateVector.x * sensitive * 180.0f, 0.0f));
    // A head this left as it is, with no pitch input, would come out the same: skip the angles.
    if (_rotateVector.y != 0.0f || _head->LocalRotation() != _headWritten) {
        const Vector3 angles = _head->LocalEulerAngles();
        // Angles above 90 are upward or downward tilts wrapped past zero: 350 becomes -10, so the
        // clamp compares signed values and does not jump to a limit.
        float pitch = angles.x > 90.0f ? angles.x - 360.0f : angles.x;
        pitch = Engine::Math::Clamp(pitch + _rotateVector.y * sensitive * 180.0f, _settings->MinCameraX,
                                    _settings->MaxCameraX);
        _head->SetLocalEulerAngles(Vector3(pitch, 0.0f, angles.z));
        // Read back from the transform so that the next comparison is exact. The initial all-zero
        // value is no rotation, so the first call always works out the angles.
        _headWritten = _head->LocalRotation();
    }
    _rotateVector = Vector2(0.0f);
}

void PlayerMovement::ChangeHeight(float h) {
    const Vector3 center = _characterController->Center();
    _characterController->SetDimensions(h, Vector3(center.x, h * 0.5f, center.z), _characterController->Radius());
    Vector3 head = _head->LocalPosition();
    head.y = h - _headOffset;
    _head->SetLocalPosition(head);
}

void PlayerMovement::DoChangeHeight(float h) { DoChangeHeight(h, _settings->ChangeHeightTime); }

void PlayerMovement::DoChangeHeight(float h, float duration) {
    // Starts from the capsule's present height, not from a nominal one, so a reversal halfway does
    // not snap. The callback holds a raw `this`, hence the tie to the body.
    Engine::Tweens::To(*_world, _characterController->Height(), h, duration, [this](float value) { ChangeHeight(value); })
        .BindTo(*_body);
}

void PlayerMovement::GroundedTest() {
    const bool grounded = GroundedTest(_settings->CollideLayer);
    // Only the step from grounded to airborne arms these; staying in the air does not renew them.
    if (!grounded && _isGrounded) {
        _possibleWallRun = true;
        _possibleJumpTimer = _settings->JumpPossibleTime;
    }
    _isGrounded = grounded;
}

bool PlayerMovement::GroundedTest(Installers::LayerMask mask) {
    // Narrower than the capsule, so a wall touching its side does not count as ground. With r 0.5
    // the sphere has radius 0.42, its centre at 0.32 and its lowest point at -0.1.
    const float radius = _characterController->Radius() - 0.08f;
    const Vector3 center = _body->Position() + Engine::Math::kUp * radius - GroundOffset;
    return _physics->CheckSphere(center, radius, mask, Engine::QueryTriggers::Ignore);
}

namespace {
// Above half the capsule the test spheres are lowered by a unit, below it raised by one.
Vector3 HeightShift(float height, float capsuleHeight) {
    // The capsule's current height decides, so crouching can flip the shift: a height of 0.8 is
    // raised by one at H = 2 but lowered by one at H = 1.2.
    return height > capsuleHeight * 0.5f ? -Engine::Math::kUp : Engine::Math::kUp;
}
}  // namespace

bool PlayerMovement::SphereTest(const Vector3& direction, float skin, Installers::LayerMask mask, float height) {
    const float r = _characterController->Radius();
    const Vector3 up = Engine::Math::kUp;
    const Vector3 center = _body->Position() + direction * skin + up * (r + skin) + up * height +
                           HeightShift(height, _characterController->Height());
    return _physics->CheckSphere(center, r + skin, mask, Engine::QueryTriggers::Ignore);
}

bool PlayerMovement::SphereTestNormal(const Vector3& direction, float skin, Vector3& normal,
                                      Installers::LayerMask mask, float height) {
    const float r = _characterController->Radius();
    const Vector3 up = Engine::Math::kUp;
    const Vector3 origin =
        _body->Position() + HeightShift(height, _characterController->Height()) + up * (r + skin) + up * height;
    Engine::RaycastHit hit;
    if (_physics->SphereCast(origin, r + skin, direction, skin + SkinOffset, hit, mask, Engine::QueryTriggers::Ignore)) {
        normal = hit.normal;
        return true;
    }
    normal = Vector3(0.0f);
    return false;
}

bool PlayerMovement::CapsuleTest(const Vector3& direction, float skin, Installers::LayerMask mask) {
    const float r = _characterController->Radius();
    const float h = _characterController->Height();
    // With r 0.5 and skin 0.1 the shift is 0.05 and the radius 0.6, so the test reaches 0.65 along
    // the direction and 0.55 behind.
    const Vector3 shift = direction * (SkinOffset - skin * 0.5f);
    const Vector3 p = _body->Position();
    return _physics->CheckCapsule(p + Vector3(0.0f, r, 0.0f) + shift, p + Vector3(0.0f, h - r, 0.0f) + shift, r + skin,
                                  mask, Engine::QueryTriggers::Ignore);
}

bool PlayerMovement::RoomToStand() {
    const float r = _characterController->Radius();
    // Relies on Initialize having filled in StayHeight. With StayHeight 2 and r 0.5 the sphere
    // spans heights 1 to 2, touching the standing top exactly.
    const Vector3 standingHead = _body->Position() + Vector3(0.0f, _settings->StayHeight - r, 0.0f);
    return !_physics->CheckSphere(standingHead, r, _settings->CollideLayer, Engine::QueryTriggers::Ignore);
}

float PlayerMovement::DeltaTime() const { return _world->GetTime().DeltaTime(); }

void PlayerMovement::GrantXp(std::int32_t xp, const char* reason) {
    PlayerLeveling* leveling = GameInstaller::PlayerLeveling;
    if (!leveling)
        throw Engine::InvalidOperation(std::string("PlayerMovement: granting experience for a ") + reason +
                                       " needs GameInstaller.PlayerLeveling, which is not installed");
    // Applied before tracing, so that the recorded total includes this grant.
    leveling->ApplyXp(xp);
    if (_trace->IsRecording())
        _trace->Write("movement.xp", {{"reason", reason}, {"xp", xp}, {"total", leveling->AllLevelsXp()}});
}

void PlayerMovement::TraceState(const State& state) {
    if (!_trace->IsRecording()) return;
    const Vector3 p = _body->Position();
    _trace->Write("movement.state", {{"state", state.Name()}, {"position", {p.x, p.y, p.z}}});
}

// ---- State base -------------------------------------------------------------------------------

bool PlayerMovement::State::IsRun() const {
    // Tests the direction's y, so strafing (1, 0) can run but a backward diagonal (0.7, -0.7)
    // cannot, however strong the input.
    return _movement->_moveVector.y > -0.1f && _movement->_moveDelta >= _movement->_settings->RunZone;
}

void PlayerMovement::State::Init() {
    OnInit.Raise(*this);
    ChildInit();
}

void PlayerMovement::State::Dispose() {
    OnDispose.Raise(*this);
    ChildDispose();
}

}  // namespace Velkor::Movement
