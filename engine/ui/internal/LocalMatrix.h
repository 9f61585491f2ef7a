#pragma once
/// A transform's local pose as a matrix, for the layout's walk, which carries the local-to-world
/// matrix down the tree instead of asking every transform for its own.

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

/// `parent` × the local matrix of `t`; most UI pieces are only moved, which takes a quarter of
/// the work of a full product.
inline glm::mat4 ChildMatrix(const glm::mat4& parent, const Transform& t) {
    const Quaternion& q = t.LocalRotation();
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && t.LocalScale() == Vector3(1.0f)) {
        glm::mat4 m = parent;
        m[3] = parent * glm::vec4(t.LocalPosition(), 1.0f);
        return m;
    }
    return parent * LocalMatrix(t);
}

}  // namespace Engine::Internal
