#pragma once
/// A callable with identity: two callbacks made from the same object and member function compare
/// equal, so a handler built again later can remove the first one (the signal bus's unsubscribe).
/// Callbacks made from a free function compare equal by function; callbacks made from any other
/// callable get an identity of their own and only equal their copies.
///
/// Member and free-function callbacks are stored inline (making or copying one never allocates);
/// other callables go through `std::function`. Calling an empty callback throws
/// `std::bad_function_call`.

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace Engine {

template <class Sig>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
public:
    Callback() = default;

    /// Binds `method` of `object`; equal to every other callback bound to the same pair. The object
    /// is taken as the method's class sees it, so binding through a derived pointer equals binding
    /// through a base pointer. `object` must outlive the callback's calls.
    template <class T, class C>
        requires std::is_base_of_v<C, T>
    static Callback Bind(T* object, R (C::*method)(Args...)) {
        return MakeMember<C>(static_cast<C*>(object), method);
    }

    template <class T, class C>
        requires std::is_base_of_v<C, T>
    static Callback Bind(const T* object, R (C::*method)(Args...) const) {
        return MakeMember<const C>(static_cast<const C*>(object), method);
    }

    /// A free function; equal to every other callback of the same function.
    static Callback Bind(R (*function)(Args...)) {
        Callback c;
        if (function != nullptr) {
            c.m_identity.SetMethod(function);
            c.m_thunk = &CallFunction;
        }
        return c;
    }

    /// Any other callable (a lambda): a fresh identity, shared only by copies of this callback.
    /// A plain function pointer is taken as `Bind(function)`.
    template <class F>
        requires(std::is_invocable_r_v<R, F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback>)
    Callback(F&& callable) {  // NOLINT(google-explicit-constructor, bugprone-forwarding-reference-overload)
        if constexpr (std::is_convertible_v<std::decay_t<F>, R (*)(Args...)> &&
                      std::is_pointer_v<std::decay_t<F>>) {
            *this = Bind(static_cast<R (*)(Args...)>(callable));
        } else {
            m_function = std::forward<F>(callable);
            m_identity.unique = NextUnique();
            m_thunk = &CallStored;
        }
    }

    R operator()(Args... args) const {
        if (m_thunk == nullptr) throw std::bad_function_call();
        return m_thunk(*this, std::forward<Args>(args)...);
    }
    explicit operator bool() const { return m_thunk != nullptr; }

    friend bool operator==(const Callback& a, const Callback& b) { return a.m_identity == b.m_identity; }

private:
    struct Identity {
        const void* object = nullptr;
        unsigned char method[2 * sizeof(void*)] = {};
        std::uint64_t unique = 0;

        template <class M>
        void SetMethod(M m) {
            static_assert(sizeof(M) <= sizeof(method), "member pointer larger than expected");
            std::memcpy(method, &m, sizeof(M));
        }
        template <class M>
        M GetMethod() const {
            M m;
            std::memcpy(&m, method, sizeof(M));
            return m;
        }
        friend bool operator==(const Identity& a, const Identity& b) {
            return a.object == b.object && a.unique == b.unique &&
                   std::memcmp(a.method, b.method, sizeof(method)) == 0;
        }
    };

    using Thunk = R (*)(const Callback&, Args...);

    // The identity bytes double as the call target, so the bound pair is stored exactly once.
    template <class C, class M>
    static Callback MakeMember(C* object, M method) {
        Callback c;
        if (object != nullptr && method != nullptr) {
            c.m_identity.object = object;
            c.m_identity.SetMethod(method);
            c.m_thunk = &CallMember<C, M>;
        }
        return c;
    }
    template <class C, class M>
    static R CallMember(const Callback& c, Args... args) {
        C* object = static_cast<C*>(const_cast<void*>(c.m_identity.object));
        return (object->*c.m_identity.template GetMethod<M>())(std::forward<Args>(args)...);
    }
    static R CallFunction(const Callback& c, Args... args) {
        return c.m_identity.template GetMethod<R (*)(Args...)>()(std::forward<Args>(args)...);
    }
    static R CallStored(const Callback& c, Args... args) { return c.m_function(std::forward<Args>(args)...); }

    static std::uint64_t NextUnique() {
        static std::uint64_t counter = 0;  // main thread only, like every event
        return ++counter;
    }

    Thunk m_thunk = nullptr;
    Identity m_identity;
    std::function<R(Args...)> m_function;
};

}  // namespace Engine
