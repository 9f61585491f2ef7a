#pragma once
/// A baked navigation mesh and the paths found on it.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/navigation/NavMeshBuild.h"

namespace Engine {

enum class NavMeshPathStatus : int {
    /// Ends at the target (the point of the mesh under or next to it).
    Complete = 0,
    /// Ends at the reachable point nearest to the target: the target is off the mesh, on a part
    /// of it that cannot be reached, or too far for one path.
    Partial = 1,
    /// No path: no mesh, or the start is not on it.
    Invalid = 2,
};

/// A path over one navigation mesh: the polygons it crosses and its corners. A plain value with
/// fixed storage (no heap), cheap enough to keep a previous one around.
class NavMeshPath {
public:
    /// Longest corridor a path holds; a longer way is cut there and the path is partial.
    static constexpr int kMaxPolygons = 256;
    /// Corners kept for reading; a path with more lists its first ones (agents still follow it all).
    static constexpr int kMaxCorners = 64;

    NavMeshPathStatus Status() const { return m_status; }
    /// Start, every turn, end; empty when invalid.
    std::span<const Vector3> Corners() const { return {m_corners.data(), static_cast<std::size_t>(m_cornerCount)}; }
    /// Where the path ends (the last corner, also when the corner list is cut).
    const Vector3& End() const { return m_end; }
    /// Metres along the corners.
    float Length() const;
    /// Makes it an invalid, empty path.
    void ClearCorners();

private:
    friend struct NavMeshAccess;

    std::array<std::uint32_t, kMaxPolygons> m_polygons{};
    std::array<Vector3, kMaxCorners> m_corners{};
    int m_polygonCount = 0;
    int m_cornerCount = 0;
    Vector3 m_end{0.0f};
    std::uint32_t m_meshId = 0;  // paths of another (older) mesh are refused
    NavMeshPathStatus m_status = NavMeshPathStatus::Invalid;
};

class NavMesh;

/// A bake's outcome: the mesh, or the reason there is none.
struct NavMeshBakeResult {
    std::unique_ptr<NavMesh> Mesh;
    /// Empty on success; otherwise names the bad setting or what the geometry lacks.
    std::string Error;
    explicit operator bool() const { return Mesh != nullptr; }
};

/// A baked mesh (one tile) with its own query state. Main thread only: queries share buffers.
class NavMesh {
public:
    struct Impl;

    /// Bakes `input` with `settings`. Takes tens of milliseconds on a level: do it at load.
    static NavMeshBakeResult Bake(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);

    explicit NavMesh(std::unique_ptr<Impl> impl);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavMeshBuildSettings& Settings() const;
    int PolygonCount() const;
    Vector3 BoundsMin() const;
    Vector3 BoundsMax() const;
    /// Unique among the meshes of the run.
    std::uint32_t Id() const;

    /// The path from `from` (which must be within reach of the mesh, as for an agent's warp) to
    /// `to`. Returns false when the path is invalid.
    bool CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) const;
    /// The mesh point nearest to `position` within an agent's reach (twice its radius across,
    /// its height up and down); false when there is none.
    bool SamplePosition(const Vector3& position, Vector3& onMesh) const;
    /// Appends three corners per triangle of the walkable surface (for debug drawing).
    void GetTriangles(std::vector<Vector3>& out) const;

    Impl& GetImpl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Engine
