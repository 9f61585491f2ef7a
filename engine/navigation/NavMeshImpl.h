#pragma once
/// Internal to engine/navigation (and its benchmarks): the Detour side of a NavMesh. Game code
/// never includes this header.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <type_traits>

#include "engine/navigation/NavMesh.h"

namespace Engine {

static_assert(std::is_same_v<dtPolyRef, std::uint32_t>, "paths store polygon references as 32-bit values");

/// Reads and writes the storage of a path.
struct NavMeshAccess {
    static dtPolyRef* Polygons(NavMeshPath& p) { return p.m_polygons.data(); }
    static const dtPolyRef* Polygons(const NavMeshPath& p) { return p.m_polygons.data(); }
    static int& PolygonCount(NavMeshPath& p) { return p.m_polygonCount; }
    static int PolygonCount(const NavMeshPath& p) { return p.m_polygonCount; }
    static Vector3* Corners(NavMeshPath& p) { return p.m_corners.data(); }
    static int& CornerCount(NavMeshPath& p) { return p.m_cornerCount; }
    static Vector3& End(NavMeshPath& p) { return p.m_end; }
    static std::uint32_t& MeshId(NavMeshPath& p) { return p.m_meshId; }
    static std::uint32_t MeshId(const NavMeshPath& p) { return p.m_meshId; }
    static NavMeshPathStatus& Status(NavMeshPath& p) { return p.m_status; }
};

struct NavMesh::Impl {
    Impl() = default;
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    NavMeshBuildSettings settings;
    Vector3 boundsMin{0.0f};
    Vector3 boundsMax{0.0f};
    std::uint32_t id = 0;
    int polygonCount = 0;

    /// The polygon an agent standing near `position` is on, and the point of it; 0 when none.
    dtPolyRef Place(const Vector3& position, Vector3& onMesh) const;
    /// The polygon a path to `target` should end on, searching ever wider until one is found.
    /// `onMesh` tells whether the point is close enough to the target to count as reaching it.
    dtPolyRef MapTarget(const Vector3& target, Vector3& point, bool& onMesh) const;
    /// Fills `path` from a start already on the mesh (polygon and point) to `target`.
    void FindPath(dtPolyRef startRef, const Vector3& start, const Vector3& target, NavMeshPath& path) const;
    /// The corners from `start` along `polygons` to `end`, at most `maxCorners`; returns the count.
    int StraightPath(const Vector3& start, const Vector3& end, const dtPolyRef* polygons, int count,
                     Vector3* corners, unsigned char* flags, int maxCorners) const;
};

inline const float* Ptr(const Vector3& v) { return &v.x; }
inline float* Ptr(Vector3& v) { return &v.x; }

}  // namespace Engine
