#pragma once
/// A ball-and-socket joint with twist and swing limits between the rigid body of its own object
/// and a connected one (or a fixed point in the world when there is none): the joint of a ragdoll.
///
/// The joint holds while it is enabled and both bodies are in the world (their colliders enabled on
/// active objects). Its rest pose is the pose of the two bodies when it first held; it keeps that
/// rest pose when a body leaves the world and comes back (a collider switched to trigger and back),
/// and takes the current pose anew when one of its settings changes or it is enabled again.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

namespace Internal {
struct JointState;
}
class FieldVisitor;

class CharacterJoint final : public Cloneable<CharacterJoint> {
public:
    CharacterJoint();
    CharacterJoint(const CharacterJoint& other);
    ~CharacterJoint() override;

    /// The other body; none joins this body to the world where it stands.
    const Ref<Rigidbody>& ConnectedBody() const { return m_connectedBody; }
    void SetConnectedBody(Ref<Rigidbody> body);
    /// The joint's centre in this object's local space; (0, 0, 0).
    const Vector3& Anchor() const { return m_anchor; }
    void SetAnchor(const Vector3& anchor);
    /// The twist axis and the first swing axis, in this object's local space; X and Y.
    const Vector3& Axis() const { return m_axis; }
    void SetAxis(const Vector3& axis);
    const Vector3& SwingAxis() const { return m_swingAxis; }
    void SetSwingAxis(const Vector3& axis);
    /// Degrees each way, [0, 180]: twist about the axis, swing about the swing axis and about the
    /// third axis; 20, 40, 40.
    float TwistLimit() const { return m_twistLimit; }
    float SwingLimit1() const { return m_swingLimit1; }
    float SwingLimit2() const { return m_swingLimit2; }
    void SetLimits(float twist, float swing1, float swing2);
    /// Whether the two joined bodies collide with each other; false.
    bool EnableCollision() const { return m_enableCollision; }
    void SetEnableCollision(bool enable);

    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override { m_connectedBody = map.Remap(m_connectedBody); }

    // Engine internals, for the physics sources.
    Internal::JointState* State() const { return m_state.get(); }

private:
    friend void DescribeCharacterJoint(CharacterJoint& joint, FieldVisitor& v);
    void SettingsChanged();

    Ref<Rigidbody> m_connectedBody;
    Vector3 m_anchor{0.0f};
    Vector3 m_axis{1.0f, 0.0f, 0.0f};
    Vector3 m_swingAxis{0.0f, 1.0f, 0.0f};
    float m_twistLimit = 20.0f;
    float m_swingLimit1 = 40.0f;
    float m_swingLimit2 = 40.0f;
    bool m_enableCollision = false;
    std::unique_ptr<Internal::JointState> m_state;
};

/// Its fields as content (ConnectedBody, Anchor, Axis, SwingAxis, the three limits,
/// EnableCollision), through the checked setters.
void DescribeCharacterJoint(CharacterJoint& joint, FieldVisitor& v);

}  // namespace Engine
