// The colliders, the character capsule, rigid bodies and joints as content: described from outside the classes, through
// their checked setters, so that a bad size in content fails as it would in code.

#include "engine/content/AccessorField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace {

// Getter and Setter are template arguments, so each property gets its own instantiation and with
// it its own accessor object. Owner must be the class the pair was written for: a box passed on as
// Collider& hands over the address of its Collider part, which is what the Collider accessors
// expect.
template <class Owner, class Value, auto Getter, auto Setter>
void Describe(const char* name, Owner& owner, FieldVisitor& v) {
    // Shared by all owners of this type and alive until the program ends, so the visitor gets an
    // address that does not dangle; the object being described travels separately.
    static const AccessorField<Owner, Value, Getter, Setter> field;
    v.Accessor(name, field, &owner);
}

void DescribeCollider(Collider& c, FieldVisitor& v) {
    Describe<Collider, bool, &Collider::IsTrigger, &Collider::SetIsTrigger>("IsTrigger", c, v);
    Describe<Collider, Vector3, &Collider::Center, &Collider::SetCenter>("Center", c, v);
}

// The shared collider fields are visited first, through an explicit call, then the box's own; the
// other collider types below do the same.
void DescribeBox(BoxCollider& c, FieldVisitor& v) {
    DescribeCollider(c, v);
    Describe<BoxCollider, Vector3, &BoxCollider::Size, &BoxCollider::SetSize>("Size", c, v);
}

void DescribeSphere(SphereCollider& c, FieldVisitor& v) {
    DescribeCollider(c, v);
    Describe<SphereCollider, float, &SphereCollider::Radius, &SphereCollider::SetRadius>("Radius", c, v);
}

void DescribeCapsule(CapsuleCollider& c, FieldVisitor& v) {
    DescribeCollider(c, v);
    Describe<CapsuleCollider, float, &CapsuleCollider::Radius, &CapsuleCollider::SetRadius>("Radius", c, v);
    Describe<CapsuleCollider, float, &CapsuleCollider::Height, &CapsuleCollider::SetHeight>("Height", c, v);
    Describe<CapsuleCollider, int, &CapsuleCollider::Direction, &CapsuleCollider::SetDirection>("Direction", c, v);
}

void DescribeCharacter(CharacterController& c, FieldVisitor& v) {
    DescribeCollider(c, v);
    using C = CharacterController;
    Describe<C, float, &C::Height, &C::SetHeight>("Height", c, v);
    Describe<C, float, &C::Radius, &C::SetRadius>("Radius", c, v);
    Describe<C, float, &C::SkinWidth, &C::SetSkinWidth>("SkinWidth", c, v);
    Describe<C, float, &C::StepOffset, &C::SetStepOffset>("StepOffset", c, v);
    Describe<C, float, &C::SlopeLimit, &C::SetSlopeLimit>("SlopeLimit", c, v);
}

// Content loaded before the first enable only fills the body's members, since Apply has no Bullet
// state to update yet. The setters still check: a Mass of 0 or a Drag of 1.5 throws.
void DescribeRigidbody(Rigidbody& b, FieldVisitor& v) {
    using B = Rigidbody;
    Describe<B, float, &B::Mass, &B::SetMass>("Mass", b, v);
    Describe<B, bool, &B::UseGravity, &B::SetUseGravity>("UseGravity", b, v);
    Describe<B, bool, &B::IsKinematic, &B::SetIsKinematic>("IsKinematic", b, v);
    Describe<B, float, &B::Drag, &B::SetDrag>("Drag", b, v);
    Describe<B, float, &B::AngularDrag, &B::SetAngularDrag>("AngularDrag", b, v);
}

// The three limits are set together in code; content names each.
void SetTwist(CharacterJoint& j, float limit) { j.SetLimits(limit, j.SwingLimit1(), j.SwingLimit2()); }
// Each setter passes the other two limits back unchanged, so setting them one at a time adds up:
// from (a, b, c), a twist of 20, then swings of 30 and 40 give (20, b, c), (20, 30, c) and (20,
// 30, 40). SetLimits therefore also sees the mixed sets in between.
void SetSwing1(CharacterJoint& j, float limit) { j.SetLimits(j.TwistLimit(), limit, j.SwingLimit2()); }
void SetSwing2(CharacterJoint& j, float limit) { j.SetLimits(j.TwistLimit(), j.SwingLimit1(), limit); }
// These free functions take the joint first and stand in for member functions as template
// arguments; vectors go in and out by value.
Vector3 AnchorOf(const CharacterJoint& j) { return j.Anchor(); }
Vector3 AxisOf(const CharacterJoint& j) { return j.Axis(); }
Vector3 SwingAxisOf(const CharacterJoint& j) { return j.SwingAxis(); }
void SetAnchorOf(CharacterJoint& j, Vector3 a) { j.SetAnchor(a); }
void SetAxisOf(CharacterJoint& j, Vector3 a) { j.SetAxis(a); }
void SetSwingAxisOf(CharacterJoint& j, Vector3 a) { j.SetSwingAxis(a); }

}  // namespace

// Kept out of the unnamed namespace, so that a declaration elsewhere can name this same function.
void DescribeCharacterJoint(CharacterJoint& j, FieldVisitor& v) {
    using J = CharacterJoint;
    // Read before the joint first holds, so the reference is set in place.
    v.Field("ConnectedBody", j.m_connectedBody);
    Describe<J, Vector3, &AnchorOf, &SetAnchorOf>("Anchor", j, v);
    Describe<J, Vector3, &AxisOf, &SetAxisOf>("Axis", j, v);
    Describe<J, Vector3, &SwingAxisOf, &SetSwingAxisOf>("SwingAxis", j, v);
    Describe<J, float, &J::TwistLimit, &SetTwist>("TwistLimit", j, v);
    Describe<J, float, &J::SwingLimit1, &SetSwing1>("SwingLimit1", j, v);
    Describe<J, float, &J::SwingLimit2, &SetSwing2>("SwingLimit2", j, v);
    Describe<J, bool, &J::EnableCollision, &J::SetEnableCollision>("EnableCollision", j, v);
}

namespace {

// These constants register the types during static initialization, in the order written, so
// Collider comes before the types that name it as their base. It cannot be created itself.
const auto kCollider = RegisterType<Collider>().NotCreatable().Fields<&DescribeCollider>();
const auto kBox = RegisterType<BoxCollider>().Base<Collider>().Fields<&DescribeBox>();
const auto kSphere = RegisterType<SphereCollider>().Base<Collider>().Fields<&DescribeSphere>();
const auto kCapsule = RegisterType<CapsuleCollider>().Base<Collider>().Fields<&DescribeCapsule>();
const auto kCharacter = RegisterType<CharacterController>().Base<Collider>().Fields<&DescribeCharacter>();
const auto kRigidbody = RegisterType<Rigidbody>().Fields<&DescribeRigidbody>();
const auto kJoint = RegisterType<CharacterJoint>().Fields<&DescribeCharacterJoint>();

}  // namespace
}  // namespace Engine
