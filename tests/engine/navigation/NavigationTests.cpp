/*
 * Bakes navigation meshes from simple planes and boxes and checks the paths found on them and the
 * agents that walk those paths. The fixture builds a yard of static objects in a World, bakes it
 * and hands the mesh to the Navigation module; agents added afterwards find their place on it and
 * move as the world is stepped. Expected positions are worked out from the yard's measurements,
 * the agent radius and the cell size, so changing a shape in SetUp shifts numbers in many tests.
 * The bake tests near the end call NavMesh::Bake directly, without a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/Navigation.h"
#include "engine/navigation/NavigationStatic.h"

using namespace Engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Heading in degrees around the up axis: +Z is 0 and +X is 90, since atan2(1, 0) is 90°. Pitch
// plays no part.
float Yaw(const Transform& t) {
    const Vector3 f = t.Forward();
    return std::atan2(f.x, f.z) * Math::kRad2Deg;
}

// Distance on the ground, leaving out height.
float Across(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// A 30 m yard: a wall across the middle (x = 0, z in [-8, 8]); a 2 m platform with no way up at
// (10, -10); a 2 m platform at (-10, -10) with a ramp up its +Z side.
struct YardTest : ::testing::Test {
    World world;
    Navigation& navigation = world.Module<Navigation>();

    // Sizes are full extents: the floor reaches 15 m each way from the origin, the wall fills x
    // from -0.5 to 0.5, and both boxes have their top at y = 2. The bake comes last because it
    // reads the objects present in the world at that moment.
    void SetUp() override {
        AddStatic(NavigationShape::Plane, {0, 0, 0}, {30, 0, 30});
        AddStatic(NavigationShape::Box, {0, 1.5f, 0}, {1, 3, 16});
        AddStatic(NavigationShape::Box, {10, 1, -10}, {4, 2, 4});
        AddStatic(NavigationShape::Box, {-10, 1, -10}, {4, 2, 4});
        // The ramp rises 2 m over 5.5 m, a slope of about 20°. It is centred at z = -8 + 2.75 =
        // -5.25 and y = 1, and turning it about +X lowers its +Z end, so it runs from the
        // platform's edge at z = -8, y = 2 down to the floor at z = -2.5. Its length is the
        // hypotenuse, about 5.85 m.
        const float rise = 2.0f, run = 5.5f;
        AddStatic(NavigationShape::Plane, {-10, rise / 2, -8 + run / 2}, {2, 0, std::hypot(rise, run)},
                  Math::AngleAxis(std::atan2(rise, run) * Math::kRad2Deg, Math::kRight));
        Bake();
    }

    GameObject& AddStatic(NavigationShape shape, Vector3 position, Vector3 size,
                          Quaternion rotation = Math::Identity()) {
        GameObject& go = world.CreateObject("static");
        go.GetTransform().SetPositionAndRotation(position, rotation);
        auto& s = go.AddComponent<NavigationStatic>();
        s.Shape = shape;
        s.Size = size;
        return go;
    }

    void Bake() {
        NavMeshBakeResult baked = BakeFromWorld(world, NavMeshBuildSettings{});
        // A fatal assertion returns from this function only. When SetUp calls it, GoogleTest then
        // skips the test body; a test that calls it directly carries on with the old mesh.
        ASSERT_TRUE(baked) << baked.Error;
        navigation.SetNavMesh(std::move(baked.Mesh));
    }

    // The position is set before the component is added, because the agent looks for its place on
    // the mesh as soon as it exists; tests ask for paths without stepping first.
    NavMeshAgent& AddAgent(Vector3 at) {
        GameObject& go = world.CreateObject("agent");
        go.GetTransform().SetPosition(at);
        return go.AddComponent<NavMeshAgent>();
    }

    template <class F>
    void Run(float seconds, F&& eachFrame) {
        // Rounded, not truncated: 0.5 s divided by a float 1/60 may come out just under 30 and
        // would lose a frame. The callback runs after each step and sees the new state.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) {
            world.Step(kFrame);
            eachFrame();
        }
    }
    void Run(float seconds) {
        Run(seconds, [] {});
    }
};

Vector3 PositionOf(const NavMeshAgent& agent) { return agent.GetTransform().Position(); }

// ---- Paths and status ---------------------------------------------------------------------------

TEST_F(YardTest, PathStatusTellsWhetherTheTargetIsReached) {
    // The wall's mesh edge lies a radius off its face, at x = -1. The target at x = -0.75 is 0.25
    // m off the mesh and still counts as reached, while x = 0 inside the wall is a full metre off
    // and doesn't. Height has a limit as well: 1.2 m above the floor is accepted, 6 m isn't.
    struct Case {
        const char* name;
        Vector3 target;
        NavMeshPathStatus status;
    } cases[] = {
        {"on the floor", {-4, 0, 12}, NavMeshPathStatus::Complete},
        {"chest high above the floor", {-4, 1.2f, 12}, NavMeshPathStatus::Complete},
        {"against the wall, off the mesh by less than a radius", {-0.75f, 0, 4}, NavMeshPathStatus::Complete},
        {"behind the wall", {5, 0, 0}, NavMeshPathStatus::Complete},
        {"up the ramp on the platform", {-10, 2, -10}, NavMeshPathStatus::Complete},
        {"on the platform without a way up", {10, 2, -10}, NavMeshPathStatus::Partial},
        {"outside the yard", {40, 0, 5}, NavMeshPathStatus::Partial},
        {"high above the floor", {-4, 6, 12}, NavMeshPathStatus::Partial},
        {"inside the wall", {0, 0, 4}, NavMeshPathStatus::Partial},
    };
    NavMeshAgent& agent = AddAgent({-5, 0, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshPath path;
        // True means that a path was found, partial ones included; only the status tells whether
        // it reaches the target.
        EXPECT_TRUE(agent.CalculatePath(c.target, path));
        EXPECT_EQ(path.Status(), c.status);
        ASSERT_GE(path.Corners().size(), 2u);
        EXPECT_LT(glm::distance(path.Corners().front(), Vector3(-5, 0, 5)), 0.05f);
        EXPECT_EQ(path.Corners().back(), path.End());
    }
}

TEST_F(YardTest, TargetBehindAWallGetsACompletePathAroundItThatTheAgentWalks) {
    NavMeshAgent& agent = AddAgent({-5, 0, 0});
    NavMeshPath path;
    ASSERT_TRUE(agent.CalculatePath({5, 0, 0}, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::Complete);
    // Start, goal and at least two bends, because the mesh edge turns around both corners of the
    // wall's end.
    EXPECT_GE(path.Corners().size(), 4u);                        // around one end of the wall
    // The straight lines from start to the middle of the wall's end at (0, 8) and on to the goal
    // measure hypot(5, 8) = 9.43 m each. Keeping clear of the wall makes the real path longer than
    // their sum, 18.87 m.
    EXPECT_GT(path.Length(), 2.0f * std::hypot(5.0f, 8.0f));

    ASSERT_TRUE(agent.SetPath(path));
    // The mesh keeps the agent radius (0.5) from the wall, less what simplifying its outline cuts.
    float closest = 100.0f;
    Run(12.0f, [&] {
        const Vector3 p = PositionOf(agent);
        // Distance from the agent to the wall's outline on the ground: how far it is beyond the
        // half sizes 0.5 and 8 on each axis, with 0 for an axis within them. At (-1, 3) that is
        // 0.5 and 0, so 0.5 m.
        closest = std::min(closest, glm::length(Vector2(std::max(std::abs(p.x) - 0.5f, 0.0f),
                                                        std::max(std::abs(p.z) - 8.0f, 0.0f))));
    });
    EXPECT_GT(closest, 0.5f - 1.3f * NavMeshBuildSettings{}.CellSize);
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(5, 0, 0)), 0.05f);
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
}

TEST_F(YardTest, TargetOnAnUnreachablePlatformLeadsToItsFootAndStaysPartial) {
    NavMeshAgent& agent = AddAgent({5, 0, -3});
    ASSERT_TRUE(agent.SetDestination({10, 2, -10}));
    EXPECT_EQ(agent.Path().Status(), NavMeshPathStatus::Partial);
    // Destination gives the end of the path found, not the point that was asked for.
    const Vector3 end = agent.Destination();
    EXPECT_NEAR(end.y, 0.0f, 0.1f);
    // At the platform's side, a radius off it.
    const float offX = std::max(0.0f, std::abs(end.x - 10.0f) - 2.0f);
    // The platform covers 2 m each way from its centre at (10, -10). An end at (7.5, 0, -10) would
    // give 0.5 and 0, so a distance of 0.5; the limit of 0.8 leaves room for the cell size.
    const float offZ = std::max(0.0f, std::abs(end.z + 10.0f) - 2.0f);
    EXPECT_LT(std::hypot(offX, offZ), 0.8f);

    Run(6.0f);
    EXPECT_LT(glm::distance(PositionOf(agent), end), 0.05f);
    EXPECT_TRUE(agent.HasPath());
    EXPECT_EQ(agent.Path().Status(), NavMeshPathStatus::Partial);  // still, after arriving
}

TEST_F(YardTest, TargetOutsideTheMeshLeadsToTheNearestEdgeAndTheAgentNeverLeavesTheMesh) {
    NavMeshAgent& agent = AddAgent({5, 0, 5});
    ASSERT_TRUE(agent.SetDestination({40, 0, 5}));
    EXPECT_EQ(agent.Path().Status(), NavMeshPathStatus::Partial);
    // The floor ends at x = 15 and the mesh stops a radius before that: 15 - 0.5 = 14.5.
    EXPECT_NEAR(agent.Destination().x, 14.5f, 0.2f);
    EXPECT_NEAR(agent.Destination().z, 5.0f, 0.2f);
    float offMesh = 0.0f;
    // Each position is compared with the nearest mesh point in the horizontal only, as small
    // differences in height don't mean that the agent left the mesh. The assertion inside the
    // lambda ends that frame's check, not the run.
    Run(6.0f, [&] {
        Vector3 onMesh;
        ASSERT_TRUE(navigation.GetNavMesh()->SamplePosition(PositionOf(agent), onMesh));
        offMesh = std::max(offMesh, Across(onMesh, PositionOf(agent)));
    });
    EXPECT_LT(offMesh, 1e-3f);
    EXPECT_LT(glm::distance(PositionOf(agent), agent.Destination()), 0.05f);
}

TEST_F(YardTest, AgentClimbsTheRampOntoThePlatform) {
    NavMeshAgent& agent = AddAgent({-10, 0, 2});
    ASSERT_TRUE(agent.SetDestination({-10, 2, -10}));
    EXPECT_EQ(agent.Path().Status(), NavMeshPathStatus::Complete);
    float lowest = 10.0f;
    // Tracks the lowest height on the way, so that sinking through the ramp or the floor is
    // noticed even if the agent ends up in the right place.
    Run(8.0f, [&] { lowest = std::min(lowest, PositionOf(agent).y); });
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(-10, 2, -10)), 0.1f);
    EXPECT_GT(lowest, -0.1f);
}

TEST_F(YardTest, WithoutAMeshUnderItAnAgentGetsInvalidPathsAndStands) {
    NavMeshAgent& agent = AddAgent({100, 0, 100});
    EXPECT_FALSE(agent.IsOnNavMesh());
    NavMeshPath path;
    EXPECT_FALSE(agent.CalculatePath({0, 0, 5}, path));
    // A failed search must still write the result, leaving the path Invalid and without corners.
    EXPECT_EQ(path.Status(), NavMeshPathStatus::Invalid);
    EXPECT_TRUE(path.Corners().empty());
    EXPECT_FALSE(agent.SetDestination({0, 0, 5}));
    Run(1.0f);
    // Exact equality: an agent that finds no mesh stays where it was put and isn't pulled towards
    // the yard.
    EXPECT_EQ(PositionOf(agent), Vector3(100, 0, 100));

    navigation.SetNavMesh(nullptr);
    NavMeshAgent& other = AddAgent({-5, 0, 5});
    EXPECT_FALSE(other.CalculatePath({-4, 0, 12}, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::Invalid);
}

// ---- Handing paths over -------------------------------------------------------------------------

TEST_F(YardTest, SetPathTakesPartialAndInvalidPathsLikeAnyOther) {
    NavMeshAgent& agent = AddAgent({5, 0, 5});
    NavMeshPath partial;
    agent.CalculatePath({40, 0, 5}, partial);
    ASSERT_EQ(partial.Status(), NavMeshPathStatus::Partial);
    EXPECT_TRUE(agent.SetPath(partial));
    Run(0.5f);
    EXPECT_GT(glm::length(agent.Velocity()), 0.0f);

    NavMeshPath invalid;
    // Returns false, but it isn't ignored: the path being walked is dropped and the agent stops at
    // once, without braking.
    EXPECT_FALSE(agent.SetPath(invalid));
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.Path().Status(), NavMeshPathStatus::Invalid);
    const Vector3 stood = PositionOf(agent);
    Run(0.5f);
    EXPECT_EQ(PositionOf(agent), stood);
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
}

TEST_F(YardTest, PathFoundFromElsewhereIsJoinedFromWhereTheAgentStands) {
    NavMeshAgent& agent = AddAgent({-10, 2, -10});  // on the ramped platform, far from the path
    NavMeshPath path;
    // Asked of the mesh itself, so the path starts at (5, 0, 5) and not at the agent.
    ASSERT_TRUE(navigation.GetNavMesh()->CalculatePath({5, 0, 5}, {10, 0, 10}, path));
    ASSERT_TRUE(agent.SetPath(path));
    EXPECT_EQ(agent.Path().Status(), NavMeshPathStatus::Complete);
    // SetPath must search again from the agent's own position to the path's end. Following the
    // given corners as they are would take it straight across the yard, off the ramp and through
    // the wall.
    EXPECT_LT(glm::distance(agent.Path().Corners().front(), Vector3(-10, 2, -10)), 0.05f);
    Run(20.0f);
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(10, 0, 10)), 0.05f);
}

TEST_F(YardTest, RebakingPlacesAgentsAgainAndRefusesPathsOfTheOldMesh) {
    NavMeshAgent& agent = AddAgent({-5, 0, 5});
    NavMeshPath old;
    agent.CalculatePath({-4, 0, 12}, old);
    agent.SetPath(old);
    // The geometry is unchanged, but the result is a new mesh. A path belongs to the mesh it was
    // found on, so the old one is refused even though its corners would still fit.
    Bake();
    EXPECT_TRUE(agent.IsOnNavMesh());
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.SetPath(old));
    EXPECT_TRUE(agent.SetDestination({-4, 0, 12}));
}

// ---- Moving -------------------------------------------------------------------------------------

TEST_F(YardTest, AgentSpeedsUpWithinItsLimitsAndComesToRestAtTheStoppingDistance) {
    // With a stopping distance of 0 the agent ends on the target, with 1.5 that far short of it.
    // The walk is hypot(6, 7) = 9.2 m, and reaching 3 m/s takes only 9 / (2 * 6) = 0.75 m, so
    // there is ample room for full speed.
    for (float stopping : {0.0f, 1.5f}) {
        SCOPED_TRACE(stopping);
        NavMeshAgent& agent = AddAgent({-10, 0, 5});
        agent.SetSpeed(3.0f);
        agent.SetAcceleration(6.0f);
        agent.SetStoppingDistance(stopping);
        ASSERT_TRUE(agent.SetDestination({-4, 0, 12}));
        world.Step(kFrame);
        // One frame from rest can add at most 6 / 60 = 0.1 m/s.
        EXPECT_LE(glm::length(agent.Velocity()), 6.0f * kFrame + 1e-3f);
        float fastest = 0.0f, closing = 0.0f;  // closing: fastest within 0.3 m of where it stops
        Run(6.0f, [&] {
            const float speed = glm::length(agent.Velocity());
            fastest = std::max(fastest, speed);
            if (glm::distance(PositionOf(agent), Vector3(-4, 0, 12)) < stopping + 0.3f)
                closing = std::max(closing, speed);
        });
        EXPECT_LE(fastest, 3.0f + 1e-3f);
        EXPECT_GT(fastest, 2.9f);
        // Braking at 6 m/s² over the last 0.3 m allows sqrt(2 * 6 * 0.3) = 1.9 m/s there. An agent
        // that kept its 3 m/s and then stopped dead would exceed that.
        EXPECT_LT(closing, std::sqrt(2.0f * 6.0f * 0.3f) + 0.1f);  // it brakes instead of halting
        EXPECT_NEAR(glm::distance(PositionOf(agent), Vector3(-4, 0, 12)), stopping, 0.05f);
        // The remaining distance is measured to the target, so it settles at the stopping distance
        // and not at 0.
        EXPECT_NEAR(agent.RemainingDistance(), stopping, 0.05f);
        EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
        // The next round starts from the same spot, so this agent has to be gone by then.
        world.DestroyImmediate(agent.GetGameObject());
    }
}

TEST_F(YardTest, StoppedAgentStandsWithZeroVelocityAndResumesItsPath) {
    NavMeshAgent& agent = AddAgent({-10, 0, 5});
    ASSERT_TRUE(agent.SetDestination({-4, 0, 12}));
    Run(1.0f);
    agent.SetIsStopped(true);
    // Velocity reads zero straight after the call, before the next step.
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
    const Vector3 stood = PositionOf(agent);
    Run(1.0f);
    EXPECT_EQ(PositionOf(agent), stood);
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
    EXPECT_TRUE(agent.HasPath());

    agent.SetIsStopped(false);
    world.Step(kFrame);
    EXPECT_GT(glm::length(agent.Velocity()), 0.0f);
    // Resuming must not bring back the speed from before the stop; the agent accelerates again
    // from zero.
    EXPECT_LE(glm::length(agent.Velocity()), agent.Acceleration() * kFrame + 1e-3f);  // from rest
    Run(5.0f);
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(-4, 0, 12)), 0.05f);
}

TEST_F(YardTest, DisabledOrDeactivatedAgentDoesNotMoveAndStandsWhenBackOn) {
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "object deactivated" : "agent disabled");
        NavMeshAgent& agent = AddAgent({-10, 0, 5});
        ASSERT_TRUE(agent.SetDestination({-4, 0, 12}));
        Run(0.5f);
        // Both ways of switching off go through the same checks, as each has to take the agent out
        // of the navigation.
        auto turn = [&](bool on) { deactivate ? agent.GetGameObject().SetActive(on) : agent.SetEnabled(on); };
        turn(false);
        EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
        const Vector3 stood = PositionOf(agent);
        Run(1.0f);
        EXPECT_EQ(PositionOf(agent), stood);
        EXPECT_EQ(navigation.AgentCount(), 0);

        turn(true);
        EXPECT_TRUE(agent.IsOnNavMesh());
        // Unlike SetIsStopped, switching off loses the path; the agent is placed on the mesh anew
        // and waits for another destination.
        EXPECT_FALSE(agent.HasPath());
        Run(0.5f);
        EXPECT_LT(glm::distance(PositionOf(agent), stood), 1e-4f);
        world.DestroyImmediate(agent.GetGameObject());
    }
}

TEST_F(YardTest, CopiesOfATemplateAgentKeepItsSettingsAndWalkOnTheirOwn) {
    // The template is created with a null scene and never counts as an agent: the count below is
    // 2, not 3.
    GameObject& original = world.CreateObjectInScene("template", nullptr);
    auto& settings = original.AddComponent<NavMeshAgent>();
    settings.SetSpeed(1.25f);
    settings.SetStoppingDistance(0.75f);
    settings.SetIsStopped(true);
    NavMeshAgent* copies[2];
    for (int i = 0; i < 2; ++i) {
        GameObject& copy = world.Instantiate(original, Vector3(-10, 0, 2.0f + 4.0f * static_cast<float>(i)),
                                             Math::Identity());
        copies[i] = copy.GetComponent<NavMeshAgent>();
        EXPECT_EQ(copies[i]->Speed(), 1.25f);
        EXPECT_EQ(copies[i]->StoppingDistance(), 0.75f);
        EXPECT_TRUE(copies[i]->IsStopped());
        EXPECT_TRUE(copies[i]->IsOnNavMesh());
        // Copies inherit the stopped flag too, so each must be released before it will walk.
        copies[i]->SetIsStopped(false);
    }
    EXPECT_EQ(navigation.AgentCount(), 2);
    ASSERT_TRUE(copies[0]->SetDestination({-4, 0, 2}));
    Run(1.0f);
    EXPECT_NEAR(glm::length(copies[0]->Velocity()), 1.25f, 1e-3f);
    // Sending off the first copy must leave the second exactly where it was: they share settings,
    // not paths.
    EXPECT_EQ(PositionOf(*copies[1]), Vector3(-10, 0, 6));
    world.DestroyImmediate(copies[0]->GetGameObject());
    EXPECT_EQ(navigation.AgentCount(), 1);
    EXPECT_TRUE(copies[1]->SetDestination({-4, 0, 6}));
    Run(6.0f);
    // It stops 0.75 m short, after 5.25 m; at 1.25 m/s that takes a little over 4 of the 6
    // seconds.
    EXPECT_NEAR(glm::distance(PositionOf(*copies[1]), Vector3(-4, 0, 6)), 0.75f, 0.05f);
}

TEST_F(YardTest, WarpPutsTheAgentOnTheMeshAtRestOrRefusesAndChangesNothing) {
    NavMeshAgent& agent = AddAgent({-10, 0, 5});
    ASSERT_TRUE(agent.SetDestination({-4, 0, 12}));
    Run(0.5f);

    // The point is 0.6 m above the floor, close enough to be brought down onto the mesh.
    EXPECT_TRUE(agent.Warp({5, 0.6f, 5}));
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(5, 0, 5)), 0.05f);
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
    // Stepping on shows that nothing of the old path pulls the agent away again.
    Run(0.5f);
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(5, 0, 5)), 0.05f);

    ASSERT_TRUE(agent.SetDestination({5, 0, 12}));
    Run(0.5f);
    const Vector3 before = PositionOf(agent);
    // One point lies beyond the yard's edge, the other 5 m above the floor. A refused warp must
    // leave both position and path alone, so the same agent serves for both.
    for (Vector3 nowhere : {Vector3(60, 0, 5), Vector3(5, 5, 5)}) {
        SCOPED_TRACE(nowhere.x);
        EXPECT_FALSE(agent.Warp(nowhere));
        EXPECT_EQ(PositionOf(agent), before);
        EXPECT_TRUE(agent.HasPath());
    }
}

TEST_F(YardTest, MovingTheObjectFromOutsideActsAsAWarpThere) {
    NavMeshAgent& agent = AddAgent({-10, 0, 5});
    ASSERT_TRUE(agent.SetDestination({-4, 0, 12}));
    Run(0.5f);
    agent.GetTransform().SetPosition({5, 0.3f, -2});
    // The agent compares its object's position during the step, so the move takes effect here and
    // not in SetPosition.
    world.Step(kFrame);
    EXPECT_LT(glm::distance(PositionOf(agent), Vector3(5, 0, -2)), 0.05f);
    EXPECT_FALSE(agent.HasPath());
}

TEST_F(YardTest, AgentTurnsTowardsItsHeadingAtItsAngularSpeedAndOnlyWhileMoving) {
    NavMeshAgent& agent = AddAgent({-10, 0, 5});  // facing +Z
    agent.SetAngularSpeed(90.0f);
    ASSERT_TRUE(agent.SetDestination({-2, 0, 5}));  // along +X: a 90° turn
    Run(0.5f);
    // Half a second at 90° per second gives 45°; the tolerance of 2° covers one frame's turn of
    // 1.5°.
    EXPECT_NEAR(Yaw(agent.GetTransform()), 45.0f, 2.0f);
    // By now 1.5 s would allow 135°, so the turn has to end at the heading.
    Run(1.0f);
    EXPECT_NEAR(Yaw(agent.GetTransform()), 90.0f, 0.01f);

    Run(3.0f);  // arrived
    // The agent has arrived, so a rotation set from outside must stay instead of being turned back
    // to 90°.
    agent.GetTransform().SetRotation(Math::AngleAxis(-30.0f, Math::kUp));
    Run(0.5f);
    EXPECT_NEAR(Yaw(agent.GetTransform()), -30.0f, 0.01f);
}

// ---- Bake ---------------------------------------------------------------------------------------

TEST(NavMeshBake, RefusesBadSettingsAndGeometryWithoutAWalkableSurface) {
    NavMeshBuildInput floor;
    floor.AddPlane({0, 0, 0}, {10, 10});
    // Each row spoils one setting and leaves the others at their defaults, so the error must name
    // that one.
    struct Case {
        const char* expected;
        void (*spoil)(NavMeshBuildSettings&);
    } cases[] = {
        {"AgentRadius", [](NavMeshBuildSettings& s) { s.AgentRadius = -1.0f; }},
        {"AgentHeight", [](NavMeshBuildSettings& s) { s.AgentHeight = 0.0f; }},
        {"AgentClimb", [](NavMeshBuildSettings& s) { s.AgentClimb = 3.0f; }},
        {"AgentSlope", [](NavMeshBuildSettings& s) { s.AgentSlope = 90.0f; }},
        {"CellSize", [](NavMeshBuildSettings& s) { s.CellSize = std::nanf(""); }},
        {"CellHeight", [](NavMeshBuildSettings& s) { s.CellHeight = -0.1f; }},
        {"too many for CellSize", [](NavMeshBuildSettings& s) { s.CellSize = 0.001f; }},
    };
    // NaN compares false with everything, so a test like CellSize <= 0 would let it through. The
    // 0.001 row is a valid size by itself but needs at least 10,000 cells along each side of this
    // floor.
    for (const Case& c : cases) {
        NavMeshBuildSettings settings;
        c.spoil(settings);
        const NavMeshBakeResult result = NavMesh::Bake(floor, settings);
        EXPECT_FALSE(result);
        EXPECT_NE(result.Error.find(c.expected), std::string::npos) << result.Error;
    }

    NavMeshBuildInput steep;
    steep.AddPlane({0, 0, 0}, {10, 10}, Math::AngleAxis(60.0f, Math::kRight));
    NavMeshBuildInput nothing;
    // A plane tilted by 60° and no geometry at all give the same error, since neither leaves a
    // surface to walk on.
    for (const NavMeshBuildInput* input : {&steep, &nothing}) {
        const NavMeshBakeResult result = NavMesh::Bake(*input, {});
        EXPECT_FALSE(result);
        EXPECT_NE(result.Error.find("navigation-static geometry"), std::string::npos) << result.Error;
    }
}

TEST(NavMeshBake, NothingIsWalkableInsideASolidBoxButItsTopIs) {
    // The turned box doesn't line up with the cell grid, so the second round also covers edges
    // that cut across cells.
    for (float turn : {0.0f, 30.0f}) {
        SCOPED_TRACE(turn);
        const Quaternion rotation = Math::AngleAxis(turn, Math::kUp);
        NavMeshBuildInput input;
        input.AddPlane({0, 0, 0}, {20, 20});
        // AddBox takes half extents, unlike NavigationStatic's Size: this box is 6 m wide and deep
        // and reaches from y = 0 to 3.
        input.AddBox({0, 1.5f, 0}, {3, 1.5f, 3}, rotation);
        NavMeshBakeResult baked = NavMesh::Bake(input, {});
        ASSERT_TRUE(baked) << baked.Error;
        std::vector<Vector3> triangles;
        baked.Mesh->GetTriangles(triangles);
        ASSERT_EQ(triangles.size() % 3, 0u);
        int onTop = 0;
        for (std::size_t i = 0; i < triangles.size(); i += 3) {
            const Vector3 centroid = (triangles[i] + triangles[i + 1] + triangles[i + 2]) / 3.0f;
            // Turning the centroid back by the box's rotation lets the inside test use plain
            // limits of 3 m on x and z. No offset is needed, as the box stands over the origin.
            const Vector3 local = glm::inverse(rotation) * centroid;
            // The height limit of 2.5 m keeps triangles on the box's top, near y = 3, from
            // counting as inside.
            const bool under = std::abs(local.x) < 3.0f && std::abs(local.z) < 3.0f && centroid.y < 2.5f;
            EXPECT_FALSE(under) << centroid.x << ", " << centroid.y << ", " << centroid.z;
            onTop += centroid.y > 2.9f;
        }
        EXPECT_GT(onTop, 0);
        Vector3 onMesh;
        // The floor's centre lies under the box; the nearest mesh is about 3 m above or more than
        // 3 m to the side, too far to be sampled.
        EXPECT_FALSE(baked.Mesh->SamplePosition({0, 0, 0}, onMesh));
    }
}

TEST_F(YardTest, DebugDataListsTheMeshTrianglesAndEachAgentsPathStillToWalk) {
    NavMeshAgent& agent = AddAgent({-5, 0, 0});
    AddAgent({5, 0, 5});  // no path: nothing drawn for it
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    Run(0.5f);
    NavigationDebugData debug;
    navigation.GetDebugData(debug);
    ASSERT_FALSE(debug.MeshTriangles.empty());
    EXPECT_EQ(debug.MeshTriangles.size() % 3, 0u);
    const std::size_t cornerCount = agent.Path().Corners().size();
    // Segments are stored as pairs of points, so n corners give n - 1 segments and 2 * (n - 1)
    // points: 4 corners give 6. The second agent has no path and adds none.
    ASSERT_EQ(debug.PathSegments.size(), 2 * (cornerCount - 1));
    // The line starts at the agent's present position, not where the path began, so the stretch
    // already walked isn't drawn.
    EXPECT_LT(glm::distance(debug.PathSegments.front(), PositionOf(agent)), 1e-3f);
    EXPECT_LT(glm::distance(debug.PathSegments.back(), Vector3(5, 0, 0)), 0.05f);
    for (std::size_t i = 2; i < debug.PathSegments.size(); i += 2)
        EXPECT_EQ(debug.PathSegments[i], debug.PathSegments[i - 1]);  // one connected line
}

}  // namespace
