#pragma once
/// The base of everything a `Ref<T>` can point at (game objects and components), and the handle.
///
/// Invalidation rule: a `Ref` tests false from the moment its target's destructor runs, which for
/// objects and components is at the end of the frame in which `Destroy` was called (or at once for
/// `DestroyImmediate`). A slot is reused only with a new generation, so an old `Ref` never sees
/// the newcomer. All of this is main-thread only, like the rest of the scene graph.

#include <cstdint>
#include <type_traits>

namespace Engine {

class Object {
public:
    Object();
    Object(const Object&);  // a copy is a new object with a handle of its own
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    std::uint32_t HandleIndex() const { return m_index; }
    std::uint32_t HandleGeneration() const { return m_generation; }

    /// The object a live handle names, or null.
    static Object* Lookup(std::uint32_t index, std::uint32_t generation);

private:
    std::uint32_t m_index;
    std::uint32_t m_generation;
};

/// A weak, generation-checked handle; see the invalidation rule above.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    Ref(T* target)          // NOLINT(google-explicit-constructor)
    {
        if (target) {
            m_index = target->HandleIndex();
            m_generation = target->HandleGeneration();
        }
    }
    Ref(T& target) : Ref(&target) {}  // NOLINT(google-explicit-constructor)
    template <class U>
        requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
    Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT(google-explicit-constructor)

    /// The target, or null once it has been destroyed (or when the handle is empty).
    T* Get() const {
        // Checked here rather than on the class, so that a type can hold a Ref to its own kind.
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs a GameObject or a component type");
        return m_generation == 0 ? nullptr : static_cast<T*>(Object::Lookup(m_index, m_generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    /// True when the handle was never set (as opposed to set and now dead).
    bool IsEmpty() const { return m_generation == 0; }
    void Reset() { m_index = 0, m_generation = 0; }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.m_index == b.m_index && a.m_generation == b.m_generation;
    }

private:
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;  // 0: empty
};

}  // namespace Engine
