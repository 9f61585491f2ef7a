/*
 * Keeps a rigid body's settings in plain members and hands them to its Bullet body once there is
 * one. The first enable creates the BodyState; disabling only detaches it, so a later enable
 * attaches the same one. Setters store the value and then call Apply, which does nothing before
 * that first enable. Velocities live only in the Bullet body: they read as zero, and writes are
 * dropped, unless it is simulated.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <stdexcept>

#include "engine/physics/internal/PhysicsWorld.h"

namespace Engine {

using namespace Internal;

namespace {
void CheckUnit(float value, const char* field) {
    // Written as a negated range so that NaN, which fails every comparison, throws too.
    if (!(value >= 0.0f && value <= 1.0f))
        throw std::invalid_argument(std::string("Rigidbody: ") + field + " must be in [0, 1], not " + std::to_string(value));
}
}  // namespace

Rigidbody::Rigidbody() = default;
// The Bullet state is not copied: a clone makes its own when enabled and starts without the
// original's velocity.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Cloneable(other),
      m_mass(other.m_mass),
      m_useGravity(other.m_useGravity),
      m_isKinematic(other.m_isKinematic),
      m_drag(other.m_drag),
      m_angularDrag(other.m_angularDrag) {}
// Defaulted here, where BodyState is a complete type that unique_ptr can delete.
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    if (!m_state) m_state = std::make_unique<BodyState>(*this, Physics::Of(GetWorld()).Impl());
    m_state->world.AttachBody(*m_state);
}

void Rigidbody::OnDisable() {
    if (m_state) m_state->world.DetachBody(*m_state);
}

void Rigidbody::Apply() {
    if (m_state) m_state->world.BodyChanged(*m_state);
}

void Rigidbody::SetMass(float mass) {
    if (!(mass > 0.0f) || !std::isfinite(mass))
        throw std::invalid_argument("Rigidbody: mass must be above 0, not " + std::to_string(mass));
    m_mass = mass;
    Apply();
}

void Rigidbody::SetUseGravity(bool useGravity) {
    if (m_useGravity == useGravity) return;
    m_useGravity = useGravity;
    Apply();
}

void Rigidbody::SetIsKinematic(bool isKinematic) {
    if (m_isKinematic == isKinematic) return;
    m_isKinematic = isKinematic;
    Apply();
}

void Rigidbody::SetDrag(float drag) {
    CheckUnit(drag, "drag");
    m_drag = drag;
    Apply();
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    CheckUnit(angularDrag, "angular drag");
    m_angularDrag = angularDrag;
    Apply();
}

Vector3 Rigidbody::Velocity() const {
    return m_state && m_state->IsSimulated() ? FromBullet(m_state->body.getLinearVelocity()) : Vector3(0.0f);
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    if (!m_state || !m_state->IsSimulated()) return;
    m_state->body.setLinearVelocity(ToBullet(velocity));
    // A sleeping body would not move with its new velocity until something woke it.
    m_state->body.activate(true);
}

Vector3 Rigidbody::AngularVelocity() const {
    return m_state && m_state->IsSimulated() ? FromBullet(m_state->body.getAngularVelocity()) : Vector3(0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
    if (!m_state || !m_state->IsSimulated()) return;
    m_state->body.setAngularVelocity(ToBullet(velocity));
    m_state->body.activate(true);
}

}  // namespace Engine
