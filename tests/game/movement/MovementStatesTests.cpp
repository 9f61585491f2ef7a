#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/movement/MovementFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;
using WallRun = Velkor::Movement::PlayerMovement::WallRunState;

namespace {

// A floor and a long wall along +Z whose face is at x = `face` (a wall on the right for a positive
// face, on the left for a negative one).
struct WallFixture : MovementFixture {
    void Wall(float face) {
        const float thickness = 1.0f;
        Box(Vector3(face + (face > 0 ? thickness : -thickness) * 0.5f, 2.0f, 15.0f), Vector3(thickness, 4.0f, 40.0f));
    }
    // Runs diagonally towards `side` (+1 right, −1 left), jumps, and waits for the wall run.
    bool RunAndJumpTowards(float side, int frames = 40) {
        movement.SetMoveVector(Vector2(side, 1.0f) * 2.0f);
        Frames(2);
        movement.Jump();
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            if (In<WallRun>()) return true;
        }
        return false;
    }
    std::vector<std::string> states;
    void RecordStates() {
        movement.OnStateChanged += [this](PlayerMovement::State& s) { states.emplace_back(s.Name()); };
    }
};

TEST_F(WallFixture, RunningIntoAWallInTheAirRunsAlongItLiftedAndTiltedTowardsIt) {
    Floor();
    Wall(0.6f);
    Start();
    Frames(1);
    RecordStates();
    ASSERT_TRUE(RunAndJumpTowards(+1));
    EXPECT_EQ(movement.GetState<WallRun>().CurrentSide(), WallRun::Side::Right);
    EXPECT_EQ(leveling.AllLevelsXp(), 5 + 10) << "one jump, one wall run";
    const Vector3 start = body.Position();
    Frames(18);  // the tilt tween takes 0.3 s
    EXPECT_NEAR(movement.GetState<WallRun>().Tilt(), 30.0f, 1e-3f);
    const Vector3 moved = body.Position() - start;
    EXPECT_NEAR(moved.x, 0.0f, 1e-3f) << "along the wall, not into it";
    EXPECT_NEAR(moved.z, 1.2f * 5.0f * 0.3f, 0.02f) << "speed curve 1.2 × MoveSpeed";
    EXPECT_GT(moved.y, 0.0f) << "the height curve lifts";
    while (In<WallRun>()) Frames(1);
    EXPECT_EQ(states, (std::vector<std::string>{"WalkState", "JumpState", "WallRunState", "FallState"}))
        << "time up: a fall";
    Frames(18);
    EXPECT_NEAR(movement.GetState<WallRun>().Tilt(), 0.0f, 1e-3f);
}

TEST_F(WallFixture, WithWallsOnBothSidesTheLeftOneIsRun) {
    Floor();
    Wall(0.55f);
    Wall(-0.55f);
    Start();
    Frames(1);
    ASSERT_TRUE(RunAndJumpTowards(+1)) << "touching the right wall";
    EXPECT_EQ(movement.GetState<WallRun>().CurrentSide(), WallRun::Side::Left);
    // The left wall is out of the wall-normal cast's reach: the run ends at once with a jump off
    // it, and the tilt snaps to its target before it tweens back.
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::JumpState>());
    EXPECT_FLOAT_EQ(movement.GetState<WallRun>().Tilt(), -30.0f);

    Frames(60);
    ASSERT_TRUE(RunAndJumpTowards(-1)) << "touching the left wall";
    EXPECT_EQ(movement.GetState<WallRun>().CurrentSide(), WallRun::Side::Left);
    Frames(18);
    EXPECT_TRUE(In<WallRun>());
    EXPECT_NEAR(movement.GetState<WallRun>().Tilt(), -30.0f, 1e-3f);
}

TEST_F(WallFixture, TurningAwayByMoreThanTheJumpAngleJumpsOffTheWall) {
    for (float turn : {20.0f, 61.0f}) {
        SCOPED_TRACE(turn);
        struct Rig : WallFixture {
            void TestBody() override {}
        } rig;
        rig.Floor();
        rig.Wall(0.6f);
        rig.Start();
        rig.Frames(1);
        ASSERT_TRUE(rig.RunAndJumpTowards(+1));
        rig.Frames(3);
        rig.RecordStates();
        rig.movement.SetRotateVector(Vector2(-turn / 180.0f, 0.0f));  // to the left, away from the wall
        rig.Frames(1);
        if (turn > 60.0f) {
            EXPECT_EQ(rig.states, (std::vector<std::string>{"JumpState"}));
            EXPECT_FLOAT_EQ(rig.movement.PossibleJumpTimer(), 0.3f);
            EXPECT_EQ(rig.leveling.AllLevelsXp(), 5 + 10 + 5) << "the jump off the wall is a jump";
        } else {
            EXPECT_TRUE(rig.states.empty());
        }
    }
}

TEST_F(WallFixture, AWallRunStartsOncePerStayInTheAir) {
    Floor();
    Wall(0.6f);
    Start();
    Frames(1);
    ASSERT_TRUE(RunAndJumpTowards(+1));
    while (In<WallRun>()) Frames(1);
    RecordStates();
    for (int i = 0; i < 60 && !movement.IsGrounded(); ++i) {
        Frames(1);
        EXPECT_FALSE(In<WallRun>()) << "still pressing into the wall";
    }
    ASSERT_TRUE(movement.IsGrounded());
    Frames(2);
    EXPECT_TRUE(RunAndJumpTowards(+1)) << "again after touching the ground";
}

TEST_F(MovementFixture, ASlideIntoALowTunnelTurnsIntoACrouchThatStandsOnceOut) {
    Floor();
    // The ceiling lies 0.09 above the crouched capsule's top (1.0 tall, standing 0.08 up).
    Box(Vector3(0, 1.17f + 0.5f, 6), Vector3(4, 1, 4));  // from z = 4 to 8
    body.SetPosition(Vector3(0, kSkin, -2));
    Start();
    std::vector<std::string> states;
    movement.OnStateChanged += [&](PlayerMovement::State& s) { states.emplace_back(s.Name()); };
    movement.SetMoveVector(Vector2(0, 2));
    while (body.Position().z < 0.5f) Frames(1);  // a slide of about 3.8 m ends under the ceiling
    movement.TryCrouch();
    while (In<PlayerMovement::SlideCrouchState>()) Frames(1);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>());
    EXPECT_TRUE(movement.GetState<PlayerMovement::CrouchState>().TryStay);
    EXPECT_GT(body.Position().z, 4.0f);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.0f) << "no stand-up tween under the ceiling";
    while (In<PlayerMovement::CrouchState>() && body.Position().z < 12) Frames(1);
    EXPECT_GT(body.Position().z, 8.0f) << "crouched until clear of the ceiling";
    EXPECT_EQ(states, (std::vector<std::string>{"WalkState", "SlideCrouchState", "CrouchState", "WalkState"}));
    Frames(10);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.8f);
}

}  // namespace
