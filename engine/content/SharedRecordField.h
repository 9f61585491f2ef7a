#pragma once
/// A record held by `std::shared_ptr` and written inline, without "$type": `{...fields}` or null
/// for none. For records that are used by reference once loaded (several owners keep the same
/// object), where the class is fixed and a tag would only be noise. A copy (of a template, of an
/// asset) is a new record with the same fields, as for records held by value.
///
///     template <> struct Engine::FieldTypeFor<std::shared_ptr<Buff>> {
///         static const FieldType& Get() { static const SharedRecordField<Buff> type; return type; }
///     };

#include <memory>
#include <string>

#include "engine/content/CustomField.h"
#include "engine/content/TypeRegistry.h"

namespace Engine {

template <class T>
class SharedRecordField final : public CustomFieldType {
public:
    using Value = std::shared_ptr<T>;
    SharedRecordField() : CustomFieldType("an object, or null", sizeof(Value), typeid(Value)) {}

    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override {
        auto& held = *static_cast<Value*>(value);
        if (json.is_null()) {
            held.reset();
            return true;
        }
        if (!json.is_object()) return context.Expected(json);
        // Held before it is read: references pending in the file point into it.
        held = std::make_shared<T>();
        return context.ReadHere(json, *held);
    }
    void Write(const void* value, WriteContext& context) const override {
        const auto& held = *static_cast<const Value*>(value);
        if (held)
            context.Write(*held);
        else
            context.Out().Null();
    }
    void Copy(const void* from, void* to) const override {
        const auto& source = *static_cast<const Value*>(from);
        auto& target = *static_cast<Value*>(to);
        if (!source) {
            target.reset();
            return;
        }
        auto copy = std::make_shared<T>();
        CopyValue(*source, *copy);
        target = std::move(copy);
    }
};

}  // namespace Engine
