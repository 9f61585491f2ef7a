#pragma once
// Internal: gathers what a frame draws into instance lists, one per mesh and look of material, so
// that each list is one instanced draw. No OpenGL here: the lists are plain memory that the scene
// renderer uploads, and that a benchmark can build without a context.
//
// Renderers whose materials differ only in base colour share a list (the colour is per instance),
// which is what lets a level of differently coloured boxes draw in a handful of calls. The lists
// and their storage are kept from frame to frame, so a steady frame allocates nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/visual/Geometry.h"
#include "engine/visual/Renderers.h"

namespace Engine::Internal {

/// One instance as the vertex shader reads it: the model matrix and the sRGB colour.
struct InstanceData {
    glm::mat4 model;
    Color color;
};
static_assert(sizeof(InstanceData) == 80, "the instance layout the shaders read");

/// What a list's instances share: the mesh and the material's grid.
struct GroupKey {
    PrimitiveType mesh = PrimitiveType::Cube;
    float gridStrength = 0.0f;
    float gridScale = 1.0f;
    Color gridColor;
    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

struct InstanceGroup {
    GroupKey key;
    std::vector<InstanceData> instances;  ///< in the camera's view this frame
    std::vector<InstanceData> casters;    ///< shadow casters in the shadow volume this frame
};

class InstanceBatcher {
public:
    InstanceBatcher();

    /// Rebuilds the lists from the enabled renderers: a mesh renderer goes to its group's
    /// `instances` when its world box touches the view volume `view`, and, when it casts shadows
    /// and `shadowVolume` is given, to `casters` when its box touches that volume.
    void Build(const std::vector<Renderer*>& renderers, const std::array<Plane, 6>& view,
               const std::array<Plane, 6>* shadowVolume);

    /// Every group seen so far (some may be empty this frame), in the order they first appeared.
    std::span<const InstanceGroup> Groups() const { return m_groups; }
    int InstanceCount() const { return m_instances; }
    int CasterCount() const { return m_casters; }

private:
    int GroupOf(const GroupKey& key);
    void Grow();

    std::vector<InstanceGroup> m_groups;
    std::vector<std::int32_t> m_slots;  // open addressing over m_groups, -1 empty; size a power of 2
    // This frame's answers by material and mesh, so that most renderers skip the hashing. Cleared
    // every frame: a material's address may be another material's next frame.
    struct Recent {
        const Material* material = nullptr;
        PrimitiveType mesh = PrimitiveType::Cube;
        int group = -1;
    };
    std::array<Recent, 64> m_recent{};
    int m_instances = 0;
    int m_casters = 0;
};

}  // namespace Engine::Internal
