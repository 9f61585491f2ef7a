/*
 * Checks bake settings and collects the geometry for a bake as one flat triangle list. Boxes and
 * planes are reduced to quads, quads to triangles, and each triangle to vertices and indices, with
 * the winding chosen on the way because it decides which side can be walked on. Boxes are also
 * recorded as solids, next to their faces. The vertex, index and solid lists only grow until Clear
 * empties them together.
 */
#include "engine/navigation/NavMeshBuild.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Engine {
namespace {

std::string OutOfRange(const char* field, float value, const char* range) {
    std::ostringstream text;
    text << "NavMeshBuildSettings." << field << " must be " << range << ", got " << value;
    return text.str();
}

}  // namespace

std::string NavMeshBuildSettings::Validate() const {
    // Written as !(in range) so that NaN is refused too.
    if (!(AgentRadius >= 0.0f)) return OutOfRange("AgentRadius", AgentRadius, "0 or more");
    if (!(AgentHeight > 0.0f)) return OutOfRange("AgentHeight", AgentHeight, "positive");
    // The upper limit depends on AgentHeight, which has passed its own check by now. With a height
    // of 2, a climb of 2 is refused.
    if (!(AgentClimb >= 0.0f && AgentClimb < AgentHeight))
        return OutOfRange("AgentClimb", AgentClimb, "in [0, AgentHeight)");
    if (!(AgentSlope >= 0.0f && AgentSlope < 90.0f)) return OutOfRange("AgentSlope", AgentSlope, "in [0, 90)");
    if (!(CellSize > 0.0f)) return OutOfRange("CellSize", CellSize, "positive");
    if (!(CellHeight > 0.0f)) return OutOfRange("CellHeight", CellHeight, "positive");
    if (!(MinRegionArea >= 0.0f)) return OutOfRange("MinRegionArea", MinRegionArea, "0 or more");
    if (!(MaxEdgeLength > 0.0f)) return OutOfRange("MaxEdgeLength", MaxEdgeLength, "positive");
    return {};
}

int NavMeshBuildInput::AddVertex(const Vector3& v) {
    // Three floats make one vertex, so with 12 floats stored the new vertex gets index 4. It must
    // be computed before the insert.
    const int index = static_cast<int>(m_vertices.size() / 3);
    m_vertices.insert(m_vertices.end(), {v.x, v.y, v.z});
    return index;
}

// Vertices are not shared between triangles: the three are appended in a row, which is why first +
// 1 and first + 2 are valid.
void NavMeshBuildInput::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    const int first = AddVertex(a);
    AddVertex(b);
    AddVertex(c);
    m_indices.insert(m_indices.end(), {first, first + 1, first + 2});
}

void NavMeshBuildInput::AddTriangles(std::span<const Vector3> vertices, std::span<const int> indices) {
    if (indices.size() % 3 != 0)
        throw std::invalid_argument("AddTriangles: the index count " + std::to_string(indices.size()) +
                                    " is not a multiple of 3");
    // All indices are checked before anything is stored, so a refused call leaves the input as it
    // was.
    for (int index : indices)
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
            throw std::invalid_argument("AddTriangles: index " + std::to_string(index) + " is outside the " +
                                        std::to_string(vertices.size()) + " vertices");
    const int first = static_cast<int>(m_vertices.size() / 3);
    m_vertices.reserve(m_vertices.size() + vertices.size() * 3);
    for (const Vector3& v : vertices) AddVertex(v);
    m_indices.reserve(m_indices.size() + indices.size());
    // The caller's indices count from its own first vertex; with 8 vertices already stored, its
    // index 2 becomes 10.
    for (int index : indices) m_indices.push_back(first + index);
}

// The corners must follow each other round the rim, since the quad is split along a to c. Only the
// first triangle is tested against `outward`; a flat quad lets its answer hold for both.
void NavMeshBuildInput::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                                const Vector3& outward) {
    // Wind so that the normal points outward whatever the rotation (or a mirroring scale) did.
    if (glm::dot(glm::cross(b - a, c - a), outward) >= 0.0f) {
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    } else {
        // Swapping the last two corners of each triangle reverses its normal.
        AddTriangle(a, c, b);
        AddTriangle(a, d, c);
    }
}

void NavMeshBuildInput::AddBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation) {
    // A negative half extent gives the same box as a positive one, both for the faces and for the
    // recorded solid.
    const Vector3 h = glm::abs(halfExtents);
    const Quaternion q = glm::normalize(rotation);
    // Takes signs along the box's own axes: scales them to the half extents, then rotates, then
    // moves to the center.
    auto corner = [&](float sx, float sy, float sz) { return center + q * Vector3(sx * h.x, sy * h.y, sz * h.z); };
    const Vector3 x = q * Math::kRight, y = q * Math::kUp, z = q * Math::kForward;
    AddQuad(corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1), y);          // top
    AddQuad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1), -y);     // bottom
    AddQuad(corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1), x);          // +X
    AddQuad(corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1), -x);     // -X
    AddQuad(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), z);          // +Z
    AddQuad(corner(-1, -1, -1), corner(-1, 1, -1), corner(1, 1, -1), corner(1, -1, -1), -z);     // -Z
    // Stores the same cleaned-up extents and rotation the faces were built from, so volume and
    // surface coincide.
    m_solids.push_back({center, h, q});
}

void NavMeshBuildInput::AddPlane(const Vector3& center, const Vector2& size, const Quaternion& rotation) {
    const Quaternion q = glm::normalize(rotation);
    // Half-edges of the rectangle: a size of 10 by 4 reaches 5 m along local X and 2 m along local
    // Z, with `size.y` measured along Z. No solid is recorded, as a plane has no volume.
    const Vector3 x = q * Vector3(std::abs(size.x) * 0.5f, 0.0f, 0.0f);
    const Vector3 z = q * Vector3(0.0f, 0.0f, std::abs(size.y) * 0.5f);
    AddQuad(center - x - z, center - x + z, center + x + z, center + x - z, q * Math::kUp);
}

// The lists must be emptied together, because the indices refer to positions in the vertex list.
void NavMeshBuildInput::Clear() {
    m_vertices.clear();
    m_indices.clear();
    m_solids.clear();
}

}  // namespace Engine
