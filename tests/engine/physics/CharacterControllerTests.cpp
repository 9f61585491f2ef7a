/*
 * Moves a character capsule through floors, ramps, stairs, walls and ceilings, and checks where it
 * ends up and which contacts it reports. A test builds its geometry, in most cases lets the
 * capsule settle for 0.2 s, then feeds it one displacement per frame. The world itself is never
 * stepped here: Move and the physics queries take effect within the call. The falling speed lives
 * in the scene, not in the controller, and carries over from one Walk to the next.
 */
#include <functional>

#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Kept free of gtest's Test class so that a test looping over cases can create a fresh scene, with
// its own world and falling speed, for each one.
struct CharacterScene : PhysicsScene {
    /// Walks at `velocity` (m/s, horizontal) for `seconds`, falling under gravity while not grounded.
    void Walk(CharacterController& cc, const Vector3& velocity, float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) Frame(cc, velocity);
    }
    // Gravity as a game would apply it. The grounded state left by the previous Move decides
    // whether the fall goes on; speed is updated first and then used for the move. Starting at 0.1
    // m, eight frames fall 9.81 / 3600 * 36 = 0.098 m, so the usual 0.2 s of settling (12 frames)
    // is enough. Once grounded the vertical part is zero, so the controller has to find the floor
    // without being pressed onto it.
    void Frame(CharacterController& cc, const Vector3& velocity) {
        fall = cc.IsGrounded() ? 0.0f : fall - 9.81f * kFrame;
        cc.Move(velocity * kFrame + Vector3(0, fall * kFrame, 0));
    }
    /// A ramp whose top surface rises along +Z at `degrees`, from floor level at z = `start`.
    void Ramp(float degrees, float start) {
        // Pitching by a negative angle lifts +Z: at 30 degrees, along is (0, 0.5, 0.87). The
        // centre lies half the 20 m length up the slope and half the 1 m thickness below the
        // surface, which puts the top face's lower edge exactly at floor level at z = start.
        const Quaternion q = Math::Euler(-degrees, 0, 0);
        const Vector3 along = q * Vector3(0, 0, 1);
        const Vector3 up = q * Vector3(0, 1, 0);
        GameObject& ramp = Box("ramp", Vector3(0, 0, start) + along * 10.0f - up * 0.5f, {4, 1, 20});
        ramp.GetTransform().SetRotation(q);
    }
    float fall = 0.0f;
};

Vector3 Feet(const CharacterController& cc) { return cc.GetTransform().Position(); }

struct CharacterTest : CharacterScene, ::testing::Test {};

TEST_F(CharacterTest, FallsOntoFlatGroundStandsASkinAboveItAndWalksTheWholeMove) {
    Floor();
    auto& cc = Character({0, 1, 0});
    EXPECT_FALSE(cc.IsGrounded());
    Walk(cc, {0, 0, 0}, 1);
    EXPECT_TRUE(cc.IsGrounded());
    EXPECT_EQ(cc.GetCollisionFlags(), CollisionFlags::Below);
    EXPECT_NEAR(Feet(cc).y, cc.SkinWidth(), 2e-3f);
    EXPECT_EQ(cc.Move({0, 0, 0}), CollisionFlags::Below) << "standing still still stands";
    Walk(cc, {3, 0, 4}, 1);
    // 60 frames of 3/60 m and 4/60 m add up to the full 3 m and 4 m: ground contact must not cost
    // any distance.
    EXPECT_NEAR(Feet(cc).x, 3.0f, 1e-3f);
    EXPECT_NEAR(Feet(cc).z, 4.0f, 1e-3f);
    EXPECT_NEAR(Feet(cc).y, cc.SkinWidth(), 2e-3f);
    EXPECT_TRUE(cc.IsGrounded());
}

