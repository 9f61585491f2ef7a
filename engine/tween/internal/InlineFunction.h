#pragma once
// A callable kept inside its owner: captures up to `Capacity` bytes need no heap, larger ones
// take one allocation when set. Neither copied nor moved (tween records stay put), so a callable
// may run while others are being set.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Engine::Internal {

template <class Sig, std::size_t Capacity = 32>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() = default;
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    template <class F>
    void Set(F&& callable) {
        using Stored = std::decay_t<F>;
        Reset();
        if constexpr (sizeof(Stored) <= Capacity && alignof(Stored) <= alignof(std::max_align_t)) {
            ::new (static_cast<void*>(m_storage)) Stored(std::forward<F>(callable));
            m_invoke = [](void* s, Args... args) -> R {
                return (*std::launder(static_cast<Stored*>(s)))(std::forward<Args>(args)...);
            };
            m_destroy = [](void* s) { std::launder(static_cast<Stored*>(s))->~Stored(); };
        } else {
            ::new (static_cast<void*>(m_storage)) Stored*(new Stored(std::forward<F>(callable)));
            m_invoke = [](void* s, Args... args) -> R {
                return (**std::launder(static_cast<Stored**>(s)))(std::forward<Args>(args)...);
            };
            m_destroy = [](void* s) { delete *std::launder(static_cast<Stored**>(s)); };
        }
    }

    void Reset() {
        if (m_destroy) {
            auto destroy = m_destroy;
            m_invoke = nullptr;
            m_destroy = nullptr;
            destroy(m_storage);
        }
    }

    explicit operator bool() const { return m_invoke != nullptr; }
    R operator()(Args... args) { return m_invoke(m_storage, std::forward<Args>(args)...); }

private:
    alignas(std::max_align_t) unsigned char m_storage[Capacity];
    R (*m_invoke)(void*, Args...) = nullptr;
    void (*m_destroy)(void*) = nullptr;
};

}  // namespace Engine::Internal
