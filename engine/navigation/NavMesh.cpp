/*
 * Bakes triangle geometry into a single-tile Detour mesh with Recast and answers path and position
 * queries on it. Bake runs Recast's stages in a fixed order, each consuming the one before, then
 * builds the Detour tile, lowers its vertices onto the source triangles and creates the query
 * object. Queries first map world positions to polygons with Place or MapTarget; FindPath then
 * searches a corridor of polygons and pulls it straight into corners. A polygon reference of 0
 * means that nothing was found, and a null mesh with a message means that the bake failed.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/navigation/NavMeshImpl.h"

namespace Engine {
namespace {

// Set on walkable polygons in Bake and required by the query filter, so the two uses have to
// agree.
constexpr unsigned short kWalkableFlag = 1;
// Search nodes of the shared query: more than any corridor of NavMeshPath::kMaxPolygons needs.
constexpr int kQueryNodes = 2048;
// Grids beyond this many columns would take more than a few hundred megabytes to voxelise.
constexpr long long kMaxGridColumns = 16LL * 1024 * 1024;

// Atomic, so that bakes running at the same time get different ids. A bake takes its id after its
// last step that can fail.
std::atomic<std::uint32_t> g_nextMeshId{1};

// Recast's heightfields and meshes, freed however the bake ends.
struct RecastScratch {
    // Each pointer stays null until its stage allocates it; Recast's free functions accept null,
    // so an early return at any stage cleans up correctly.
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polyMesh = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~RecastScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polyMesh);
        rcFreePolyMeshDetail(detail);
    }
};

// Detour returns the nearest point of any polygon whose bounds touch the search box, which may
// lie outside the box itself.
bool WithinBox(const Vector3& center, const float* point, const float* extents) {
    return std::abs(point[0] - center.x) <= extents[0] && std::abs(point[1] - center.y) <= extents[1] &&
           std::abs(point[2] - center.z) <= extents[2];
}

NavMeshBakeResult Failure(std::string error) { return {nullptr, "navigation bake: " + std::move(error)}; }

// Nothing inside a solid box is walkable: clear the spans whose floor lies within it.
void MarkSolids(std::span<const NavMeshBuildInput::SolidBox> solids, rcCompactHeightfield& chf) {
    const float cs = chf.cs, ch = chf.ch;
    for (const auto& box : solids) {
        const Quaternion toLocal = glm::inverse(box.Rotation);
        const glm::mat3 axes = glm::mat3_cast(box.Rotation);
        // Half the size of the rotated box's axis-aligned bounds: each local axis adds its
        // absolute world components times its half extent. The cell ranges below come from it and
        // are clamped to the grid, so a box wholly outside gives an empty loop.
        const Vector3 reach = glm::abs(axes[0]) * box.HalfExtents.x + glm::abs(axes[1]) * box.HalfExtents.y +
                              glm::abs(axes[2]) * box.HalfExtents.z;
        const int x0 = std::max(0, static_cast<int>(std::floor((box.Center.x - reach.x - chf.bmin[0]) / cs)));
        const int x1 = std::min(chf.width - 1, static_cast<int>(std::floor((box.Center.x + reach.x - chf.bmin[0]) / cs)));
        const int z0 = std::max(0, static_cast<int>(std::floor((box.Center.z - reach.z - chf.bmin[2]) / cs)));
        const int z1 = std::min(chf.height - 1, static_cast<int>(std::floor((box.Center.z + reach.z - chf.bmin[2]) / cs)));
        // A span's floor is quantised up to a cell height: the floor under the box counts as
        // inside, its top face does not.
        const float below = box.HalfExtents.y + ch, above = box.HalfExtents.y - ch;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const rcCompactCell& cell = chf.cells[x + z * chf.width];
                for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
                    const Vector3 p(chf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs,
                                    chf.bmin[1] + static_cast<float>(chf.spans[i].y) * ch,
                                    chf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs);
                    // Rotating the span's floor point into the box's frame makes the exact test a
                    // plain comparison for each axis; the cell range only narrowed down the
                    // candidates.
                    const Vector3 local = toLocal * (p - box.Center);
                    if (std::abs(local.x) < box.HalfExtents.x && std::abs(local.z) < box.HalfExtents.z &&
                        local.y > -below && local.y < above)
                        chf.areas[i] = RC_NULL_AREA;
                }
            }
    }
}

// Voxels round heights up by as much as a cell height. Move the mesh's corners down onto the
// walkable triangles they stand on, so that agents stand on the floor rather than above it.
class HeightSnapper {
public:
    // Sorts the walkable triangles into a coarse x/z grid, so that Snap tests only those near a
    // vertex. The spans and the bounds come from the caller, and the vertex and index data must
    // outlive this object.
    HeightSnapper(std::span<const float> verts, std::span<const int> tris, const std::vector<unsigned char>& areas,
                  const float* bmin, const float* bmax, float cellHeight)
        : m_verts(verts), m_tris(tris), m_ch(cellHeight), m_x0(bmin[0]), m_z0(bmin[2]) {
        // Cells are at least 1 unit wide and grow with the geometry, which keeps the grid to about
        // 129 cells a side: a width of 640 gives cells of 5 and 640 / 5 + 1 = 129 columns.
        m_cell = std::max({1.0f, (bmax[0] - bmin[0]) / 128.0f, (bmax[2] - bmin[2]) / 128.0f});
        m_w = static_cast<int>((bmax[0] - bmin[0]) / m_cell) + 1;
        m_h = static_cast<int>((bmax[2] - bmin[2]) / m_cell) + 1;
        m_start.assign(static_cast<std::size_t>(m_w * m_h + 1), 0);
        // The first pass counts the triangles of cell c in m_start[c + 1], and the running sum
        // turns counts into offsets: counts 2, 0, 3 give 0, 2, 2, 5. The second pass writes each
        // triangle at its cell's next free place, so cell c owns m_items from m_start[c] up to
        // m_start[c + 1]. A triangle is listed in every cell its bounds touch.
        for (int pass = 0; pass < 2; ++pass) {  // count, then fill
            std::vector<int> next(m_start.begin(), m_start.end() - 1);
            if (pass == 1) m_items.resize(static_cast<std::size_t>(m_start.back()));
            for (int t = 0; t < static_cast<int>(areas.size()); ++t) {
                if (areas[static_cast<std::size_t>(t)] == RC_NULL_AREA) continue;
                int cx0, cz0, cx1, cz1;
                Footprint(t, cx0, cz0, cx1, cz1);
                for (int z = cz0; z <= cz1; ++z)
                    for (int x = cx0; x <= cx1; ++x) {
                        const auto c = static_cast<std::size_t>(x + z * m_w);
                        if (pass == 0)
                            ++m_start[c + 1];
                        else
                            m_items[static_cast<std::size_t>(next[c]++)] = t;
                    }
            }
            if (pass == 0)
                for (std::size_t c = 1; c < m_start.size(); ++c) m_start[c] += m_start[c - 1];
        }
    }

    // Takes the highest walkable surface at most one cell height below the vertex. With cells 0.2
    // high, a vertex at 1.2 over surfaces at 1.05 and 0 moves to 1.05, never to the storey below.
    // If no surface qualifies, the vertex stays where it is; x and z are not changed.
    void Snap(float* v) const {
        const int x = std::clamp(static_cast<int>((v[0] - m_x0) / m_cell), 0, m_w - 1);
        const int z = std::clamp(static_cast<int>((v[2] - m_z0) / m_cell), 0, m_h - 1);
        const auto c = static_cast<std::size_t>(x + z * m_w);
        float best = -std::numeric_limits<float>::infinity();
        for (int i = m_start[c]; i < m_start[c + 1]; ++i) {
            float h;
            if (HeightAt(m_items[static_cast<std::size_t>(i)], v[0], v[2], h) && h <= v[1] + 1e-3f &&
                h >= v[1] - m_ch - 1e-3f)
                best = std::max(best, h);
        }
        if (best > -std::numeric_limits<float>::infinity()) v[1] = best;
    }

private:
    const float* Vertex(int t, int k) const {
        return &m_verts[static_cast<std::size_t>(m_tris[static_cast<std::size_t>(t * 3 + k)]) * 3];
    }
    // The cell range of the triangle's x/z bounds, inclusive at both ends. It uses the same
    // clamping as Snap, so a point on the outer border finds the triangles stored there.
    void Footprint(int t, int& x0, int& z0, int& x1, int& z1) const {
        float lx = Vertex(t, 0)[0], hx = lx, lz = Vertex(t, 0)[2], hz = lz;
        for (int k = 1; k < 3; ++k) {
            lx = std::min(lx, Vertex(t, k)[0]), hx = std::max(hx, Vertex(t, k)[0]);
            lz = std::min(lz, Vertex(t, k)[2]), hz = std::max(hz, Vertex(t, k)[2]);
        }
        x0 = std::clamp(static_cast<int>((lx - m_x0) / m_cell), 0, m_w - 1);
        x1 = std::clamp(static_cast<int>((hx - m_x0) / m_cell), 0, m_w - 1);
        z0 = std::clamp(static_cast<int>((lz - m_z0) / m_cell), 0, m_h - 1);
        z1 = std::clamp(static_cast<int>((hz - m_z0) / m_cell), 0, m_h - 1);
    }
    // Height of triangle t over (x, z), when (x, z) is over it (edges included).
    bool HeightAt(int t, float x, float z, float& h) const {
        const float *a = Vertex(t, 0), *b = Vertex(t, 1), *c = Vertex(t, 2);
        // Twice the signed area of the triangle seen from above. Near zero it is vertical or
        // degenerate, has no single height at a point and would lead to a division by zero.
        const float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
        if (std::abs(d) < 1e-12f) return false;
        // Barycentric weights of corners a and b; c gets the rest. Weights 0.5, 0.25 and 0.25 over
        // heights 0, 2 and 4 give 1.5. The slightly negative limit keeps points on a shared edge
        // from falling between both triangles through rounding.
        const float u = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
        const float w = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
        constexpr float kEdge = -1e-4f;
        if (u < kEdge || w < kEdge || 1.0f - u - w < kEdge) return false;
        h = u * a[1] + w * b[1] + (1.0f - u - w) * c[1];
        return true;
    }

    std::span<const float> m_verts;
    std::span<const int> m_tris;
    float m_ch, m_x0, m_z0, m_cell = 1.0f;
    int m_w = 1, m_h = 1;
    std::vector<int> m_start, m_items;
};

}  // namespace

// ---- NavMeshPath --------------------------------------------------------------------------------

float NavMeshPath::Length() const {
    // Sums the straight pieces between corners; a path with fewer than two corners has length 0.
    float length = 0.0f;
    for (int i = 1; i < m_cornerCount; ++i) length += glm::distance(m_corners[i - 1], m_corners[i]);
    return length;
}

// Resets the counts, end and status; the corner and polygon arrays keep their old contents, so
// they may be read only up to the counts.
void NavMeshPath::ClearCorners() {
    m_polygonCount = 0;
    m_cornerCount = 0;
    m_end = Vector3(0.0f);
    m_status = NavMeshPathStatus::Invalid;
}

// ---- Bake ---------------------------------------------------------------------------------------

NavMeshBakeResult NavMesh::Bake(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings) {
    // Checked before anything else because the cell sizes are divisors below.
    if (std::string error = settings.Validate(); !error.empty()) return Failure(std::move(error));
    if (input.Empty()) return Failure("there is no navigation-static geometry to bake");

    const std::span<const float> verts = input.Vertices();
    const std::span<const int> tris = input.Indices();
    const int vertCount = static_cast<int>(verts.size() / 3);
    const int triCount = input.TriangleCount();

    rcConfig cfg{};
    cfg.cs = settings.CellSize;
    cfg.ch = settings.CellHeight;
    cfg.walkableSlopeAngle = settings.AgentSlope;
    // Sizes in cells are rounded to the cautious side: height and radius up, climb down. With
    // cells of 0.2, a height of 1.9 needs 10 cells, a climb of 0.5 allows 2 and a radius of 0.5
    // keeps 3 away from walls.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.AgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.AgentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.AgentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(settings.MaxEdgeLength / cfg.cs);
    // Recast takes this in cells, not world units.
    cfg.maxSimplificationError = 1.3f;
    // Areas are counted in grid cells: 2 square units at a cell size of 0.25 are 2 / 0.0625 = 32
    // cells.
    cfg.minRegionArea = static_cast<int>(settings.MinRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(20.0f * 20.0f);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), vertCount, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The product is formed in 64 bits, since two large ints could overflow. A square of 1000
    // units at a cell size of 0.2 needs 5000 x 5000 = 25 million columns and is refused; the limit
    // equals 4096 x 4096.
    if (cfg.width < 1 || cfg.height < 1 ||
        static_cast<long long>(cfg.width) * static_cast<long long>(cfg.height) > kMaxGridColumns)
        return Failure("the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                       " cells, too many for CellSize " + std::to_string(cfg.cs));

    rcContext ctx(false);
    RecastScratch s;
    s.solid = rcAllocHeightfield();
    if (!s.solid || !rcCreateHeightfield(&ctx, *s.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Failure("out of memory for the height field");
    // Starts as RC_NULL_AREA (0), and marking changes only triangles within the slope limit.
    // Steeper ones are still rasterised and so act as obstacles. HeightSnapper reads the same
    // array later to ignore them.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), vertCount, tris.data(), triCount, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), vertCount, tris.data(), areas.data(), triCount, *s.solid,
                              cfg.walkableClimb))
        return Failure("rasterising the triangles failed");
    // The order matters: this filter can make spans walkable again, such as low kerbs within the
    // climb height, while the next two only take walkability away at ledges and under low
    // ceilings.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.solid);

    s.compact = rcAllocCompactHeightfield();
    if (!s.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid, *s.compact))
        return Failure("out of memory for the compact height field");
    rcFreeHeightField(s.solid);
    // Cleared because RecastScratch would otherwise free the height field a second time. It is
    // released early since the compact field replaces it and both can be large.
    s.solid = nullptr;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.compact)) return Failure("eroding by AgentRadius failed");
    // Runs after the erosion, so only spans inside a box are lost and no further agent radius is
    // taken off around it. It has to come before the distance field and regions, which are built
    // from the walkable areas.
    MarkSolids(input.Solids(), *s.compact);
    if (!rcBuildDistanceField(&ctx, *s.compact)) return Failure("building the distance field failed");
    // The border size is 0 because the whole mesh is one tile with no neighbours to join.
    if (!rcBuildRegions(&ctx, *s.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Failure("building the regions failed");

    s.contours = rcAllocContourSet();
    if (!s.contours || !rcBuildContours(&ctx, *s.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.contours))
        return Failure("building the contours failed");
    s.polyMesh = rcAllocPolyMesh();
    if (!s.polyMesh || !rcBuildPolyMesh(&ctx, *s.contours, cfg.maxVertsPerPoly, *s.polyMesh))
        return Failure("building the polygons failed");
    s.detail = rcAllocPolyMeshDetail();
    if (!s.detail ||
        !rcBuildPolyMeshDetail(&ctx, *s.polyMesh, *s.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *s.detail))
        return Failure("building the detail mesh failed");

    rcPolyMesh& pm = *s.polyMesh;
    if (pm.npolys == 0) return Failure("the navigation-static geometry has no walkable surface for these settings");
    // Detour's vertex indices are 16 bits wide with 0xffff reserved, so the limit is tested here,
    // where the message can name the setting to change.
    if (pm.nverts >= 0xffff)
        return Failure("the mesh has " + std::to_string(pm.nverts) + " vertices, more than one tile holds; raise CellSize");
    // Detour's filter lets a polygon through only if it has an include flag, so flag 0 keeps it
    // out of searches. Resetting the area to 0 puts all polygons under one traversal cost.
    for (int i = 0; i < pm.npolys; ++i) {
        pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
        pm.areas[i] = 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = s.detail->meshes;
    params.detailVerts = s.detail->verts;
    params.detailVertsCount = s.detail->nverts;
    params.detailTris = s.detail->tris;
    params.detailTriCount = s.detail->ntris;
    // From here on the agent's sizes are world units taken from the settings, not the rounded cell
    // counts Recast used.
    params.walkableHeight = settings.AgentHeight;
    params.walkableRadius = settings.AgentRadius;
    params.walkableClimb = settings.AgentClimb;
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return Failure("creating the Detour tile failed");

    auto impl = std::make_unique<Impl>();
    impl->mesh = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh owns `data` once init succeeds; when it fails, ownership
    // stays here and the data must be freed by hand.
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return Failure("initialising the Detour mesh failed");
    }
    {
        // Snapping edits the tile in place, so it needs the initialised mesh and comes before any
        // query runs. Polygon corners and detail vertices are both moved, because Detour takes
        // surface heights from the two together.
        const HeightSnapper snapper(verts, tris, areas, cfg.bmin, cfg.bmax, cfg.ch);
        // The cast selects getTile's public const overload; the tile's vertex pointers still allow
        // writing. A mesh initialised from one data block holds it as tile 0.
        const dtMeshTile& tile = *static_cast<const dtNavMesh*>(impl->mesh)->getTile(0);
        for (int i = 0; i < tile.header->vertCount; ++i) snapper.Snap(&tile.verts[i * 3]);
        for (int i = 0; i < tile.header->detailVertCount; ++i) snapper.Snap(&tile.detailVerts[i * 3]);
    }
    impl->query = dtAllocNavMeshQuery();
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kQueryNodes)))
        return Failure("initialising the Detour query failed");
    impl->filter.setIncludeFlags(kWalkableFlag);
    impl->filter.setExcludeFlags(0);
    impl->settings = settings;
    impl->boundsMin = Vector3(pm.bmin[0], pm.bmin[1], pm.bmin[2]);
    impl->boundsMax = Vector3(pm.bmax[0], pm.bmax[1], pm.bmax[2]);
    impl->id = g_nextMeshId.fetch_add(1);
    impl->polygonCount = pm.npolys;
    return {std::make_unique<NavMesh>(std::move(impl)), {}};
}

// ---- Queries ------------------------------------------------------------------------------------

NavMesh::Impl::~Impl() {
    // The query refers to the mesh, so it goes first. Both calls accept null, which covers an Impl
    // dropped halfway through Bake.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

dtPolyRef NavMesh::Impl::Place(const Vector3& position, Vector3& onMesh) const {
    const float across = 2.0f * std::max(settings.AgentRadius, settings.CellSize);
    const float extents[3] = {across, settings.AgentHeight, across};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(Ptr(position), extents, &filter, &ref, nearest)) || ref == 0 ||
        !WithinBox(position, nearest, extents))
        return 0;
    onMesh = Vector3(nearest[0], nearest[1], nearest[2]);
    return ref;
}

// Unlike Place, this accepts targets far off the mesh and reports through `onMesh` whether the
// point found counts as the target itself. On a result of 0, `point` and `onMesh` are not written.
dtPolyRef NavMesh::Impl::MapTarget(const Vector3& target, Vector3& point, bool& onMesh) const {
    const float radius = std::max(settings.AgentRadius, settings.CellSize);
    float extents[3] = {2.0f * radius, settings.AgentHeight, 2.0f * radius};
    float nearest[3];
    dtPolyRef ref = 0;
    // Most targets are on or next to the mesh; widen the box only for those that are not.
    for (int attempt = 0; attempt < 8 && ref == 0; ++attempt) {
        if (dtStatusFailed(query->findNearestPoly(Ptr(target), extents, &filter, &ref, nearest)) ||
            !WithinBox(target, nearest, extents))
            ref = 0;
        // Growing fourfold over eight attempts, a first half width of 1 reaches 4, 16 and at last
        // 16384. A nearest point outside the current box counts as a miss, so a wider search gets
        // to judge it properly.
        for (float& e : extents) e *= 4.0f;
    }
    if (ref == 0) return 0;
    point = Vector3(nearest[0], nearest[1], nearest[2]);
    // The mesh keeps a radius from walls, so a target standing against one is just off it.
    const float dx = target.x - point.x, dz = target.z - point.z;
    // Compared squared, with a little slack for rounding. With a radius of 0.5, a target 0.5 from
    // the mesh counts as on it, while one 0.8 away (0.64 against 0.25) makes the path Partial.
    onMesh = dx * dx + dz * dz <= radius * radius * 1.0001f && std::abs(target.y - point.y) <= settings.AgentHeight;
    return ref;
}

int NavMesh::Impl::StraightPath(const Vector3& start, const Vector3& end, const dtPolyRef* polygons,
                                int count, Vector3* corners, unsigned char* flags, int maxCorners) const {
    int cornerCount = 0;
    // Detour writes the corners as consecutive floats from corners[0] on, so Vector3 must stay
    // three packed floats. The result is at most maxCorners; a failed call gives 0.
    const dtStatus status = query->findStraightPath(Ptr(start), Ptr(end), polygons, count, Ptr(corners[0]),
                                                    flags, nullptr, &cornerCount, maxCorners);
    return dtStatusFailed(status) ? 0 : cornerCount;
}

// The path is cleared first, so every early return leaves it Invalid but already tagged with this
// mesh's id. A startRef of 0 is allowed and ends that way, without `start` being read.
void NavMesh::Impl::FindPath(dtPolyRef startRef, const Vector3& start, const Vector3& target, NavMeshPath& path) const {
    using A = NavMeshAccess;
    path.ClearCorners();
    A::MeshId(path) = id;
    Vector3 endPoint;
    bool onMesh = false;
    const dtPolyRef endRef = startRef ? MapTarget(target, endPoint, onMesh) : 0;
    if (endRef == 0) return;
    dtPolyRef* polys = A::Polygons(path);
    int& count = A::PolygonCount(path);
    const dtStatus status = query->findPath(startRef, endRef, Ptr(start), Ptr(endPoint), &filter, polys, &count,
                                            NavMeshPath::kMaxPolygons);
    if (dtStatusFailed(status) || count == 0) {
        count = 0;
        return;
    }
    // The search stops short when the target's polygon cannot be reached or the corridor is full.
    const bool reached = polys[count - 1] == endRef;
    // Ends the path at the point of the last polygon reached that is closest to the real target,
    // not to its mapped point.
    if (!reached) query->closestPointOnPoly(polys[count - 1], Ptr(target), Ptr(endPoint), nullptr);
    A::End(path) = endPoint;
    // Complete needs both: the corridor reaches the target's polygon, and the target itself was on
    // the mesh or within a radius of it.
    A::Status(path) = reached && onMesh ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
    unsigned char flags[NavMeshPath::kMaxCorners];
    A::CornerCount(path) = StraightPath(start, endPoint, polys, count, A::Corners(path), flags, NavMeshPath::kMaxCorners);
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
NavMesh::~NavMesh() = default;

const NavMeshBuildSettings& NavMesh::Settings() const { return m_impl->settings; }
int NavMesh::PolygonCount() const { return m_impl->polygonCount; }
Vector3 NavMesh::BoundsMin() const { return m_impl->boundsMin; }
Vector3 NavMesh::BoundsMax() const { return m_impl->boundsMax; }
std::uint32_t NavMesh::Id() const { return m_impl->id; }

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) const {
    Vector3 start;
    const dtPolyRef startRef = m_impl->Place(from, start);
    m_impl->FindPath(startRef, start, to, path);
    // A Partial path also counts as success; callers that must arrive have to check the status.
    return path.Status() != NavMeshPathStatus::Invalid;
}

bool NavMesh::SamplePosition(const Vector3& position, Vector3& onMesh) const {
    return m_impl->Place(position, onMesh) != 0;
}

// Appends three points for each detail triangle and does not clear `out`.
void NavMesh::GetTriangles(std::vector<Vector3>& out) const {
    const dtNavMesh& nav = *m_impl->mesh;
    for (int t = 0; t < nav.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        // Unused tile slots have no header.
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            // Off-mesh connections are links between two points and have no surface to draw.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& pd = tile->detailMeshes[i];
            for (int j = 0; j < pd.triCount; ++j) {
                // Detail triangles take four bytes each: three vertex indices and a byte of edge
                // flags, which is skipped.
                const unsigned char* tri = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Indices below vertCount name the polygon's own corners, the rest its extra
                    // detail vertices. In a polygon of 4 corners, index 3 is its last corner and
                    // index 5 is detail vertex vertBase + 1.
                    const float* v = tri[k] < poly.vertCount
                                         ? &tile->verts[poly.verts[tri[k]] * 3]
                                         : &tile->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
                    out.emplace_back(v[0], v[1], v[2]);
                }
            }
        }
    }
}

}  // namespace Engine