TEST_F(CharacterTest, WalksUpWhatTheStepOffsetAndSlopeLimitAllowAndNothingElse) {
    struct Terrain {
        const char* name;
        std::function<void(CharacterScene&)> build;  // ahead of the capsule, from z = 2
        bool climbs;
    };
    // Five solid blocks standing on the floor, with front faces at z = 2.2, 2.6, 3.0, 3.4 and 3.8
    // and tops one rise higher each time. With a rise of 0.25 the last top is at 1.25. The rise is
    // captured by value because the returned function outlives this call.
    auto stairs = [](float rise) {
        return [rise](CharacterScene& t) {
            for (int i = 0; i < 5; ++i)
                t.Box("step", {0, 0.5f * rise * (i + 1), 4.2f + 0.4f * i}, {4, rise * (i + 1), 4});
        };
    };
    const Terrain terrains[] = {
        {"30 degree slope", [](CharacterScene& t) { t.Ramp(30, 2); }, true},
        {"60 degree slope", [](CharacterScene& t) { t.Ramp(60, 2); }, false},
        {"stairs of 0.25 (step offset 0.3)", stairs(0.25f), true},
        {"stairs of 0.35", stairs(0.35f), false},
    };
    for (const Terrain& terrain : terrains) {
        SCOPED_TRACE(terrain.name);
        CharacterScene t;
        t.Floor();
        terrain.build(t);
        auto& cc = t.Character({0, 0.1f, 0});
        // The table's verdicts rest on these defaults, so a changed default fails here and not as
        // a puzzling climb result.
        ASSERT_EQ(cc.StepOffset(), 0.3f);
        ASSERT_EQ(cc.SlopeLimit(), 45.0f);
        t.Walk(cc, {0, 0, 0}, 0.2f);
        t.Walk(cc, {0, 0, 3}, 2);
        EXPECT_TRUE(cc.IsGrounded());
        if (terrain.climbs) {
            // The walk asks for 6 m, which leaves half a metre for what climbing may cost. A
            // blocked capsule stays short of z = 2, where the ramps begin and just before the
            // first step.
            EXPECT_GT(Feet(cc).z, 5.5f);
            EXPECT_GT(Feet(cc).y, 1.0f);
        } else {
            EXPECT_LT(Feet(cc).z, 2.0f);
            EXPECT_NEAR(Feet(cc).y, cc.SkinWidth(), 2e-3f);
            EXPECT_TRUE(HasFlags(cc.GetCollisionFlags(), CollisionFlags::Sides));
        }
    }
}

// True when the capsule overlaps something. The core segment is the height without its two round
// ends: 1.8 tall with radius 0.4 gives a half length of 0.5. A capsule no taller than its diameter
// becomes a sphere. Taking 1 mm off the radius keeps mere contact from counting.
bool InsideAnything(PhysicsScene& scene, const CharacterController& cc) {
    // The capsule's own core, a hair thinner, against everything but the player's layer.
    const float half = std::max(0.5f * cc.Height() - cc.Radius(), 0.0f);
    const Vector3 c = cc.WorldCenter();
    return scene.physics.CheckCapsule(c - Vector3(0, half, 0), c + Vector3(0, half, 0), cc.Radius() - 1e-3f,
                                      ~LayerBit(3), QueryTriggers::Ignore);
}

TEST_F(CharacterTest, StopsASkinFromAWallSlidesAlongItAndTheWallNormalCastFindsIt) {
    Floor();
    Box("wall", {0, 1.5f, 3.1f}, {20, 3, 0.2f});  // its face at z = 3
    auto& cc = Character({0, 0.1f, 0});
    Walk(cc, {0, 0, 0}, 0.2f);
    Walk(cc, {0, 0, 4}, 1.5f);
    EXPECT_EQ(cc.GetCollisionFlags(), CollisionFlags::Sides | CollisionFlags::Below);
    EXPECT_NEAR(3.0f - (Feet(cc).z + cc.Radius()), cc.SkinWidth(), 2e-3f);
    // Running along it at a slant keeps the speed along the wall and the gap.
    Walk(cc, {3, 0, 3}, 1);
    EXPECT_NEAR(Feet(cc).x, 3.0f, 1e-2f);
    EXPECT_NEAR(3.0f - (Feet(cc).z + cc.Radius()), cc.SkinWidth(), 2e-3f);
    EXPECT_TRUE(HasFlags(cc.GetCollisionFlags(), CollisionFlags::Sides));

    // The movement's wall-normal cast: a sphere of the capsule's radius, one metre up, reaching 0.1.
    const Vector3 origin = Feet(cc) + Vector3(0, 1.0f + cc.Radius(), 0);
    RaycastHit hit;
    ASSERT_TRUE(physics.SphereCast(origin, cc.Radius(), {0, 0, 1}, 0.1f, hit, LayerBit(0), QueryTriggers::Ignore));
    EXPECT_EQ(hit.GetGameObject().Name(), "wall");
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, cc.SkinWidth(), 2e-3f);
}

