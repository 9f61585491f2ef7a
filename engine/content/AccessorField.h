#pragma once
/// Fields of classes that keep their state private behind checked setters (colliders, the
/// character capsule): described from outside the class, read through the setter, written through
/// the getter, so that content gets the same checks as code.
///
///     void DescribeBox(BoxCollider& box, FieldVisitor& v) {
///         static const AccessorField<BoxCollider, Vector3, &BoxCollider::Size, &BoxCollider::SetSize> size;
///         v.Accessor("Size", size, &box);
///     }
///     const auto kBox = RegisterType<BoxCollider>().Fields<&DescribeBox>();
///
/// The getter and setter are member functions or free functions (`Value(const Owner&)`,
/// `void(Owner&, Value)`).
/// A setter that throws std::invalid_argument fails the read with its message at the field.

#include <functional>
#include <stdexcept>
#include <type_traits>

#include "engine/content/CustomField.h"

namespace Engine {

template <class Owner, class Value, auto Getter, auto Setter>
class AccessorField final : public CustomFieldType {
public:
    AccessorField() : CustomFieldType(FieldTypeFor<Value>::Get().Expected(), sizeof(Owner), typeid(Value)) {}

    bool Read(const nlohmann::json& json, void* owner, ReadContext& context) const override {
        Value value = Get(owner);
        if (!context.ReadHere(json, value)) return false;
        try {
            std::invoke(Setter, *static_cast<Owner*>(owner), value);
        } catch (const std::invalid_argument& e) {
            return context.Fail(e.what());
        }
        return true;
    }
    void Write(const void* owner, WriteContext& context) const override { context.Write<Value>(Get(owner)); }
    void Copy(const void* from, void* to) const override { std::invoke(Setter, *static_cast<Owner*>(to), Get(from)); }

private:
    static Value Get(const void* owner) {
        return static_cast<Value>(std::invoke(Getter, *static_cast<const Owner*>(owner)));
    }
};

}  // namespace Engine
