#pragma once
// Internal: a registered method's argument kind in words, for the errors of method calls made in
// code and of calls read from event lists alike.

#include <string_view>

#include "engine/content/TypeRegistry.h"

namespace Engine::Internal {

/// "no argument", "a boolean", "an integer", "a number", "a string" or "an object".
std::string_view KindName(ArgumentKind kind);

}  // namespace Engine::Internal
