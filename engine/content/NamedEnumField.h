#pragma once
/// Enumerations written by name in content ("Trigger", "Linear") rather than by number, for
/// formats read by people:
///
///     template <> struct Engine::FieldTypeFor<RolloffMode> {
///         static const FieldType& Get() {
///             static const NamedEnumField<RolloffMode> type({"Logarithmic", "Linear"});
///             return type;
///         }
///     };
///
/// The names are the enumeration's values 0, 1, 2... in order.

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/CustomField.h"

namespace Engine {

namespace ContentDetail {
// Holds the names and the "one of ..." text before the field type that points into them is built.
struct EnumNameList {
    std::vector<std::string_view> names;
    std::string expected;
    explicit EnumNameList(std::initializer_list<std::string_view> list) : names(list) {
        expected = "one of";
        for (std::size_t i = 0; i < names.size(); ++i)
            expected += std::string(i == 0 ? " \"" : ", \"") + std::string(names[i]) + "\"";
    }
};
}  // namespace ContentDetail

template <class E>
class NamedEnumField final : private ContentDetail::EnumNameList, public CustomFieldType {
public:
    explicit NamedEnumField(std::initializer_list<std::string_view> list)
        : EnumNameList(list), CustomFieldType(expected, sizeof(E), typeid(E)) {}

    /// The name of `value`, or "" for a value outside the list.
    std::string_view NameOf(E value) const {
        const auto index = static_cast<std::size_t>(value);
        return index < names.size() ? names[index] : std::string_view{};
    }
    bool Parse(std::string_view name, E& value) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) {
                value = static_cast<E>(i);
                return true;
            }
        return false;
    }

    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override {
        if (!json.is_string() || !Parse(json.get_ref<const std::string&>(), *static_cast<E*>(value)))
            return context.Expected(json);
        return true;
    }
    void Write(const void* value, WriteContext& context) const override {
        context.Out().String(NameOf(*static_cast<const E*>(value)));
    }
    void Copy(const void* from, void* to) const override { std::memcpy(to, from, sizeof(E)); }
};

/// The name content uses for `value` of an enumeration described by a NamedEnumField.
template <class E>
std::string_view EnumName(E value) {
    return static_cast<const NamedEnumField<E>&>(FieldTypeFor<E>::Get()).NameOf(value);
}

}  // namespace Engine
