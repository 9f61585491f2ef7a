// Navigation costs on a 100 m x 100 m floor with 96 pillars, each beside the bare Recast / Detour
// calls that do the same work on the same mesh, with the heap allocations of a steady frame.

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/BareRecast.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshImpl.h"
#include "engine/navigation/Navigation.h"

namespace {

using namespace Engine;

constexpr int kAgents = 256;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRepathFrames = 30;  // every agent re-paths every 0.5 s, a 30th of them per frame

NavMeshBuildInput PillarField() {
    NavMeshBuildInput input;
    input.AddPlane({0, 0, 0}, {100, 100});
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 12; ++column)
            input.AddBox({-45.8f + static_cast<float>(column) * 8.33f, 1.5f, -43.75f + static_cast<float>(row) * 12.5f},
                         {1, 1.5f, 1});
    return input;
}

// Input, settings, baked mesh and sample points shared by the benchmarks. The member initialisers
// of input and settings run before the constructor body, which bakes from them.
struct Field {
    NavMeshBuildInput input = PillarField();
    NavMeshBuildSettings settings;
    std::unique_ptr<NavMesh> mesh;
    std::vector<Vector3> points;  // on the mesh, spread over the field

    Field() {
        mesh = NavMesh::Bake(input, settings).Mesh;
        // The fixed seed gives the same points on every run of a build, so the figures of two runs
        // compare the same paths.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-49.0f, 49.0f);
        // A draw that SamplePosition turns down is drawn again, so the vector ends with exactly
        // 4096 points. The agent benchmarks index it without a modulo up to 2 * kAgents - 1 = 511
        // and rely on that size.
        while (points.size() < 4096) {
            Vector3 onMesh;
            if (mesh->SamplePosition({across(random), 0, across(random)}, onMesh)) points.push_back(onMesh);
        }
    }
};

// The field is built on the first call and kept until exit. Each benchmark calls this before its
// loop, so the bake and the sampling stay out of the timing; the reference is const because all of
// them share the one field.
const Field& TheField() {
    static const Field field;
    return field;
}

// Call it after the loop: with a range-for over the state, iterations() is only settled once the
// loop has ended.
double PerIteration(std::uint64_t allocations, std::int64_t iterations) {
    return static_cast<double>(allocations) / static_cast<double>(iterations);
}

// ---- Bake ---------------------------------------------------------------------------------------

void BM_Bake(benchmark::State& state) {
    const Field& field = TheField();
    // The temporary result is destroyed at the end of the statement, so freeing the baked mesh is
    // part of the time, as it is in the bare twin.
    for (auto _ : state) benchmark::DoNotOptimize(NavMesh::Bake(field.input, field.settings));
    state.counters["polygons"] = field.mesh->PolygonCount();
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

// The plain Recast pipeline with the same configuration, up to the Detour tile.
void BM_BakeBareRecast(benchmark::State& state) {
    const Field& field = TheField();
    for (auto _ : state) {
        dtNavMesh* nav = Bench::BareRecastBake(field.input, field.settings);
        benchmark::DoNotOptimize(nav);
        // The raw Detour mesh has no owner, so it is freed here in every iteration; otherwise
        // memory would grow with the iteration count.
        dtFreeNavMesh(nav);
    }
}
BENCHMARK(BM_BakeBareRecast)->Unit(benchmark::kMillisecond);

// ---- One path query -----------------------------------------------------------------------------

void BM_PathQuery(benchmark::State& state) {
    const Field& field = TheField();
    // Every query reuses this one path object, so constructing and destroying a path is not part
    // of the figure.
    NavMeshPath path;
    std::size_t i = 0;
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) {
        const Vector3& from = field.points[i % field.points.size()];
        const Vector3& to = field.points[(i + 1) % field.points.size()];
        // Queries take separate pairs: points 0 to 1, then 2 to 3, and so on. With 4096 points the
        // pairs repeat after 2048 queries.
        i += 2;
        benchmark::DoNotOptimize(field.mesh->CalculatePath(from, to, path));
    }
    state.counters["allocs_per_query"] = PerIteration(Bench::AllocationCount() - before, state.iterations());
}
BENCHMARK(BM_PathQuery)->Unit(benchmark::kMicrosecond);

