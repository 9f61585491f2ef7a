#pragma once
/// Checks that an animator's controller has the parameters a zombie drives, so a template with
/// the wrong controller fails when it is wired rather than logging at every frame.

#include <initializer_list>
#include <string_view>
#include <utility>

#include "engine/animation/Animator.h"

namespace Velkor::EntitySystem {

/// Each (name, type) must be a parameter of `animator`'s controller; otherwise an InvalidOperation
/// naming `who`, the animator's object and the parameter.
void RequireParameters(const Engine::Animator& animator, std::string_view who,
                       std::initializer_list<std::pair<std::string_view, Engine::AnimatorParameterType>> parameters);

}  // namespace Velkor::EntitySystem
