/*
 * Reaches a component's transform and world through its GameObject, names its type for messages,
 * and switches behaviours on and off.
 */
#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Engine {

Transform& Component::GetTransform() const { return m_gameObject->GetTransform(); }

// Also true when the component's object or any ancestor is queued, even though its own flag is
// unset.
bool Component::IsDestroyQueued() const {
    if (m_destroyQueued) return true;
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (t->GetGameObject().IsDestroyQueued()) return true;
    return false;
}
World& Component::GetWorld() const { return m_gameObject->GetWorld(); }

std::string Component::TypeName() const {
    int status = 0;
    const char* mangled = typeid(*this).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is freed here; free accepts the null
    // of a failed call.
    std::free(demangled);
    // Drops the namespaces: "Engine::Behaviour" becomes "Behaviour".
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::unique_ptr<Component> Component::Clone() const {
    throw InvalidOperation("component " + TypeName() + " cannot be duplicated");
}

void Behaviour::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Without an object, or in an inactive hierarchy, only the flag changes and the world is not
    // told.
    if (!m_gameObject || !m_gameObject->ActiveInHierarchy()) return;
    World& world = m_gameObject->GetWorld();
    if (enabled)
        world.ActivateComponent(*this);
    else
        world.DeactivateComponent(*this);
}

}  // namespace Engine