// Two nearest-polygon look-ups, the polygon path and the straight path: what a path query is.
void BM_PathQueryBareDetour(benchmark::State& state) {
    const Field& field = TheField();
    const NavMesh::Impl& impl = field.mesh->GetImpl();
    const float across = 2.0f * field.settings.AgentRadius;
    // Detour takes these as half extents: the search box reaches this far to each side of the
    // point.
    const float extents[3] = {across, field.settings.AgentHeight, across};
    dtPolyRef polys[NavMeshPath::kMaxPolygons];
    float corners[NavMeshPath::kMaxCorners * 3];
    unsigned char flags[NavMeshPath::kMaxCorners];
    std::size_t i = 0;
    for (auto _ : state) {
        const Vector3& from = field.points[i % field.points.size()];
        const Vector3& to = field.points[(i + 1) % field.points.size()];
        i += 2;
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        // Each look-up yields a polygon and the nearest point on it. The path calls below need
        // both, since findPath expects positions that belong to the polygons it is given.
        impl.query->findNearestPoly(Ptr(from), extents, &impl.filter, &startRef, start);
        impl.query->findNearestPoly(Ptr(to), extents, &impl.filter, &endRef, end);
        int count = 0, cornerCount = 0;
        // The count returned here bounds the polygon corridor that findStraightPath pulls tight
        // into corners. When the end cannot be reached, Detour returns the path to the polygon
        // nearest to it.
        impl.query->findPath(startRef, endRef, start, end, &impl.filter, polys, &count, NavMeshPath::kMaxPolygons);
        impl.query->findStraightPath(start, end, polys, count, corners, flags, nullptr, &cornerCount,
                                     NavMeshPath::kMaxCorners);
        benchmark::DoNotOptimize(cornerCount);
    }
}
BENCHMARK(BM_PathQueryBareDetour)->Unit(benchmark::kMicrosecond);

// ---- 256 agents re-pathing every 0.5 s while they move -------------------------------------------

// Hands every agent a new random target once per 0.5 s, a 30th of the agents each frame.
struct Director final : Behaviour {
    // These are borrowed pointers, filled in by the benchmark after it adds each agent. The target
    // list is borrowed too: it must be set and not empty before the first Update, which takes next
    // modulo its size.
    std::vector<NavMeshAgent*> agents;
    const std::vector<Vector3>* targets = nullptr;
    std::size_t next = 0;
    int frame = 0;
    void Update() override {
        // The stride spreads the agents over 30 frames: frame 0 serves agents 0, 30, ... 240,
        // frame 1 serves 1, 31, ... 241. As 256 is not a multiple of 30, frames 0 to 15 of a round
        // serve nine agents and frames 16 to 29 serve eight: 16 * 9 + 14 * 8 = 256.
        for (std::size_t i = static_cast<std::size_t>(frame % kRepathFrames); i < agents.size(); i += kRepathFrames)
            agents[i]->SetDestination((*targets)[next++ % targets->size()]);
        ++frame;
    }
};

void BM_256AgentsFrame(benchmark::State& state) {
    const Field& field = TheField();
    World world;
    // The world is handed ownership of its mesh, so this benchmark bakes its own and leaves the
    // shared field's mesh in place.
    NavMeshBakeResult baked = NavMesh::Bake(field.input, field.settings);
    world.Module<Navigation>().SetNavMesh(std::move(baked.Mesh));
    auto& director = world.CreateObject("director").AddComponent<Director>();
    director.targets = &field.points;
    // The first round reuses the points given as initial destinations below, but in another order:
    // agent 30, second in frame 0, gets points[257] where it was first given points[286].
    director.next = kAgents;
    for (int i = 0; i < kAgents; ++i) {
        GameObject& go = world.CreateObject("agent");
        go.GetTransform().SetPosition(field.points[static_cast<std::size_t>(i)]);
        auto& agent = go.AddComponent<NavMeshAgent>();
        agent.SetDestination(field.points[static_cast<std::size_t>(kAgents + i)]);
        director.agents.push_back(&agent);
    }
    // Two full rounds, 60 frames or one second, let every agent re-path twice before allocations
    // are counted, which keeps the start-up cost out of the steady figure.
    for (int i = 0; i < 2 * kRepathFrames; ++i) world.Step(kFrame);
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) world.Step(kFrame);
    state.counters["allocs_per_frame"] = PerIteration(Bench::AllocationCount() - before, state.iterations());
    int moving = 0;
    // A snapshot after the last frame, each comparison adding 0 or 1. It shows whether the timed
    // frames had agents under way; a low number would mean the benchmark measured idle ones.
    for (const NavMeshAgent* agent : director.agents) moving += glm::length(agent->Velocity()) > 0.0f;
    state.counters["moving"] = moving;
}
BENCHMARK(BM_256AgentsFrame)->Unit(benchmark::kMillisecond);

