#pragma once

#include <cstdint>
#include <memory>

#include "engine/content/CustomField.h"
#include "engine/content/Reflection.h"

namespace Velkor::StatsSystem {

/// How a modifier's amount is applied; the values double as the default order.
enum class ModifierType : std::int32_t {
    Flat = 100,
    PercentAdd = 200,
    PercentMult = 300,
};

/// A run-time change to a stat. Stats hold modifiers by identity: removing one removes that very
/// object, so they are shared between the owner that added them and the stat.
class Modifier {
public:
    Modifier(float value, ModifierType type, std::int32_t order, const void* source)
        : Value(value), Type(type), Order(order), Source(source) {}
    Modifier(float value, ModifierType type, const void* source)
        : Modifier(value, type, static_cast<std::int32_t>(type), source) {}

    float Value;
    ModifierType Type;
    std::int32_t Order;
    /// The owner that added it; compared by identity only, never dereferenced. May be null.
    const void* Source;
};

/// An authored recipe for a modifier (embedded in buffs and other records).
struct ModifierData {
    ModifierData() = default;
    ModifierData(float v, ModifierType type) : value(v), modifierType(type), order(static_cast<std::int32_t>(type)) {}
    ModifierData(float v, ModifierType type, std::int32_t o) : value(v), modifierType(type), order(o) {}

    std::shared_ptr<Modifier> CreateModifier(const void* source) const {
        return std::make_shared<Modifier>(value, modifierType, order, source);
    }

    /// In content `modifierType` is 100, 200 or 300. Authors should write `order`: left at 100, a
    /// percentage ties with the flat bonuses and may apply before or after them.
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("value", value);
        v.Field("modifierType", modifierType);
        v.Field("order", order);
    }

    float value = 0.0f;
    ModifierType modifierType = ModifierType::Flat;
    std::int32_t order = 100;
};

}  // namespace Velkor::StatsSystem

namespace Engine {

namespace Internal {
/// A modifier type in content: its number, one of the three known values.
class ModifierTypeField final : public CustomFieldType {
public:
    ModifierTypeField()
        : CustomFieldType("100 (Flat), 200 (PercentAdd) or 300 (PercentMult)", sizeof(Velkor::StatsSystem::ModifierType),
                          typeid(Velkor::StatsSystem::ModifierType)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override {
        *static_cast<Velkor::StatsSystem::ModifierType*>(to) = *static_cast<const Velkor::StatsSystem::ModifierType*>(from);
    }
};
}  // namespace Internal

template <>
struct FieldTypeFor<Velkor::StatsSystem::ModifierType> {
    static const FieldType& Get() {
        static const Internal::ModifierTypeField type;
        return type;
    }
};

}  // namespace Engine
