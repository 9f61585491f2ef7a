#pragma once
// Internal: vertex data of the built-in meshes (sizes as PrimitiveType documents them).

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/visual/Renderers.h"

namespace Engine::Internal {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

MeshData BuildPrimitive(PrimitiveType type);

}  // namespace Engine::Internal
