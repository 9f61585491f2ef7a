#pragma once
/// Components and behaviours: what lives on a game object and is called by the frame.
///
/// Hooks, in the order the world calls them (see docs/engine.md for the full table):
/// - `Awake` once, when the object is first active in the hierarchy (or at once when added to an
///   active object); every component gets it, behaviours disabled or not.
/// - `OnEnable` / `OnDisable` when a behaviour starts / stops being enabled on an active object.
/// - `Start` once, before the first `FixedUpdate` or `Update` after it was first enabled.
/// - `FixedUpdate` each fixed step, `Update` and `LateUpdate` each frame, while enabled and active.
/// - `OnDestroy` when destroyed, for components that were awoken.
/// - Trigger and application messages go to every component (see World).
/// Hooks may create, activate, deactivate and destroy objects; destruction takes effect at the end
/// of the frame, and a behaviour enabled during a loop joins the next frame's loops.

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class World;
class Collider;

/// Maps originals to their copies while an object tree is duplicated, so that references inside
/// the tree point into the copy and references out of it keep their target.
class CloneMap {
public:
    void Add(const Object* original, Object* copy) { m_map[original] = copy; }
    template <class T>
    Ref<T> Remap(const Ref<T>& ref) const {
        T* target = ref.Get();
        if (!target) return ref;
        auto it = m_map.find(target);
        return it == m_map.end() ? ref : Ref<T>(static_cast<T*>(it->second));
    }

private:
    std::unordered_map<const Object*, Object*> m_map;
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other) : Object(other) {}  // the copy belongs to no object yet
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    GameObject& GetGameObject() const { return *m_gameObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    /// The class name used in messages and content ("PlayerMovement").
    virtual std::string TypeName() const;

    /// A copy of this component for `Instantiate`; types that may be duplicated override it
    /// (usually through `Cloneable`). The default refuses with an error naming the type.
    virtual std::unique_ptr<Component> Clone() const;
    /// Points references into the duplicated tree at their copies (called on the copy).
    virtual void RemapReferences(const CloneMap& /*map*/) {}

    /// Called when content has set the component's fields (at load and at validation), before any
    /// injection or `Awake`; it may correct its own fields, and must not reach other objects.
    virtual void OnValidate() {}

    virtual void Awake() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    bool IsAwake() const { return m_awoken; }
    /// `Destroy` was called on it, or on its object or an object above (it goes at the end of the frame).
    bool IsDestroyQueued() const;

protected:
    /// Only behaviours can be enabled; other components are always on.
    virtual bool IsBehaviour() const { return false; }

private:
    friend class GameObject;
    friend class World;
    friend class Behaviour;

    GameObject* m_gameObject = nullptr;
    bool m_awoken = false;
    bool m_destroyQueued = false;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), m_enabled(other.m_enabled) {}

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const { return m_registered; }
    bool HasStarted() const { return m_started; }

    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}

protected:
    bool IsBehaviour() const final { return true; }

private:
    friend class World;
    friend class GameObject;

    bool m_enabled = true;
    bool m_registered = false;  // in the world's update list, OnEnable delivered
    bool m_started = false;
    std::uint32_t m_updateIndex = 0;
};

/// Gives `Derived` a `Clone()` that copy-constructs it.
template <class Derived, class Base = Behaviour>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace Engine