// The same 256 agents, with separation, all converging on one point of the field (each re-paths
// to it every 0.5 s): the crowd packs round it and every agent is pushed every frame.
void BM_256AgentsConvergingWithSeparation(benchmark::State& state) {
    const Field& field = TheField();
    World world;
    NavMeshBakeResult baked = NavMesh::Bake(field.input, field.settings);
    world.Module<Navigation>().SetNavMesh(std::move(baked.Mesh));
    // With a single entry, next modulo 1 is 0, so the same Director sends every agent to this
    // point on each re-path. It keeps only a pointer, so the vector must live through the last
    // Step.
    const std::vector<Vector3> meeting(1, field.points[0]);
    auto& director = world.CreateObject("director").AddComponent<Director>();
    director.targets = &meeting;
    for (int i = 0; i < kAgents; ++i) {
        GameObject& go = world.CreateObject("agent");
        // The offset of one skips points[0], the meeting point, so no agent is placed on its own
        // target.
        go.GetTransform().SetPosition(field.points[static_cast<std::size_t>(i + 1)]);
        auto& agent = go.AddComponent<NavMeshAgent>();
        agent.SetRadius(0.4f);
        agent.SetSeparation(true);
        agent.SetDestination(meeting[0]);
        director.agents.push_back(&agent);
    }
    for (int i = 0; i < 20 * kRepathFrames; ++i) world.Step(kFrame);  // 10 s: packed round the point
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) world.Step(kFrame);
    state.counters["allocs_per_frame"] = PerIteration(Bench::AllocationCount() - before, state.iterations());
}
BENCHMARK(BM_256AgentsConvergingWithSeparation)->Unit(benchmark::kMillisecond);

// What the agents do, on Detour's own corridor: a path query per re-path, and per agent and frame
// the next corners and a move along the surface.
void BM_256AgentsBareCorridor(benchmark::State& state) {
    const Field& field = TheField();
    const NavMesh::Impl& impl = field.mesh->GetImpl();
    dtNavMeshQuery* query = impl.query;
    const float across = 2.0f * field.settings.AgentRadius;
    const float extents[3] = {across, field.settings.AgentHeight, across};
    // All corridors are created up front, because each owns a raw path buffer once init has run
    // and should not be copied by a growing vector.
    std::vector<dtPathCorridor> corridors(kAgents);
    dtPolyRef polys[NavMeshPath::kMaxPolygons];
    // Starts from the corridor's own polygon and position, so only the target needs a look-up.
    // setCorridor copies the polygons, which lets all agents share one scratch array.
    auto repath = [&](dtPathCorridor& corridor, const Vector3& target) {
        dtPolyRef endRef = 0;
        float end[3];
        query->findNearestPoly(Ptr(target), extents, &impl.filter, &endRef, end);
        int count = 0;
        query->findPath(corridor.getFirstPoly(), endRef, corridor.getPos(), end, &impl.filter, polys, &count,
                        NavMeshPath::kMaxPolygons);
        corridor.setCorridor(end, polys, count);
    };
    for (int i = 0; i < kAgents; ++i) {
        dtPathCorridor& c = corridors[static_cast<std::size_t>(i)];
        // The order matters: init allocates the buffer, reset puts the corridor on its start
        // polygon, and only then can repath read a first polygon and position from it.
        c.init(NavMeshPath::kMaxPolygons);
        dtPolyRef ref = 0;
        float pos[3];
        query->findNearestPoly(Ptr(field.points[static_cast<std::size_t>(i)]), extents, &impl.filter, &ref, pos);
        c.reset(ref, pos);
        repath(c, field.points[static_cast<std::size_t>(kAgents + i)]);
    }
    // Points 0 to 255 were starts and 256 to 511 first targets, so the re-paths begin at 512.
    std::size_t next = 2 * kAgents;
    int frame = 0;
    for (auto _ : state) {
        for (std::size_t i = static_cast<std::size_t>(frame % kRepathFrames); i < corridors.size(); i += kRepathFrames)
            repath(corridors[i], field.points[next++ % field.points.size()]);
        ++frame;
        for (dtPathCorridor& c : corridors) {
            float corners[4 * 3];
            unsigned char flags[4];
            dtPolyRef refs[4];
            const int n = c.findCorners(corners, flags, refs, 4, query, &impl.filter);
            // No corners means the agent has nothing left to steer towards, so it waits for its
            // next re-path.
            if (n == 0) continue;
            const float* pos = c.getPos();
            float d[3] = {corners[0] - pos[0], 0.0f, corners[2] - pos[2]};
            const float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
            // Guards the division below against an agent that already stands on the corner.
            if (length < 1e-4f) continue;
            // The fraction of the way to the corner covered in one frame at 3.5 m/s, about 0.058
            // m. With a corner 2 m away it is about 0.029; with one 0.03 m away the min makes it
            // 1, so the agent stops at the corner and does not overshoot.
            const float step = std::min(length, 3.5f * kFrame) / length;
            const float goal[3] = {pos[0] + d[0] * step, pos[1], pos[2] + d[2] * step};
            // The goal keeps the old height and may lie off the surface; movePosition holds it to
            // the mesh and updates the corridor's start to match.
            c.movePosition(goal, query, &impl.filter);
        }
    }
}
BENCHMARK(BM_256AgentsBareCorridor)->Unit(benchmark::kMillisecond);

