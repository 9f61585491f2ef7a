/*
 * Walks navigation agents over a small baked floor, one fixed frame at a time, and checks how far
 * apart they stay when their ways meet. Floor builds the static geometry, bakes it and hands the
 * mesh to the navigation module before a test adds its agents; an agent's index is then the order
 * in which it was added. Run calls back after every step, so a test can keep the worst value of a
 * whole run instead of looking at its end alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/Navigation.h"
#include "engine/navigation/NavigationStatic.h"

using namespace Engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

// Distance on the ground plane; a difference in height does not count.
float Across(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// A 30 m floor with a wall across the middle (x = 0, z in [-8, 8]).
struct Floor {
    World world;
    // Must stay below world: members are initialised in declaration order, and this reference is
    // taken from it.
    Navigation& navigation = world.Module<Navigation>();
    std::vector<NavMeshAgent*> agents;

    Floor() {
        AddStatic(NavigationShape::Plane, {0, 0, 0}, {30, 0, 30});
        AddStatic(NavigationShape::Box, {0, 1.5f, 0}, {1, 3, 16});
        // The bake reads the statics out of the world, so both have to be added by now. The wall
        // box fills x from -0.5 to 0.5.
        NavMeshBakeResult baked = BakeFromWorld(world, NavMeshBuildSettings{});
        // An EXPECT because gtest's ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(baked) << baked.Error;
        navigation.SetNavMesh(std::move(baked.Mesh));
    }

    void AddStatic(NavigationShape shape, Vector3 position, Vector3 size) {
        GameObject& go = world.CreateObject("static");
        go.GetTransform().SetPosition(position);
        auto& s = go.AddComponent<NavigationStatic>();
        s.Shape = shape;
        s.Size = size;
    }

    NavMeshAgent& Add(Vector3 at, bool separation = true) {
        GameObject& go = world.CreateObject("agent");
        go.GetTransform().SetPosition(at);
        auto& agent = go.AddComponent<NavMeshAgent>();
        agent.SetSeparation(separation);
        agents.push_back(&agent);
        return agent;
    }

    template <class F>
    void Run(float seconds, F&& eachFrame) {
        // Rounded, since 15 s divided by the float 1/60 may land just under 900 and truncation
        // would then drop a frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) {
            world.Step(kFrame);
            eachFrame();
        }
    }

    // With fewer than two agents there is no pair and the result is 1e9.
    float ClosestPair() const {
        float closest = 1e9f;
        for (std::size_t i = 0; i < agents.size(); ++i)
            for (std::size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, Across(Position(i), Position(j)));
        return closest;
    }
    Vector3 Position(std::size_t i) const { return agents[i]->GetTransform().Position(); }
};

TEST(AgentSeparation, TwoCrossingAgentsKeepTheirRadiiApartAndStillArriveWhileOthersPassThrough) {
    for (bool separation : {true, false}) {
        SCOPED_TRACE(separation ? "with separation" : "without");
        Floor floor;
        NavMeshAgent& a = floor.Add({-10, 0, 6}, separation);
        // Almost head-on: 5 cm beside the other's line, so undisturbed paths pass well within the
        // 0.1 limit below.
        NavMeshAgent& b = floor.Add({-4, 0, 6.05f}, separation);
        ASSERT_TRUE(a.SetDestination({-4, 0, 6}));
        ASSERT_TRUE(b.SetDestination({-10, 0, 6}));
        float closest = 1e9f;
        floor.Run(15.0f, [&] { closest = std::min(closest, floor.ClosestPair()); });
        if (separation)
            EXPECT_GT(closest, 0.99f);
        else
            EXPECT_LT(closest, 0.1f);
        EXPECT_LT(Across(floor.Position(0), {-4, 0, 6}), 0.05f);
        EXPECT_LT(Across(floor.Position(1), {-10, 0, 6}), 0.05f);
    }
}

// 32 agents from a ring converge on one point.
std::vector<Vector3> Converge(Floor& floor) {
    const Vector3 centre(-7, 0, 6);
    for (int i = 0; i < 32; ++i) {
        // Neighbours on the ring start 2 * 5 * sin(pi / 32) = 0.98 apart, already a little closer
        // than the 1.0 asked for at the end.
        const float angle = 2.0f * kPi * static_cast<float>(i) / 32.0f;
        NavMeshAgent& agent = floor.Add(centre + 5.0f * Vector3(std::cos(angle), 0, std::sin(angle)));
        agent.SetStoppingDistance(0.5f);
        EXPECT_TRUE(agent.SetDestination(centre));
    }
    floor.Run(10.0f, [] {});
    std::vector<Vector3> positions;
    for (std::size_t i = 0; i < floor.agents.size(); ++i) positions.push_back(floor.Position(i));
    return positions;
}

TEST(AgentSeparation, ConvergingCrowdSettlesWithEveryPairApartOnTheMeshAndRepeatably) {
    Floor floor;
    const std::vector<Vector3> first = Converge(floor);
    EXPECT_GT(floor.ClosestPair(), 1.0f - 0.01f);
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(floor.agents[i]->IsOnNavMesh());
        Vector3 onMesh;
        ASSERT_TRUE(floor.navigation.GetNavMesh()->SamplePosition(first[i], onMesh));
        EXPECT_LT(glm::distance(onMesh, first[i]), 0.05f);
        EXPECT_TRUE(floor.agents[i]->HasPath());  // pushes keep the path
    }
    Floor again;
    // Compared exactly, without a tolerance: a second world given the same calls must reach the
    // same floats.
    EXPECT_EQ(Converge(again), first);
}

TEST(AgentSeparation, StoppedAgentStaysAndItsPartnerTakesTheWholePush) {
    Floor floor;
    NavMeshAgent& stopped = floor.Add({-7, 0, 6});
    stopped.SetIsStopped(true);
    NavMeshAgent& walker = floor.Add({-12, 0, 6});
    ASSERT_TRUE(walker.SetDestination({-7, 0, 6}));
    floor.Run(4.0f, [] {});
    EXPECT_EQ(floor.Position(0), Vector3(-7, 0, 6));
    EXPECT_GT(floor.ClosestPair(), 0.99f);
    EXPECT_TRUE(walker.HasPath());
}

TEST(AgentSeparation, PushesAreCappedAtTopSpeedFixedInDirectionFromOnePointAndStopAtWalls) {
    {
        Floor floor;  // from one point: the earlier agent goes +X, each by at most Speed x frame time
        NavMeshAgent& earlier = floor.Add({-7, 0, 6});
        NavMeshAgent& later = floor.Add({-7, 0, 6});
        // Speed 1 allows 1/60 m, about 0.0167, in one frame, far less than the overlap, so the cap
        // decides the result: x = -6.983 and -7.017. That distance over one frame is also the
        // velocity of 1 checked below.
        earlier.SetSpeed(1.0f);
        later.SetSpeed(1.0f);
        floor.world.Step(kFrame);
        EXPECT_NEAR(floor.Position(0).x, -7.0f + kFrame, 1e-4f);
        EXPECT_NEAR(floor.Position(1).x, -7.0f - kFrame, 1e-4f);
        EXPECT_NEAR(earlier.Velocity().x, 1.0f, 1e-2f);  // a push counts as motion
    }
    {
        Floor floor;  // pushed towards the wall by a stopped partner: it stays on the mesh
        NavMeshAgent& stopped = floor.Add({-2.2f, 0, 0});
        stopped.SetIsStopped(true);
        NavMeshAgent& pushed = floor.Add({-1.8f, 0, 0});
        float farthest = -100.0f;
        floor.Run(2.0f, [&] { farthest = std::max(farthest, floor.Position(1).x); });
        // The wall's face is at x = -0.5, so the agent's centre has to keep 0.4 clear of it in
        // every frame, including any brief overshoot.
        EXPECT_LT(farthest, -0.9f);
        EXPECT_TRUE(pushed.IsOnNavMesh());
    }
}

}  // namespace
