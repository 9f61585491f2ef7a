#pragma once
/// How a type declares what the container supplies to it.
///
/// A type names its injection method (`Construct(...)`, `Initialize(...)`) in a public static
/// member `Injection`, declared after the method, with a binding identifier per parameter where
/// one is needed:
///
///     class Health {
///         void Construct(Entity& entity, Stats& stats);  // may be private
///     public:
///         static inline const Engine::DI::Injectable<Health> Injection{&Health::Construct, {"", "PlayerStats"}};
///     };
///
/// Parameters say what they need:
/// - `T&` / `const T&`: a required dependency; a missing one is a `ResolveError`;
/// - `T*` / `const T*`: an optional one, null when nothing binds it;
/// - a value (`int startWeaponId`): an extra argument that the binding gives (`WithArguments`);
/// - `Container&`: the container doing the injection.
/// An extra argument of the parameter's type is used before the container is asked.
///
/// A derived type that adds an injection of its own runs its base's first by naming it:
/// `Injectable<PlayerAnimation> Injection{MovementObserver::Injection, &PlayerAnimation::Construct}`.
/// A derived type that declares nothing inherits its base's `Injection` (when exactly one base
/// declares one). The declaration also registers the type, so that components and installers known
/// only by their dynamic type (loaded scenes, templates) are injected too.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/di/Installer.h"
#include "engine/di/TypeInfo.h"

namespace Engine::DI {

class Container;

namespace Internal {

/// A value a binding hands to the injection of what it makes (`WithArguments`).
struct ExtraArgument {
    const TypeInfo* type;
    std::shared_ptr<void> value;
};

/// One injection call in progress: the container, the extra arguments, and what is injected.
class InjectionScope {
public:
    InjectionScope(Container& container, const std::vector<ExtraArgument>* extras, const TypeInfo& target)
        : m_container(container), m_extras(extras), m_target(target) {}

    Container& GetContainer() const { return m_container; }
    /// The first unused extra argument of `type`, or null.
    void* TakeExtra(const TypeInfo& type);
    /// The dependency for parameter `index` (0-based); null only for an optional one not bound.
    void* Resolve(const TypeInfo& type, std::string_view id, bool readOnly, bool optional, std::size_t index);
    [[noreturn]] void MissingExtra(const TypeInfo& type, std::size_t index) const;
    /// Throws when an extra argument was given that no parameter took.
    void CheckAllUsed() const;

private:
    Container& m_container;
    const std::vector<ExtraArgument>* m_extras;
    const TypeInfo& m_target;
    std::uint64_t m_used = 0;
};

template <class P>
using Held = std::conditional_t<std::is_lvalue_reference_v<P>, std::remove_reference_t<P>*, std::remove_cvref_t<P>>;

template <class P>
Held<P> Fetch(InjectionScope& scope, std::string_view id, std::size_t index) {
    static_assert(!std::is_rvalue_reference_v<P>, "an injection parameter cannot be an rvalue reference");
    if constexpr (std::is_lvalue_reference_v<P> || std::is_pointer_v<P>) {
        using T = std::conditional_t<std::is_pointer_v<P>, std::remove_pointer_t<P>, std::remove_reference_t<P>>;
        using U = std::remove_const_t<T>;
        if constexpr (std::is_same_v<U, Container>) {
            return &scope.GetContainer();
        } else {
            if (void* extra = scope.TakeExtra(TypeOf<U>())) return static_cast<U*>(extra);
            return static_cast<U*>(scope.Resolve(TypeOf<U>(), id, std::is_const_v<T>, std::is_pointer_v<P>, index));
        }
    } else {
        using V = std::remove_cvref_t<P>;
        void* extra = scope.TakeExtra(TypeOf<V>());
        if (!extra) scope.MissingExtra(TypeOf<V>(), index);
        return *static_cast<V*>(extra);
    }
}

template <class P>
decltype(auto) Unwrap(Held<P>& held) {
    if constexpr (std::is_lvalue_reference_v<P>)
        return static_cast<P>(*held);
    else
        return static_cast<Held<P>&&>(held);
}

template <class... P, class C, class M, std::size_t... I>
void CallWith(C& object, M method, const std::array<std::string_view, sizeof...(P)>& ids, InjectionScope& scope,
              std::index_sequence<I...>) {
    // Braces fix the order: dependencies are resolved (and made) left to right.
    std::tuple<Held<P>...> args{Fetch<P>(scope, ids[I], I)...};
    (object.*method)(Unwrap<P>(std::get<I>(args))...);
}

/// What the registry keeps per declaring type.
struct InjectionEntry {
    const TypeInfo* type;
    void* (*fromComponent)(Component*);  // dynamic_cast to the type, or null when unrelated
    void* (*fromInstaller)(Installer*);
    const void* injectable;
    void (*inject)(const void* injectable, void* object, InjectionScope& scope);
};

void RegisterInjection(const InjectionEntry& entry);
/// The injection of the component's dynamic type (or the one it inherits), or null.
const InjectionEntry* FindInjection(Component& component);
const InjectionEntry* FindInjection(Installer& installer);

}  // namespace Internal

template <class T>
class Injectable {
public:
    using Class = T;

    template <class C, class R, class... P>
    Injectable(R (C::*method)(P...), std::array<std::string_view, sizeof...(P)> ids = {}) {
        static_assert(std::is_base_of_v<C, T>, "the injection method must be a member of the type or of a base");
        m_method = [method, ids](T& object, Internal::InjectionScope& scope) {
            Internal::CallWith<P...>(static_cast<C&>(object), method, ids, scope, std::index_sequence_for<P...>{});
        };
        Register();
    }

    /// Runs `base`'s injection, then `method`.
    template <class B, class C, class R, class... P>
    Injectable(const Injectable<B>& base, R (C::*method)(P...), std::array<std::string_view, sizeof...(P)> ids = {})
        : Injectable(method, ids) {
        static_assert(std::is_base_of_v<B, T>, "the base injection must belong to a base of the type");
        m_base = &base;
        m_injectBase = [](const void* b, T& object, Internal::InjectionScope& scope) {
            static_cast<const Injectable<B>*>(b)->Inject(static_cast<B&>(object), scope);
        };
    }

    Injectable(const Injectable&) = delete;
    Injectable& operator=(const Injectable&) = delete;

    /// Calls the base's method (if any), then this type's, with dependencies from `scope`.
    void Inject(T& object, Internal::InjectionScope& scope) const {
        if (m_injectBase) m_injectBase(m_base, object, scope);
        m_method(object, scope);
    }

private:
    void Register() {
        Internal::InjectionEntry entry{&TypeOf<T>(), nullptr, nullptr, this, nullptr};
        if constexpr (std::is_polymorphic_v<T>) {
            entry.fromComponent = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
            entry.fromInstaller = [](Installer* i) -> void* { return dynamic_cast<T*>(i); };
        }
        entry.inject = [](const void* self, void* object, Internal::InjectionScope& scope) {
            static_cast<const Injectable*>(self)->Inject(*static_cast<T*>(object), scope);
        };
        Internal::RegisterInjection(entry);
    }

    std::function<void(T&, Internal::InjectionScope&)> m_method;
    const void* m_base = nullptr;
    void (*m_injectBase)(const void*, T&, Internal::InjectionScope&) = nullptr;
};

/// Whether `T` (or a base) declares an `Injection`.
template <class T>
concept DeclaresInjection = requires {
    typename std::remove_cvref_t<decltype(T::Injection)>::Class;
};

}  // namespace Engine::DI
