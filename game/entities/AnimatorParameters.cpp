/*
 * Looks up each wanted name and type in the controller's own list and throws at the first one
 * absent, so the error names a single parameter even when several are missing.
 */
#include "game/entities/AnimatorParameters.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

namespace Velkor::EntitySystem {

void RequireParameters(const Engine::Animator& animator, std::string_view who,
                       std::initializer_list<std::pair<std::string_view, Engine::AnimatorParameterType>> parameters) {
    const Engine::AnimatorController* controller = animator.Controller.Get();
    const std::string where = std::string(who) + ": the animator on \"" + animator.GetGameObject().Name() + "\"";
    if (!controller) throw Engine::InvalidOperation(where + " has no controller");
    for (const auto& [name, type] : parameters) {
        bool found = false;
        // Name and type must match in the same entry: a float called "Speed" does not satisfy a
        // request for a bool "Speed".
        for (const Engine::AnimatorParameter& p : controller->parameters) found |= p.name == name && p.type == type;
        if (!found) throw Engine::InvalidOperation(where + " has no parameter \"" + std::string(name) + "\" of the kind it needs");
    }
}

}  // namespace Velkor::EntitySystem
