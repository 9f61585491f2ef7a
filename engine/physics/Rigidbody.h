#pragma once
/// A rigid body: moves the collider on its object by simulation, or, while kinematic, follows the
/// object's transform and pushes simulated bodies aside.
///
/// It carries the first collider of its own object (not a character capsule); that collider then
/// counts as a body for trigger pairs. Without such a collider it does nothing. A disabled rigid
/// body gives its collider back to the static world. Simulated bodies write their pose into their
/// object's transform after every fixed step (parents before children, so a ragdoll's bones nested
/// in each other stay together); setting that transform teleports them. A mesh collider cannot be
/// simulated: its body stays put unless it is kinematic and moved.
///
/// Switching `IsKinematic` keeps the collider's trigger pairs; giving a collider a rigid body or
/// taking it away ends them silently (see Physics.h).

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

namespace Internal {
struct BodyState;
}

class Rigidbody final : public Cloneable<Rigidbody> {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    /// Kilograms, > 0; 1.
    float Mass() const { return m_mass; }
    void SetMass(float mass);
    /// Whether the world's gravity pulls it; true.
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    /// A kinematic body is not simulated: it follows its transform. false.
    bool IsKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool isKinematic);
    /// Linear and angular damping, each in [0, 1] (the part of the speed lost per second); 0, 0.05.
    float Drag() const { return m_drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float angularDrag);

    /// Metres per second, world space. Zero while kinematic or not simulated.
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    /// Radians per second about each world axis.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& velocity);

    void OnEnable() override;
    void OnDisable() override;

    // Engine internals, for the physics sources.
    Internal::BodyState* State() const { return m_state.get(); }

private:
    void Apply();

    float m_mass = 1.0f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    std::unique_ptr<Internal::BodyState> m_state;
};

}  // namespace Engine
