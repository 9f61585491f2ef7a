/*
 * Stores a character joint's settings and passes their changes to the physics world. The joint
 * state is made at the first OnEnable and kept through disables, so the joint can register again
 * with the same one. Each setter stores its value, after a check where one is needed, and ends in
 * SettingsChanged.
 */
#include "engine/physics/Joint.h"

#include <cmath>
#include <stdexcept>

#include "engine/physics/internal/PhysicsWorld.h"

namespace Engine {

using namespace Internal;

namespace {
void CheckAxis(const Vector3& axis, const char* field) {
    // Written as a negated comparison so that NaN fails too. The squared length must exceed 1e-12,
    // a length of about 1e-6.
    if (!(glm::dot(axis, axis) > 1e-12f) || !std::isfinite(axis.x + axis.y + axis.z))
        throw std::invalid_argument(std::string("CharacterJoint: ") + field + " must be a finite, non-zero vector");
}
void CheckLimit(float degrees, const char* field) {
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(degrees >= 0.0f && degrees <= 180.0f))
        throw std::invalid_argument(std::string("CharacterJoint: ") + field + " must be in [0, 180] degrees, not " +
                                    std::to_string(degrees));
}
}  // namespace

CharacterJoint::CharacterJoint() = default;
// The joint state is not copied. The copy names the same connected body as the source until
// RemapReferences replaces it.
CharacterJoint::CharacterJoint(const CharacterJoint& other)
    : Cloneable(other),
      m_connectedBody(other.m_connectedBody),
      m_anchor(other.m_anchor),
      m_axis(other.m_axis),
      m_swingAxis(other.m_swingAxis),
      m_twistLimit(other.m_twistLimit),
      m_swingLimit1(other.m_swingLimit1),
      m_swingLimit2(other.m_swingLimit2),
      m_enableCollision(other.m_enableCollision) {}
CharacterJoint::~CharacterJoint() = default;

void CharacterJoint::OnEnable() {
    if (!m_state) m_state = std::make_unique<JointState>(*this, Physics::Of(GetWorld()).Impl());
    m_state->world.RegisterJoint(*m_state);
}

void CharacterJoint::OnDisable() {
    if (m_state) m_state->world.UnregisterJoint(*m_state);
}

void CharacterJoint::SettingsChanged() {
    // Setters do not compare old and new values, so storing an equal value counts as a change too.
    if (m_state) m_state->world.JointChanged(*m_state);
}

void CharacterJoint::SetConnectedBody(Ref<Rigidbody> body) {
    m_connectedBody = body;
    SettingsChanged();
}

void CharacterJoint::SetAnchor(const Vector3& anchor) {
    if (!std::isfinite(anchor.x + anchor.y + anchor.z))
        throw std::invalid_argument("CharacterJoint: anchor must be finite");
    m_anchor = anchor;
    SettingsChanged();
}

void CharacterJoint::SetAxis(const Vector3& axis) {
    CheckAxis(axis, "axis");
    m_axis = axis;
    SettingsChanged();
}

void CharacterJoint::SetSwingAxis(const Vector3& axis) {
    CheckAxis(axis, "swing axis");
    m_swingAxis = axis;
    SettingsChanged();
}

void CharacterJoint::SetLimits(float twist, float swing1, float swing2) {
    // All three are checked first, so an error leaves the old limits in place.
    CheckLimit(twist, "twist limit");
    CheckLimit(swing1, "swing limit 1");
    CheckLimit(swing2, "swing limit 2");
    m_twistLimit = twist;
    m_swingLimit1 = swing1;
    m_swingLimit2 = swing2;
    SettingsChanged();
}

void CharacterJoint::SetEnableCollision(bool enable) {
    m_enableCollision = enable;
    SettingsChanged();
}

}  // namespace Engine
