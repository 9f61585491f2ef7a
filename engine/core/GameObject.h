#pragma once
/// A named object in a scene: a transform, components, a tag, a layer and an active flag.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Engine {

class Scene;
class World;

class GameObject final : public Object {
public:
    GameObject(World& world, std::string name, Scene* scene);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    /// [0, 31].
    int Layer() const { return m_layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return m_activeSelf; }
    /// Active itself, every parent active, and in a scene that has been activated.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    /// Bumped whenever the object stops being active in the hierarchy (and when it is destroyed),
    /// so that work started on it can tell it was interrupted even if it is active again.
    std::uint32_t ActivationEpoch() const { return m_activationEpoch; }

    Transform& GetTransform() { return *m_transform; }
    const Transform& GetTransform() const { return *m_transform; }
    World& GetWorld() const { return *m_world; }
    /// The scene it belongs to; null for template objects (which have build index -1).
    Scene* GetScene() const { return m_scene; }
    /// True once Destroy has been called on it or an ancestor (it still exists until the frame ends).
    bool IsDestroyQueued() const { return m_destroyQueued; }

    /// Adds a component; on an active object it is awoken (and enabled) before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    /// Adds a component made elsewhere (content loading, cloning).
    Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    /// On this object or its descendants (depth first); inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&found](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        VisitHierarchy(includeInactive, [&out](const GameObject& go) {
            go.GetComponents<T>(out);
            return true;
        });
    }
    /// On this object or its ancestors, nearest first; inactive ones only when asked.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = m_transform; t; t = t->Parent()) {
            const GameObject& go = t->GetGameObject();
            if (!includeInactive && !go.ActiveInHierarchy()) continue;
            if (T* c = go.GetComponent<T>()) return c;
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    /// Calls `visit(GameObject&)` on this object and its descendants, pre-order, while it returns
    /// true; inactive subtrees are skipped unless `includeInactive`.
    template <class F>
    bool VisitHierarchy(bool includeInactive, F&& visit) const {
        if (!includeInactive && !m_activeInHierarchy) return true;
        if (!visit(*this)) return false;
        for (const Transform* child : m_transform->Children())
            if (!child->GetGameObject().VisitHierarchy(includeInactive, visit)) return false;
        return true;
    }

private:
    friend class World;
    friend class Transform;
    friend class Behaviour;

    Component& Attach(std::unique_ptr<Component> component);
    /// Re-evaluates active-in-hierarchy for this subtree and delivers the hooks that follow.
    void RefreshActivation();
    bool ParentChainActive() const;

    World* m_world;
    Scene* m_scene;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_held = false;  // under construction: counts as inactive until released
    bool m_destroyQueued = false;
    std::uint32_t m_activationEpoch = 0;
    std::uint32_t m_worldIndex = 0;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;  // [0] is the transform
};

}  // namespace Engine
