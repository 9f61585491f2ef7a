/*
 * Bakes one navigation mesh tile straight through the Recast and Detour libraries. The triangles
 * are voxelised into a heightfield, filtered, eroded by the agent's radius, split into regions,
 * traced into contours and turned into polygons with height detail, which Detour then packs into
 * its own tile format. Each stage reads the result of an earlier one, so the order is fixed. A
 * failing stage ends the bake with null, and smart pointers release the intermediate results.
 */
#include "bench/BareRecast.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Bench {

namespace {
// Recast objects must go back through the library's own free functions, not delete. The overloads
// let one deleter serve each of these types.
struct Freed {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Freed>;
}  // namespace

// The caller owns the returned mesh and releases it with dtFreeNavMesh.
dtNavMesh* BareRecastBake(const Engine::NavMeshBuildInput& input, const Engine::NavMeshBuildSettings& s) {
    const auto verts = input.Vertices();
    const auto tris = input.Indices();
    // Vertices are packed as three floats each, so 300 floats make 100 vertices.
    const int nv = static_cast<int>(verts.size() / 3), nt = input.TriangleCount();
    rcConfig cfg{};
    cfg.cs = s.CellSize;
    cfg.ch = s.CellHeight;
    cfg.walkableSlopeAngle = s.AgentSlope;
    // Sizes become whole cells, rounded to the cautious side: height and radius up, climb down.
    // With cells 0.2 high, a height of 1.7 gives 9 and a climb of 0.5 gives 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.AgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.AgentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.AgentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.MaxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // An area is divided by the area of one cell: 2 square units with cells of 0.3 give 22 cells.
    cfg.minRegionArea = static_cast<int>(s.MinRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Logging and timing are off, so a failure shows only as the null result.
    rcContext ctx(false);

    Owned<rcHeightfield> hf(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return nullptr;
    // Zero marks a triangle as unwalkable; the next call changes only those within the slope
    // limit.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb))
        return nullptr;
    // This filter can make spans walkable, so it runs before the two that take walkability away.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return nullptr;
    // The compact form holds its own data, so the larger heightfield is freed early to lower peak
    // memory.
    hf.reset();
    // Erosion comes first so that regions keep the agent's centre clear of walls; the regions are
    // then grown from the distance field.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return nullptr;
    Owned<rcContourSet> cset(rcAllocContourSet());
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return nullptr;
    Owned<rcPolyMesh> pm(rcAllocPolyMesh());
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pm)) return nullptr;
    Owned<rcPolyMeshDetail> dm(rcAllocPolyMeshDetail());
    if (!rcBuildPolyMeshDetail(&ctx, *pm, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dm)) return nullptr;
    // Recast leaves the flags at zero, and Detour's default query filter skips polygons without a
    // flag.
    for (int i = 0; i < pm->npolys; ++i) pm->flags[i] = 1;

    // The pointers are borrowed from pm and dm, which must live until the tile data is built.
    dtNavMeshCreateParams params{};
    params.verts = pm->verts;
    params.vertCount = pm->nverts;
    params.polys = pm->polys;
    params.polyAreas = pm->areas;
    params.polyFlags = pm->flags;
    params.polyCount = pm->npolys;
    params.nvp = pm->nvp;
    params.detailMeshes = dm->meshes;
    params.detailVerts = dm->verts;
    params.detailVertsCount = dm->nverts;
    params.detailTris = dm->tris;
    params.detailTriCount = dm->ntris;
    // These three are in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.AgentHeight;
    params.walkableRadius = s.AgentRadius;
    params.walkableClimb = s.AgentClimb;
    rcVcopy(params.bmin, pm->bmin);
    rcVcopy(params.bmax, pm->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return nullptr;
    dtNavMesh* nav = dtAllocNavMesh();
    // With this flag the mesh owns the data once init succeeds; after a failure both are still
    // freed here.
    if (dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(nav);
        return nullptr;
    }
    return nav;
}

}  // namespace Bench
