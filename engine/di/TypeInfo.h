#pragma once
/// A type's identity for bindings and its readable name for messages.

#include <string>
#include <type_traits>
#include <typeinfo>

namespace Engine::DI {

class TypeInfo {
public:
    explicit TypeInfo(const std::type_info& info) : m_info(&info) {}
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    const std::type_info& Info() const { return *m_info; }
    /// The qualified name ("Engine::Transform"), demangled when first asked for.
    const std::string& Name() const;

private:
    const std::type_info* m_info;
    mutable std::string m_name;
};

/// One `TypeInfo` per type, cv and reference removed; compare by address.
template <class T>
const TypeInfo& TypeOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (!std::is_same_v<U, T>) {
        return TypeOf<U>();
    } else {
        static const TypeInfo info(typeid(U));
        return info;
    }
}

}  // namespace Engine::DI
