#pragma once
/// What a navigation mesh is baked from: plain geometry and a settings record.
///
/// The input is triangles in world space (metres). Boxes are also remembered as solid volumes, so
/// that the floor they stand on is not baked inside them (see the note at the end of the file).

#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class FieldVisitor;

/// Bake parameters, read from scene content. Lengths in metres, angles in degrees.
struct NavMeshBuildSettings {
    /// How far the mesh keeps from walls and edges, [0, ∞).
    float AgentRadius = 0.5f;
    /// Clearance an agent needs above the floor, (0, ∞).
    float AgentHeight = 2.0f;
    /// Highest step an agent walks up, [0, AgentHeight).
    float AgentClimb = 0.4f;
    /// Steepest walkable slope, [0, 90).
    float AgentSlope = 45.0f;
    /// Horizontal voxel side, (0, ∞). A third of the agent radius keeps edges within a few cm.
    float CellSize = 0.5f / 3.0f;
    /// Vertical voxel side, (0, ∞).
    float CellHeight = 0.1f;
    /// Walkable islands smaller than this are dropped, m², [0, ∞).
    float MinRegionArea = 2.0f;
    /// Longest polygon edge along a border, (0, ∞).
    float MaxEdgeLength = 12.0f;

    /// Empty when every value is in its range; otherwise names the first one that is not.
    std::string Validate() const;
    void Reflect(FieldVisitor& v);
};

/// Triangles to bake, in world space. A triangle is walkable from the side its normal
/// `cross(b - a, c - a)` points to, when that side faces up within `AgentSlope`.
class NavMeshBuildInput {
public:
    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
    /// Triangles of a mesh: three indices into `vertices` per triangle.
    /// An index outside `vertices` is an invalid-argument error.
    void AddTriangles(std::span<const Vector3> vertices, std::span<const int> indices);
    /// A solid box: its faces, and its volume, inside which nothing is walkable.
    void AddBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation = Math::Identity());
    /// A one-sided rectangle of `size.x` by `size.y` metres in the rotation's XZ plane, walkable
    /// on its +Y side.
    void AddPlane(const Vector3& center, const Vector2& size, const Quaternion& rotation = Math::Identity());
    void Clear();

    int TriangleCount() const { return static_cast<int>(m_indices.size() / 3); }
    bool Empty() const { return m_indices.empty(); }
    /// x, y, z per vertex.
    std::span<const float> Vertices() const { return m_vertices; }
    /// Three vertex indices per triangle.
    std::span<const int> Indices() const { return m_indices; }

    /// An oriented box whose inside is never walkable.
    struct SolidBox {
        Vector3 Center;
        Vector3 HalfExtents;
        Quaternion Rotation;
    };
    std::span<const SolidBox> Solids() const { return m_solids; }

private:
    int AddVertex(const Vector3& v);
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& outward);

    std::vector<float> m_vertices;
    std::vector<int> m_indices;
    std::vector<SolidBox> m_solids;
};

}  // namespace Engine

// Why solid boxes: the voxel bake sees surfaces, not volumes. A box standing on a floor leaves the
// floor inside it with the box's height of clearance, and a large box would get a walkable island
// inside it, which nearest-point look-ups and warps could then land on.
