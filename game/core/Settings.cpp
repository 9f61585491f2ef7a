/*
 * Checks a template reference and its root component before copying, so that a bad reference fails
 * with the field's name and adds no object to the world.
 */
#include "game/core/Settings.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/World.h"

namespace Velkor::Installers {

Engine::GameObject& InstantiateTemplate(Engine::World& world, const TemplateReference& reference,
                                        std::string_view componentType, std::string_view field,
                                        const Engine::Vector3& position, const Engine::Quaternion& rotation) {
    const Engine::GameObject* original = reference.Get();
    if (!original)
        throw Engine::InvalidOperation(std::string(field) + ": no " + std::string(componentType) + " template is set");
    bool found = false;
    // Type names are compared as exact text over the root's own components: a component that sits
    // on a child, or one reporting a derived class's name, does not count.
    for (const auto& component : original->Components()) found = found || component->TypeName() == componentType;
    if (!found)
        throw Engine::InvalidOperation(std::string(field) + ": the template \"" + original->Name() + "\" has no " +
                                       std::string(componentType));
    return world.Instantiate(*original, position, rotation);
}

}  // namespace Velkor::Installers