// Detour's crowd with its usual steering (obstacle avoidance, separation, path optimisation).
void BM_256AgentsBareDetourCrowd(benchmark::State& state) {
    const Field& field = TheField();
    const NavMesh::Impl& impl = field.mesh->GetImpl();
    dtCrowd* crowd = dtAllocCrowd();
    // The crowd is sized for exactly kAgents and only borrows the field's mesh, which outlives it.
    crowd->init(kAgents, field.settings.AgentRadius, impl.mesh);
    // The braces zero every member not set below, including the query filter type, which therefore
    // matches the getFilter(0) used for the targets.
    dtCrowdAgentParams params{};
    params.radius = field.settings.AgentRadius;
    params.height = field.settings.AgentHeight;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 3.5f;
    params.collisionQueryRange = params.radius * 12.0f;
    params.pathOptimizationRange = params.radius * 30.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 3;
    params.separationWeight = 2.0f;
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    const float* extents = crowd->getQueryHalfExtents();
    // requestMoveTarget only records the request. The path search happens inside later update
    // calls, so its cost falls in the stepped frames.
    auto request = [&](int agent, const Vector3& target) {
        dtPolyRef ref = 0;
        float point[3];
        query->findNearestPoly(Ptr(target), extents, crowd->getFilter(0), &ref, point);
        crowd->requestMoveTarget(agent, ref, point);
    };
    for (int i = 0; i < kAgents; ++i) {
        // In a new crowd the indices come back as 0 to 255 in order. The step below relies on that
        // when it passes its loop counter as the agent index.
        const int agent = crowd->addAgent(Ptr(field.points[static_cast<std::size_t>(i)]), &params);
        request(agent, field.points[static_cast<std::size_t>(kAgents + i)]);
    }
    std::size_t next = 2 * kAgents;
    int frame = 0;
    auto step = [&] {
        for (int i = frame % kRepathFrames; i < kAgents; i += kRepathFrames) request(i, field.points[next++ % field.points.size()]);
        ++frame;
        crowd->update(kFrame, nullptr);
    };
    // The same one-second warm-up as in the engine's benchmark, so that both count allocations
    // from a comparable state.
    for (int i = 0; i < 2 * kRepathFrames; ++i) step();
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) step();
    state.counters["allocs_per_frame"] = PerIteration(Bench::AllocationCount() - before, state.iterations());
    // The crowd comes from dtAllocCrowd and has no owner, so it must be released by its Detour
    // counterpart after the last step.
    dtFreeCrowd(crowd);
}
BENCHMARK(BM_256AgentsBareDetourCrowd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
