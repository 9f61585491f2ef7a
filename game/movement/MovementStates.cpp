/*
 * Decides when each movement state may start and end, and turns input into body movement while it
 * lasts. The states share the core through `_movement`: they read its grounded flag, input and
 * settings, and move its character controller. `CanChange` guards entry, `ChildInit` prepares a
 * stay, `Tick` turns before it moves, and `ChildDispose` restores height or camera tilt where a
 * state changed them. The wall run and the slide also record findings in `CanDispose`; the slide's
 * `ChildDispose` relies on them, so the test has to come first.
 */
#include "game/movement/MovementStates.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "game/stats/Stats.h"

namespace Velkor::Movement {

using Engine::Vector3;
using Engine::Math::kUp;

namespace {

// Normalised, or zero when shorter than 0.00001 (rather than NaNs).
Vector3 NormalizedOrZero(const Vector3& v) {
    const float length = glm::length(v);
    return length < 0.00001f ? Vector3(0.0f) : v / length;
}

// The angle from `from` to `to` about the world's up axis, degrees in [−180, 180].
float SignedAngle(const Vector3& from, const Vector3& to) {
    const float lengths = glm::length(from) * glm::length(to);
    // The clamp absorbs rounding: a quotient of 1.0000001 would make `acos` return NaN.
    const float unsignedAngle =
        lengths < 1e-15f ? 0.0f
                         : std::acos(std::clamp(glm::dot(from, to) / lengths, -1.0f, 1.0f)) * Engine::Math::kRad2Deg;
    // The up axis supplies only the sign, the size being the full angle between the vectors: (1,
    // 0, 0) to (0, 0, −1) is +90, to (0, 0, 1) it is −90. Exactly opposite vectors give +180.
    return glm::dot(glm::cross(from, to), kUp) >= 0.0f ? unsignedAngle : -unsignedAngle;
}

}  // namespace

// ---- Idle ---------------------------------------------------------------------------------------

bool PlayerMovement::IdleState::CanChange() {
    // Complements the walk test: on the ground just one of the two holds, an input equal to
    // `DeadZone` counting as walking.
    return _movement->_isGrounded && _movement->_moveDelta < _movement->_settings->DeadZone;
}

void PlayerMovement::IdleState::Tick() { _movement->Rotate(); }

// ---- Walk ---------------------------------------------------------------------------------------

bool PlayerMovement::WalkState::CanChange() {
    return _movement->_isGrounded && _movement->_moveDelta >= _movement->_settings->DeadZone;
}

void PlayerMovement::WalkState::Tick() {
    _movement->Rotate();
    _movement->Move();
}

// ---- Jump ---------------------------------------------------------------------------------------

void PlayerMovement::JumpState::ChildInit() {
    _timer = 0.0f;
    _redoHeight = 0.0f;
    _movement->GrantXp(_movement->_levelingSettings->XpByJump, "jump");
}

bool PlayerMovement::JumpState::CanChange() { return _movement->_isGrounded || _movement->_possibleJumpTimer > 0.0f; }

void PlayerMovement::JumpState::Tick() {
    PlayerMovement& m = *_movement;
    const Installers::PlayerMovementSettings& settings = *m._settings;
    m.Rotate();
    const float dt = m.DeltaTime();
    _timer += dt;
    const float h = settings.JumpCurve.Evaluate(_timer / settings.JumpTime) * m._stats->JumpHeight().Value();
    const Vector3 d = m._body->TransformDirection(Vector3(m._moveVector.x, 0.0f, m._moveVector.y));
    const float s = m._stats->MoveSpeed().Value();
    // The curve gives a height, not a speed, so the move takes only the change since the last
    // tick: going from 0.5 m to 0.7 m moves 0.2 m, and on the way down the difference is negative.
    // The sideways parts are speeds and need `dt`.
    m._characterController->Move(Vector3(d.x * s * dt, h - _redoHeight, d.z * s * dt));
    _redoHeight = h;
}

bool PlayerMovement::JumpState::CanDispose() {
    PlayerMovement& m = *_movement;
    // The head test reaches only about 1.36 m above the feet; a move stopped by a ceiling ends the
    // jump as well, rather than pressing against it until the jump time is up.
    return _timer > m._settings->JumpTime ||
           m.SphereTest(kUp, -0.08f, m._settings->CollideLayer, m._characterController->Height()) ||
           Engine::HasFlags(m._characterController->GetCollisionFlags(), Engine::CollisionFlags::Above);
}

// ---- Fall ---------------------------------------------------------------------------------------

void PlayerMovement::FallState::ChildInit() { startFallY = _movement->_body->Position().y; }

bool PlayerMovement::FallState::CanChange() { return !_movement->_isGrounded; }

void PlayerMovement::FallState::Tick() {
    _movement->Rotate();
    _movement->Move();
}

float PlayerMovement::FallState::FallDistance() const { return startFallY - _movement->_body->Position().y; }

// ---- Crouch -------------------------------------------------------------------------------------

void PlayerMovement::CrouchState::ChildInit() {
    // A request left over from the last crouch would otherwise let this one end early.
    TryStay = false;
    _movement->DoChangeHeight(_movement->_settings->CrouchHeight);
}

bool PlayerMovement::CrouchState::CanChange() { return _movement->_isGrounded; }

void PlayerMovement::CrouchState::Tick() {
    _movement->Rotate();
    _movement->Move();
}

bool PlayerMovement::CrouchState::CanDispose() {
    PlayerMovement& m = *_movement;
    // Losing the ground ends the crouch without a request or a room test. A request made under a
    // low roof stays set, so a later call succeeds once there is room.
    if (!m._isGrounded) return true;
    if (!TryStay) return false;
    return m.RoomToStand();
}

void PlayerMovement::CrouchState::ChildDispose() { _movement->DoChangeHeight(_movement->_settings->StayHeight); }

// ---- Wall run -----------------------------------------------------------------------------------

float PlayerMovement::WallRunState::Tilt() const {
    const float roll = _movement->_head->LocalEulerAngles().z;
    // A roll read back as 350 becomes −10; otherwise a tween from there to 0 would turn the long
    // way round.
    return roll > 90.0f ? roll - 360.0f : roll;
}

void PlayerMovement::WallRunState::SetTilt(float degrees) {
    const Vector3 angles = _movement->_head->LocalEulerAngles();
    _movement->_head->SetLocalEulerAngles(Vector3(angles.x, angles.y, degrees));
}

Vector3 PlayerMovement::WallRunState::DirRight() const {
    const Engine::Transform& body = *_movement->_body;
    // Leans forward by about 5.7° (0.1 forward to 1 sideways), so the probe reaches the wall
    // slightly ahead of the body.
    return NormalizedOrZero(body.Right() + 0.1f * body.Forward());
}

Vector3 PlayerMovement::WallRunState::DirLeft() const {
    const Engine::Transform& body = *_movement->_body;
    return NormalizedOrZero(0.1f * body.Forward() - body.Right());
}

bool PlayerMovement::WallRunState::WallTest(const Vector3& d) {
    PlayerMovement& m = *_movement;
    const Installers::LayerMask mask = m._settings->CollideLayer;
    // Both heights must hit, so a ledge that reaches only one of them is no wall to run on.
    return m.SphereTest(d, skin, mask, 0.0f) && m.SphereTest(d, skin, mask, m._characterController->Height());
}

bool PlayerMovement::WallRunState::CanChange() {
    PlayerMovement& m = *_movement;
    // The cheap conditions first: the sphere tests run only in the frames that could start a run.
    return IsRun() && !m._isGrounded && m._possibleWallRun && Engine::HasFlags(m._characterController->GetCollisionFlags(), Engine::CollisionFlags::Sides) &&
           (WallTest(DirLeft()) || WallTest(DirRight()));
}

void PlayerMovement::WallRunState::ChildInit() {
    PlayerMovement& m = *_movement;
    _sideLose = false;
    _timer = 0.0f;
    _redoHeight = 0.0f;
    // Spent on entry: `CanChange` refuses another run until this is set again.
    m._possibleWallRun = false;
    _startForward = m._body->Forward();
    // `CanChange` does not record which side it found, so both are tested again.
    const bool left = WallTest(DirLeft());
    const bool right = WallTest(DirRight());
    if (!left && !right)
        throw Engine::InvalidOperation("WallRunState entered with no wall on either side");
    _side = left ? Side::Left : Side::Right;
    const float tilt = _side == Side::Left ? -m._settings->WallRunCameraTilt : m._settings->WallRunCameraTilt;
    _tween = Engine::Tweens::To(*m._world, Tilt(), tilt, 0.3f, [this](float value) { SetTilt(value); })
                 .BindTo(*m._head);
    m.GrantXp(m._levelingSettings->XpByWallRun, "wall run");
}

void PlayerMovement::WallRunState::Tick() {
    PlayerMovement& m = *_movement;
    const Installers::PlayerMovementSettings& settings = *m._settings;
    Vector3 n;
    m.SphereTestNormal(SideDirection(), 0.0f, n, settings.CollideLayer, 0.0f);
    // Along the wall's horizontal tangent, the way closest to the last run direction.
    const float length = std::sqrt(n.x * n.x + n.z * n.z);
    // The tangent is the normal turned by 90°: (1, 0, 0) gives (0, 0, 1), which is flipped if the
    // run was heading towards −z. A normal with no horizontal part gives no direction, leaving
    // only the vertical movement.
    _dir = length > 0.00001f ? Vector3(-n.z / length, 0.0f, n.x / length) : Vector3(0.0f);
    if (glm::dot(_dir, _startForward) < 0.0f) _dir = -_dir;

    m.Rotate();
    const float dt = m.DeltaTime();
    _timer += dt;
    const float c = settings.WallRunHeightCurve.Evaluate(_timer / settings.WallRunTime);
    const float e = settings.WallRunSpeedCurve.Evaluate(_timer / settings.WallRunTime);
    const float s = m._stats->MoveSpeed().Value();
    const float height = c * settings.WallRunHeight;
    m._characterController->Move(Vector3(_dir.x * e * s * dt, height - _redoHeight, _dir.z * e * s * dt));
    _redoHeight = height;
    // Kept for the next tick, so that the run follows a bending wall without reversing.
    _startForward = _dir;
}

bool PlayerMovement::WallRunState::CanDispose() {
    PlayerMovement& m = *_movement;
    const Installers::PlayerMovementSettings& settings = *m._settings;
    // `rr` points away from the wall, as the wall's normal does when the body runs parallel to it.
    // With the body turned 30° away, the signed angle is 30 for a wall on the right and −30 for
    // one on the left, hence the sign change below. Turning towards the wall makes `turnedAway`
    // negative, which cannot exceed a positive limit.
    Vector3 rr = m._body->Right();
    if (_side == Side::Right) rr = -rr;
    Vector3 n;
    const bool hit = m.SphereTestNormal(SideDirection(), 0.0f, n, settings.CollideLayer, 0.0f);
    // How far the view has turned away from the wall.
    const float angle = SignedAngle(rr, n);
    const float turnedAway = _side == Side::Right ? angle : -angle;
    const bool blocked = m.CapsuleTest(_dir, -0.1f, settings.CollideLayer);
    // Rewritten on every call, so a run ended only by time or an obstacle leaves it false.
    _sideLose = !hit || turnedAway > settings.WallRunJumpAngle;
    return blocked || _timer > settings.WallRunTime || !hit || !IsRun() || turnedAway > settings.WallRunJumpAngle;
}

void PlayerMovement::WallRunState::ChildDispose() {
    // Completed first, so that `Tilt` below reads the full run tilt and the old tween does not
    // compete with the new one for the head's roll.
    _tween.Complete();
    _tween = Engine::Tweens::To(*_movement->_world, Tilt(), 0.0f, 0.3f, [this](float value) { SetTilt(value); })
                 .BindTo(*_movement->_head);
}

// ---- Slide --------------------------------------------------------------------------------------

void PlayerMovement::SlideCrouchState::ChildInit() {
    _timer = 0.0f;
    _movement->DoChangeHeight(_movement->_settings->CrouchHeight);
    // Fixed at entry: turning the view does not steer the slide.
    _forward = _movement->_body->Forward();
}

bool PlayerMovement::SlideCrouchState::CanChange() {
    // Looks at the state being left, so it has to be asked before the switch.
    return _movement->_state->IsRun() && _movement->_isGrounded;
}

void PlayerMovement::SlideCrouchState::Tick() {
    PlayerMovement& m = *_movement;
    m.Rotate();
    _timer += m.DeltaTime();
    const float a = m._settings->SlideCrouchSpeedCurve.Evaluate(_timer / m._settings->SlideCrouchTime);
    m.Move(_forward * a);
}

bool PlayerMovement::SlideCrouchState::CanDispose() {
    PlayerMovement& m = *_movement;
    const Installers::LayerMask mask = m._settings->CollideLayer;
    const bool blocked = m.CapsuleTest(_forward, -0.1f, mask);
    // Room for the standing capsule, not just a little above the crouched one: a slide that ends
    // under a low roof must not stand up into it.
    _possibleStay = m.RoomToStand();
    return blocked || _timer > m._settings->SlideCrouchTime || !m._isGrounded;
}

void PlayerMovement::SlideCrouchState::ChildDispose() {
    // Without room the height is left alone, so the capsule is still crouched after the slide.
    if (_possibleStay) _movement->DoChangeHeight(_movement->_settings->StayHeight);
}

}  // namespace Velkor::Movement
