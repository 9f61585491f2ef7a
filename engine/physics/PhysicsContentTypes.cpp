// The colliders and the character capsule as content: described from outside the classes, through
// their checked setters, so that a bad size in content fails as it would in code.

#include "engine/content/AccessorField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

namespace Engine {
namespace {

template <class Owner, class Value, auto Getter, auto Setter>
void Describe(const char* name, Owner& owner, FieldVisitor& v) {
    static const AccessorField<Owner, Value, Getter, Setter> field;
    v.Accessor(name, field, &owner);
}

void DescribeCollider(Collider& c, FieldVisitor& v) {
    Describe<Collider, bool, &Collider::IsTrigger, &Collider::SetIsTrigger>("IsTrigger", c, v);
    Describe<Collider, Vector3, &Collider::Center, &Collider::SetCenter>("Center", c, v);
}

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

const auto kCollider = RegisterType<Collider>().NotCreatable().Fields<&DescribeCollider>();
const auto kBox = RegisterType<BoxCollider>().Base<Collider>().Fields<&DescribeBox>();
const auto kSphere = RegisterType<SphereCollider>().Base<Collider>().Fields<&DescribeSphere>();
const auto kCapsule = RegisterType<CapsuleCollider>().Base<Collider>().Fields<&DescribeCapsule>();
const auto kCharacter = RegisterType<CharacterController>().Base<Collider>().Fields<&DescribeCharacter>();

}  // namespace
}  // namespace Engine