TEST_F(CharacterTest, SettlesInACornerWedgeWithoutJitterOrEnteringTheWalls) {
    Floor();
    // Both walls are centred on the same spot and cross at z = 5. Between faces 25 degrees off the
    // axis, a radius of 0.4 plus half a wall's 0.1 fits up to 0.5 / sin(25) = 1.18 before the
    // crossing, so the capsule should come to rest a little short of z = 3.8.
    for (float yaw : {25.0f, -25.0f}) {  // a 50 degree wedge opening towards the capsule
        GameObject& wall = Box("wall", {0, 1, 5}, {0.2f, 2, 6});
        wall.GetTransform().SetEulerAngles({0, yaw, 0});
    }
    auto& cc = Character({0.3f, 0.1f, 0});
    Walk(cc, {0, 0, 0}, 0.2f);
    Vector3 last = Feet(cc);
    float lastStep = 0;
    for (int frame = 0; frame < 240; ++frame) {
        // The small sideways speed keeps pressing it against one wall, which would show up as
        // jitter if the two contacts pushed it back and forth.
        Frame(cc, {0.5f, 0, 5});
        ASSERT_FALSE(InsideAnything(*this, cc)) << "frame " << frame;
        lastStep = glm::length(Feet(cc) - last);
        last = Feet(cc);
    }
    EXPECT_LT(lastStep, 1e-4f) << "at rest in the wedge";
    EXPECT_TRUE(HasFlags(cc.GetCollisionFlags(), CollisionFlags::Sides));
    EXPECT_GT(Feet(cc).z, 3.0f) << "it got into the wedge";
}

TEST_F(CharacterTest, AJumpUnderALowCeilingStopsASkinBelowItAndReportsAbove) {
    Floor();
    Box("ceiling", {0, 2.7f, 0}, {10, 1, 10});  // its underside at y = 2.2
    auto& cc = Character({0, 0.1f, 0});
    Walk(cc, {0, 0, 0}, 0.2f);
    // The head would reach beyond 2.4, so the ceiling cuts the rise short. The flags describe the
    // latest move alone: pressing on still reports Above, moving down clears it.
    EXPECT_EQ(cc.Move({0, 0.6f, 0}), CollisionFlags::Above);
    EXPECT_NEAR(Feet(cc).y + cc.Height(), 2.2f - cc.SkinWidth(), 2e-3f);
    EXPECT_EQ(cc.Move({0, 0.1f, 0}), CollisionFlags::Above) << "pressing on";
    EXPECT_FALSE(HasFlags(cc.Move({0, -0.05f, 0}), CollisionFlags::Above));
}

TEST_F(CharacterTest, AMoveThatRisesWhileWalkingLeavesTheGround) {
    Floor();
    auto& cc = Character({0, 0.1f, 0});
    Walk(cc, {0, 0, 0}, 0.2f);
    const float ground = Feet(cc).y;
    // Less than the step offset up per frame: the ground-following walk must not pull it back.
    EXPECT_EQ(cc.Move({0, 0.1f, 0.05f}), CollisionFlags::None);
    EXPECT_NEAR(Feet(cc).y, ground + 0.1f, 1e-4f);
    EXPECT_NEAR(Feet(cc).z, 0.05f, 1e-4f);
}

TEST_F(CharacterTest, WalksIntoALowTunnelItFitsUnderThoughTheStepLiftWouldNot) {
    Floor();
    Box("tunnel roof", {0, 1.17f + 0.5f, 4}, {4, 1, 4});  // underside 1 cm above the grown capsule
    auto& cc = Character({0, 0.1f, 0}, 1.0f);
    // 4.5 m ends inside the tunnel, which spans z = 2 to 6. Lifting the 1 m capsule by the step
    // offset of 0.3 would put its head at 1.3, above the underside at 1.17, so a failed lift must
    // not block the plain forward move.
    Walk(cc, {0, 0, 3}, 1.5f);
    EXPECT_NEAR(Feet(cc).z, 4.5f, 1e-3f);
    EXPECT_NEAR(Feet(cc).y, cc.SkinWidth(), 2e-3f);
    EXPECT_FALSE(InsideAnything(*this, cc));
}

TEST_F(CharacterTest, RunningAtTenMetresASecondIntoAFiveCentimetreWallNeverPassesIt) {
    struct Run {
        const char* name;
        Vector3 velocity;
        float dt;
    };
    // At 10 fps one move is 1 m, twenty times the wall's thickness, so checking the end position
    // alone would jump across it.
    const Run runs[] = {{"straight at 60 fps", {0, 0, 10}, 1.0f / 60.0f},
                        {"slanting at 60 fps", {7.07f, 0, 7.07f}, 1.0f / 60.0f},
                        {"straight at 10 fps", {0, 0, 10}, 0.1f}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        CharacterScene t;
        // Floor and wall wider than ten seconds of running along the wall.
        t.Box("floor", {0, -0.5f, 0}, {200, 1, 200});
        t.Box("wall", {0, 1.5f, 3}, {200, 3, 0.05f});
        auto& cc = t.Character({0, 0.1f, 0});
        float speedDown = 0;
        for (float time = 0; time < 10.0f; time += run.dt) {
            // Same fall rule as Frame, repeated because Frame is tied to 1/60 s.
            speedDown = cc.IsGrounded() ? 0.0f : speedDown - 9.81f * run.dt;
            cc.Move(run.velocity * run.dt + Vector3(0, speedDown * run.dt, 0));
            // The wall's near face: 3 minus half of 0.05.
            ASSERT_LT(Feet(cc).z + cc.Radius(), 2.975f) << "at " << time << " s";
            ASSERT_FALSE(InsideAnything(t, cc));
        }
    }
}

