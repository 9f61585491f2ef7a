#pragma once
/// UI components live on objects with a RectTransform.

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine::Internal {

/// Code that adds a UI component to a bare object gets the rectangle added with it.
inline RectTransform& EnsureRectTransform(Component& component) {
    GameObject& object = component.GetGameObject();
    if (RectTransform* rect = object.GetComponent<RectTransform>()) return *rect;
    return object.AddComponent<RectTransform>();
}

/// Content must say so itself.
inline void CheckRectTransform(const Component& component) {
    if (!component.GetGameObject().GetComponent<RectTransform>())
        throw std::invalid_argument(component.TypeName() + " needs a RectTransform on its object");
}

}  // namespace Engine::Internal
