/*
 * Builds a game object around its transform and keeps its cached hierarchy state in step with its
 * own flag, its parents and its scene. SetActive changes the flag, then RefreshActivation
 * recomputes the state, passes changes to the world component by component and descends to the
 * children. Attach joins in by activating late additions itself.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Errors.h"
#include "engine/core/World.h"

namespace Engine {

GameObject::GameObject(World& world, std::string name, Scene* scene)
    : m_world(&world), m_scene(scene), m_name(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform->m_gameObject = this;
    transform->m_awoken = true;
    m_transform = transform.get();
    m_components.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Components go in reverse order of addition; the transform, added first, goes last.
    while (!m_components.empty()) m_components.pop_back();
}

void GameObject::SetLayer(int layer) {
    ENGINE_ASSERT(layer >= 0 && layer < 32, "layer " + std::to_string(layer) + " of " + m_name + " is outside [0, 31]");
    m_layer = layer;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActivation();
}

bool GameObject::ParentChainActive() const {
    // Reads the parent's cached state, so a parent must be updated before its children; a root
    // without a scene counts as inactive.
    if (const Transform* parent = m_transform->Parent()) return parent->GetGameObject().m_activeInHierarchy;
    return m_scene && m_scene->IsActivated();
}

void GameObject::RefreshActivation() {
    const bool should = m_activeSelf && !m_held && ParentChainActive();
    if (should == m_activeInHierarchy) return;
    m_activeInHierarchy = should;
    if (!should) ++m_activationEpoch;
    // Components added by these hooks are handled by Attach; a hook may also flip us back.
    const std::size_t count = m_components.size();
    // The count is taken beforehand so that components attached by a hook are not activated twice.
    // If a hook flips the state, the nested call has handled it and this loop stops.
    for (std::size_t i = 0; i < count && i < m_components.size() && m_activeInHierarchy == should; ++i) {
        if (should)
            m_world->ActivateComponent(*m_components[i]);
        else
            m_world->DeactivateComponent(*m_components[i]);
    }
    // Each child rereads this object's current state, so it settles correctly even after a flip.
    for (std::size_t i = 0; i < m_transform->m_children.size(); ++i)
        m_transform->m_children[i]->GetGameObject().RefreshActivation();
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    ENGINE_ASSERT(component && !component->m_gameObject, "a component can be added to one object only");
    component->m_gameObject = this;
    Component& ref = *component;
    m_components.push_back(std::move(component));
    if (m_activeInHierarchy) m_world->ActivateComponent(ref);
    return ref;
}

}  // namespace Engine