TEST_F(CharacterTest, GrowingIntoACeilingNeitherSinksThroughTheFloorNorPopsThroughTheCeiling) {
    Floor();
    Box("ceiling", {0, 1.8f, 0}, {10, 1, 10});  // its underside at y = 1.3
    auto& cc = Character({0, 0.1f, 0}, 1.0f, 0.3f);
    Walk(cc, {0, 0, 0}, 0.2f);
    // With the centre at half the height, the bottom stays at the transform position and the
    // growth goes upwards, at least 0.5 into the ceiling. Floor and ceiling cannot both be cleared
    // now; the floor wins and the skin gap below is given up.
    cc.SetDimensions(1.8f, {0, 0.9f, 0}, 0.3f);  // the stand-up tween's last value, with no room
    EXPECT_TRUE(HasFlags(cc.Move({0, -0.1f, 0}), CollisionFlags::Above | CollisionFlags::Below));
    EXPECT_NEAR(Feet(cc).y, 0.0f, 2e-3f) << "pressed onto the floor, not into it";
    Walk(cc, {2, 0, 0}, 1);  // it can still shuffle out under the ceiling
    EXPECT_NEAR(Feet(cc).x, 2.0f, 1e-2f);
    EXPECT_NEAR(Feet(cc).y, 0.0f, 2e-3f);
    cc.SetDimensions(1.0f, {0, 0.5f, 0}, 0.3f);
    EXPECT_EQ(cc.Move({0.1f, 0, 0}), CollisionFlags::Below);
    EXPECT_FALSE(InsideAnything(*this, cc));

    // With room below (in the air under a high ceiling) it is pushed down out of the ceiling.
    Box("high ceiling", {10, 5.5f, 0}, {4, 1, 4});  // its underside at y = 5
    // Clear of the low ceiling, which ends at x = 5. The head is at 3.5 + 1.8 = 5.3, so a move of
    // zero length has to push it down by 0.3, and by less than 1 cm more.
    cc.GetTransform().SetPosition({10, 3.5f, 0});
    cc.SetDimensions(1.8f, {0, 0.9f, 0}, 0.3f);
    EXPECT_TRUE(HasFlags(cc.Move({0, 0, 0}), CollisionFlags::Above));
    EXPECT_FALSE(InsideAnything(*this, cc));
    EXPECT_LT(Feet(cc).y + 1.8f, 5.0f);
    EXPECT_GT(Feet(cc).y + 1.8f, 4.99f);
}

TEST_F(CharacterTest, SettingThePositionTeleportsAtOnceAndADisabledCapsuleDoesNotMove) {
    Floor();
    auto& cc = Character({0, 0.1f, 0});
    Walk(cc, {0, 0, 0}, 0.2f);
    cc.GetTransform().SetPosition({10, 0.1f, 0});
    RaycastHit hit;
    const LayerMask player = LayerBit(3);
    // No world step lies between the teleport and these rays: the old place must already be empty
    // and the new one filled.
    EXPECT_FALSE(physics.Raycast({0, 1, -5}, {0, 0, 1}, 10, hit, player, QueryTriggers::Ignore));
    ASSERT_TRUE(physics.Raycast({10, 1, -5}, {0, 0, 1}, 10, hit, player, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, &cc);
    cc.Move({0, 0, 1});
    EXPECT_NEAR(Feet(cc).x, 10.0f, 1e-4f);
    EXPECT_NEAR(Feet(cc).z, 1.0f, 1e-4f);

    cc.SetEnabled(false);
    // Disabling ends both roles at once: the controller ignores Move, and queries no longer find
    // its capsule.
    EXPECT_EQ(cc.Move({0, 0, 1}), CollisionFlags::None);
    EXPECT_NEAR(Feet(cc).z, 1.0f, 1e-4f);
    EXPECT_FALSE(physics.Raycast({10, 1, -5}, {0, 0, 1}, 10, hit, player, QueryTriggers::Ignore));
}

}  // namespace
}  // namespace PhysicsTesting
