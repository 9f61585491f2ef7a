#pragma once
/// A transform's local pose as a matrix, for walks that carry the local-to-world matrix down a
/// tree instead of asking every transform for its own.

#include "engine/core/Transform.h"

namespace Engine::Internal {

inline glm::mat4 LocalMatrix(const Transform& t) {
    glm::mat4 m = glm::mat4_cast(t.LocalRotation());
    m[0] *= t.LocalScale().x;
    m[1] *= t.LocalScale().y;
    m[2] *= t.LocalScale().z;
    m[3] = glm::vec4(t.LocalPosition(), 1.0f);
    return m;
}

}  // namespace Engine::Internal
