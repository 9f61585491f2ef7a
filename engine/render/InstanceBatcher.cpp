/*
 * Sorts the renderers that matter to a frame into instance lists by look, culling against the
 * camera and shadow volumes on the way. Build empties the lists, then sends each mesh renderer
 * that passes a test through a small cache and, on a miss, through GroupOf, which looks the key up
 * in a hash table of indices and adds a group when it finds none. Group indices stay fixed once
 * given, since groups are appended and not removed.
 */
#include "engine/render/InstanceBatcher.h"

#include <bit>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/visual/Camera.h"

namespace Engine::Internal {
namespace {

std::uint32_t Hash(const GroupKey& key) {
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(key.mesh);
    for (float f : {key.gridStrength, key.gridScale, key.gridColor.r, key.gridColor.g, key.gridColor.b}) {
        h ^= std::bit_cast<std::uint32_t>(f);
        h *= 16777619u;
        h ^= h >> 15;
    }
    return h;
}

GroupKey KeyOf(PrimitiveType mesh, const Material& material) {
    return {mesh, material.GridStrength, material.GridScale, material.GridColor};
}

}  // namespace

InstanceBatcher::InstanceBatcher() {
    m_groups.reserve(64);
    m_slots.assign(128, -1);
}

// Groups keep their indices; just the slots are laid out again, since a key's slot depends on the
// table size.
void InstanceBatcher::Grow() {
    m_slots.assign(m_slots.size() * 2, -1);
    const std::uint32_t mask = static_cast<std::uint32_t>(m_slots.size()) - 1;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        std::uint32_t at = Hash(m_groups[i].key) & mask;
        while (m_slots[at] >= 0) at = (at + 1) & mask;
        m_slots[at] = static_cast<std::int32_t>(i);
    }
}

int InstanceBatcher::GroupOf(const GroupKey& key) {
    const std::uint32_t mask = static_cast<std::uint32_t>(m_slots.size()) - 1;
    std::uint32_t at = Hash(key) & mask;
    for (; m_slots[at] >= 0; at = (at + 1) & mask)
        if (m_groups[static_cast<std::size_t>(m_slots[at])].key == key) return m_slots[at];
    // A look not seen before: the only place a frame may allocate.
    const auto index = static_cast<std::int32_t>(m_groups.size());
    InstanceGroup& group = m_groups.emplace_back();
    group.key = key;
    group.instances.reserve(256);
    m_slots[at] = index;
    // Keeps the table at most half full, so probing meets an empty slot: the 65th group makes 130
    // > 128 and doubles it to 256.
    if (m_groups.size() * 2 > m_slots.size()) Grow();
    return index;
}

void InstanceBatcher::Build(const std::vector<Renderer*>& renderers, const std::array<Plane, 6>& view,
                            const std::array<Plane, 6>* shadowVolume) {
    for (InstanceGroup& group : m_groups) {
        group.instances.clear();
        group.casters.clear();
    }
    m_instances = 0;
    m_casters = 0;
    m_recent.fill({});
    for (const Renderer* renderer : renderers) {
        const MeshRenderer* mesh = renderer->AsMeshRenderer();
        if (!mesh) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorld();
        const Bounds bounds = TransformBounds(mesh->LocalBounds(), model);
        const bool seen = Camera::TestPlanesAABB(view, bounds);
        // A renderer outside the view can still throw a shadow into it, so the two tests are
        // independent.
        const bool casts = shadowVolume && renderer->castShadows && Camera::TestPlanesAABB(*shadowVolume, bounds);
        if (!seen && !casts) continue;
        const Material* material = renderer->SharedMaterial().get();
        Recent& recent = m_recent[(std::bit_cast<std::uintptr_t>(material) / alignof(Material) +
                                   static_cast<std::uintptr_t>(mesh->Mesh)) %
                                  m_recent.size()];
        // Two pairs that share an entry evict each other, which costs another lookup but gives the
        // same group.
        if (recent.material != material || recent.mesh != mesh->Mesh)
            recent = {material, mesh->Mesh, GroupOf(KeyOf(mesh->Mesh, *material))};
        // Taken after GroupOf, which may move the groups in memory when it adds one.
        InstanceGroup& group = m_groups[static_cast<std::size_t>(recent.group)];
        const InstanceData data{model, renderer->BaseColor()};
        if (seen) {
            group.instances.push_back(data);
            ++m_instances;
        }
        if (casts) {
            group.casters.push_back(data);
            ++m_casters;
        }
    }
}

}  // namespace Engine::Internal
