#include "engine/render/InstanceBatcher.h"

#include <bit>
#include <cmath>
#include <optional>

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

// Four floats as one register (SSE, NEON); GCC and Clang both compile these to vector code.
using Lanes = float __attribute__((vector_size(16)));
using Mask = std::int32_t __attribute__((vector_size(16)));

Lanes Splat(float v) { return Lanes{v, v, v, v}; }
Lanes Abs(Lanes v) { return std::bit_cast<Lanes>(std::bit_cast<Mask>(v) & 0x7fffffff); }

// A view volume laid out by component, with each normal's magnitudes taken once per frame instead
// of once per renderer, and padded to eight planes that pass every box, so that one renderer's
// test is a few vector operations, four planes at a time. Term for term the test of
// Camera::TestPlanesAABB, so that a box on an edge is judged alike.
struct Volume {
    std::array<Lanes, 2> nx{}, ny{}, nz{}, d{}, ax{}, ay{}, az{};

    explicit Volume(const std::array<Plane, 6>& planes) {
        for (std::size_t i = 0; i < planes.size(); ++i) {
            const Vector3& n = planes[i].normal;
            Lanes* lanes[] = {&nx[i / 4], &ny[i / 4], &nz[i / 4], &d[i / 4], &ax[i / 4], &ay[i / 4], &az[i / 4]};
            const float values[] = {n.x, n.y, n.z, planes[i].distance, std::abs(n.x), std::abs(n.y), std::abs(n.z)};
            for (std::size_t k = 0; k < std::size(values); ++k) (*lanes[k])[i % 4] = values[k];
        }
    }
    /// The box by centre and extents, each in the first three lanes.
    bool Touches(Lanes center, Lanes extents) const {
        const Lanes cx = Splat(center[0]), cy = Splat(center[1]), cz = Splat(center[2]);
        const Lanes ex = Splat(extents[0]), ey = Splat(extents[1]), ez = Splat(extents[2]);
        for (std::size_t h = 0; h < 2; ++h) {
            const Lanes reach = ax[h] * ex + ay[h] * ey + az[h] * ez;
            const Mask outside = nx[h] * cx + ny[h] * cy + nz[h] * cz + d[h] + reach < 0.0f;
            // Most boxes a frame rejects are beside or behind the camera: out after the first four.
            if ((outside[0] | outside[1] | outside[2] | outside[3]) != 0) return false;
        }
        return true;
    }
};

Lanes Column(const glm::vec4& v) { return Lanes{v.x, v.y, v.z, v.w}; }

}  // namespace

InstanceBatcher::InstanceBatcher() {
    m_groups.reserve(64);
    m_slots.assign(128, -1);
}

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
    const Volume inView(view);
    const std::optional<Volume> inShadow = shadowVolume ? std::optional<Volume>(*shadowVolume) : std::nullopt;
    for (const Renderer* renderer : renderers) {
        const MeshRenderer* mesh = renderer->AsMeshRenderer();
        if (!mesh) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorld();
        // TransformBounds by columns: the same sums in the same order, four components at once.
        const Bounds local = mesh->LocalBounds();
        const Lanes c0 = Column(model[0]), c1 = Column(model[1]), c2 = Column(model[2]);
        const Lanes center = c0 * local.center.x + c1 * local.center.y + c2 * local.center.z + Column(model[3]);
        const Lanes extents = Abs(c0) * local.extents.x + Abs(c1) * local.extents.y + Abs(c2) * local.extents.z;
        const bool seen = inView.Touches(center, extents);
        const bool casts = inShadow && renderer->castShadows && inShadow->Touches(center, extents);
        if (!seen && !casts) continue;
        const Material* material = renderer->SharedMaterial().get();
        Recent& recent = m_recent[(std::bit_cast<std::uintptr_t>(material) / alignof(Material) +
                                   static_cast<std::uintptr_t>(mesh->Mesh)) %
                                  m_recent.size()];
        if (recent.material != material || recent.mesh != mesh->Mesh)
            recent = {material, mesh->Mesh, GroupOf(KeyOf(mesh->Mesh, *material))};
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
