#pragma once
/// A callable with identity: two callbacks made from the same object and member function compare
/// equal, so a handler built again later can remove the first one (the signal bus's unsubscribe).
/// Callbacks made from a free function compare equal by function; callbacks made from any other
/// callable get an identity of their own and only equal their copies.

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

    /// Binds `method` of `object`; equal to every other callback bound to the same pair.
    template <class T>
    static Callback Bind(T* object, R (T::*method)(Args...)) {
        Callback c;
        c.m_call = [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
        c.m_identity.object = object;
        c.m_identity.SetMethod(method);
        return c;
    }

    template <class T>
    static Callback Bind(const T* object, R (T::*method)(Args...) const) {
        Callback c;
        c.m_call = [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
        c.m_identity.object = object;
        c.m_identity.SetMethod(method);
        return c;
    }

    /// A free function; equal to every other callback of the same function.
    static Callback Bind(R (*function)(Args...)) {
        Callback c;
        c.m_call = function;
        c.m_identity.SetMethod(function);
        return c;
    }

    /// Any other callable (a lambda): a fresh identity, shared only by copies of this callback.
    template <class F>
        requires(std::is_invocable_r_v<R, F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback>)
    Callback(F&& callable) : m_call(std::forward<F>(callable)) {  // NOLINT(google-explicit-constructor)
        m_identity.unique = NextUnique();
    }

    R operator()(Args... args) const { return m_call(std::forward<Args>(args)...); }
    explicit operator bool() const { return static_cast<bool>(m_call); }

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
        friend bool operator==(const Identity& a, const Identity& b) {
            return a.object == b.object && a.unique == b.unique &&
                   std::memcmp(a.method, b.method, sizeof(method)) == 0;
        }
    };

    static std::uint64_t NextUnique() {
        static std::uint64_t counter = 0;
        return ++counter;
    }

    std::function<R(Args...)> m_call;
    Identity m_identity;
};

}  // namespace Engine
