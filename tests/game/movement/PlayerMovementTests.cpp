/*
 * Drives the movement core frame by frame over simple floors and boxes, and checks the states,
 * speeds, heights and experience that come out. A test lays its ground, calls Start, sets an input
 * or asks for a move, steps frames, then reads the state, the body's position or the capsule. A
 * move input stays in force until it is replaced, while a look input is used up by one frame.
 * Tests whose cases must not affect one another build a new MovementRig inside their loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/movement/MovementFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;

namespace {

TEST_F(MovementFixture, MoveInputKeepsItsLengthAndPassesOnlyItsDirection) {
    Start();
    struct Case {
        Vector2 input;
        float delta, normalized;
        Vector2 direction;
    };
    // (0.3, 0.4) has length 0.5 and direction (0.6, 0.8). A length of 2 is kept as the delta but
    // capped at 1 when normalized. 0.000005 is too short to give a direction, so that is zero
    // although the length is kept.
    for (const Case& c : std::vector<Case>{{{0.3f, 0.4f}, 0.5f, 0.5f, {0.6f, 0.8f}},
                                           {{0.0f, 2.0f}, 2.0f, 1.0f, {0.0f, 1.0f}},
                                           {{0.000005f, 0.0f}, 0.000005f, 0.000005f, {0.0f, 0.0f}}}) {
        movement.SetMoveVector(c.input);
        EXPECT_FLOAT_EQ(movement.MoveDelta(), c.delta);
        EXPECT_FLOAT_EQ(movement.MoveDeltaNormalized(), c.normalized);
        EXPECT_NEAR(movement.MoveVector().x, c.direction.x, 1e-6f);
        EXPECT_NEAR(movement.MoveVector().y, c.direction.y, 1e-6f);
    }
}

// Speed comes in steps and does not grow with the input: 0.05 and 0.5 both give 3 m/s, 0.6 and 2
// both give 5. Both limits belong to the faster side, so exactly 0.05 walks and exactly 0.6 runs.
TEST_F(MovementFixture, InputLengthSplitsIdleWalkAndRunAndSpeedFollowsOverASecond) {
    Floor();
    Start();
    struct Case {
        Vector2 input;
        const char* state;
        float metresPerSecond;
    };
    // MoveSpeed 5, RunZone 0.6: walking is 3 m/s, running 5, backwards never runs.
    for (const Case& c : std::vector<Case>{{{0.0f, 0.04f}, "IdleState", 0.0f},
                                           {{0.0f, 0.05f}, "WalkState", 3.0f},
                                           {{0.0f, 0.5f}, "WalkState", 3.0f},
                                           {{0.0f, 0.6f}, "WalkState", 5.0f},
                                           {{0.0f, 2.0f}, "WalkState", 5.0f},
                                           {{0.0f, -0.6f}, "WalkState", 3.0f},
                                           {{1.5f, 0.0f}, "WalkState", 5.0f}}) {
        movement.SetMoveVector(c.input);
        // Two frames let the new input reach the state and the speed before the measured second
        // starts. The cases share one body, so the distance is taken from wherever this case
        // begins.
        Frames(2);
        EXPECT_STREQ(StateName(), c.state) << c.input.x << ", " << c.input.y;
        const Vector3 from = body.Position();
        Frames(60);
        EXPECT_NEAR(glm::length(body.Position() - from), c.metresPerSecond, 1e-3f) << c.input.x << ", " << c.input.y;
    }
    EXPECT_NEAR(body.Position().y, kSkin, 1e-4f);
}

TEST_F(MovementFixture, LookInputTurnsOnceAndPitchStaysWithinItsLimits) {
    Floor();
    Start();
    // Were the input applied in all three frames, the turn would be 270° and the dot product -1.
    movement.SetRotateVector(Vector2(0.5f, 0.0f));
    Frames(3);
    EXPECT_NEAR(glm::dot(body.Forward(), Vector3(1, 0, 0)), 1.0f, 1e-5f) << "half a unit at sensitivity 1 is 90°, once";

    struct Case {
        float start, input, expected;
    };
    // Inputs are degrees over 180. From 80, another 20 stays at the limit of 80; from 10, minus 30
    // is within the limits and gives -20.
    for (const Case& c : std::vector<Case>{{80, 20.0f / 180.0f, 80}, {-80, -20.0f / 180.0f, -80}, {10, -30.0f / 180.0f, -20}}) {
        head.SetLocalEulerAngles(Vector3(c.start, 0, 12));
        movement.SetRotateVector(Vector2(0.0f, c.input));
        Frames(1);
        const Vector3 angles = head.LocalEulerAngles();
        // Euler angles are read back between 0 and 360, so -20 arrives as 340 and is brought back
        // by subtracting 360.
        EXPECT_NEAR(angles.x > 90 ? angles.x - 360 : angles.x, c.expected, 1e-3f) << "from " << c.start;
        EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
        EXPECT_NEAR(angles.z, 12.0f, 1e-3f) << "the wall-run roll is kept";
    }
}

// The capsule is 1.8 high with its centre at half of that, and the head sits 0.2 below the top.
// Crouching keeps that same gap.
TEST_F(MovementFixture, StartUpFillsInTheStandingHeightFromTheCapsule) {
    Start();
    EXPECT_FLOAT_EQ(settings.StayHeight, 1.8f);
    EXPECT_FLOAT_EQ(capsule.Center().y, 0.9f);
    EXPECT_FLOAT_EQ(head.LocalPosition().y, 1.6f);
    EXPECT_TRUE(In<PlayerMovement::IdleState>());
}

TEST_F(MovementFixture, AJumpIsAcceptedForTheGraceTimeAfterWalkingOffALedge) {
    // With a grace time of 0.5 s, the jump asked after 0.3 s is accepted and the one after 0.6 s
    // is refused. The drop must be deep enough that the late case is still falling, since a landed
    // player could jump again.
    for (float late : {0.3f, 0.6f}) {
        SCOPED_TRACE(late);
        MovementRig fixture;
        fixture.Box(Vector3(0, 9.5f, 0), Vector3(4, 1, 4));  // a platform 10 m up, edge at z = 2
        fixture.body.SetPosition(Vector3(0, 10 + kSkin, 0));
        fixture.Start();
        fixture.movement.SetMoveVector(Vector2(0, 0.5f));
        while (!fixture.In<PlayerMovement::FallState>()) fixture.Frames(1);
        EXPECT_FLOAT_EQ(fixture.movement.PossibleJumpTimer(), 0.5f) << "JumpPossibleTime, set on leaving the ground";
        fixture.Seconds(late);
        fixture.movement.Jump();
        EXPECT_EQ(fixture.In<PlayerMovement::JumpState>(), late < 0.5f);
    }
}

TEST_F(MovementFixture, AJumpRisesAlongItsCurveLandsAndGrantsExperienceEveryTime) {
    Floor();
    Start();
    Frames(1);
    for (int jump = 1; jump <= 2; ++jump) {
        movement.Jump();
        ASSERT_TRUE(In<PlayerMovement::JumpState>());
        // The experience is granted by the state change itself, before a frame runs. The second
        // round expects exactly 10, so it also proves that the refused jumps in the loop below
        // granted nothing.
        EXPECT_EQ(leveling.AllLevelsXp(), 5 * jump);
        float peak = 0;
        while (In<PlayerMovement::JumpState>()) {
            movement.Jump();  // refused while jumping: the state is current already
            Frames(1);
            // A resting body floats kSkin above the floor, so that gap is taken off to get the
            // height of the jump alone.
            peak = std::max(peak, body.Position().y - kSkin);
        }
        EXPECT_NEAR(peak, 1.5f, 0.01f) << "the curve's top times JumpHeight";
        Frames(30);
        EXPECT_TRUE(In<PlayerMovement::IdleState>());
        EXPECT_NEAR(body.Position().y, kSkin, 1e-4f);
    }
}

TEST_F(MovementFixture, ChangingToTheCurrentStateDoesNothingAndARefusingStateIsAnError) {
    Floor();
    Start();
    Frames(1);
    // The counters are attached after the first frame, so the changes made while starting up are
    // not counted.
    int changes = 0, inits = 0;
    movement.OnStateChanged += [&](PlayerMovement::State&) { ++changes; };
    movement.GetState<PlayerMovement::IdleState>().OnInit += [&](PlayerMovement::State&) { ++inits; };
    movement.StateChange<PlayerMovement::IdleState>();
    EXPECT_EQ(changes + inits, 0);

    body.SetPosition(Vector3(0, 5, 0));
    Frames(40);  // off the ground for longer than the grace time
    ASSERT_TRUE(In<PlayerMovement::FallState>());
    try {
        // Unlike Jump, which returns quietly when refused, StateChange throws. The old state must
        // survive the throw, and no experience may be granted for the failed attempt.
        movement.StateChange<PlayerMovement::JumpState>();
        FAIL() << "the jump state refuses in the air";
    } catch (const Engine::InvalidOperation& e) {
        EXPECT_STREQ(e.what(), "State<JumpState> is can't change");
    }
    EXPECT_TRUE(In<PlayerMovement::FallState>());
    EXPECT_EQ(leveling.AllLevelsXp(), 0);
}

TEST_F(MovementFixture, CrouchStartsASlideWhenRunningACrouchWhenStandingAndNothingInTheAir) {
    struct Case {
        Vector2 input;
        float height;
        const char* state;
    };
    for (const Case& c : std::vector<Case>{{{0, 2}, 0, "SlideCrouchState"},
                                           {{0, 0.5f}, 0, "CrouchState"},
                                           {{0, 0}, 0, "CrouchState"},
                                           {{0, 2}, 5, "FallState"}}) {
        MovementRig fixture;
        fixture.Floor();
        fixture.body.SetPosition(Vector3(0, c.height + kSkin, 0));
        fixture.Start();
        fixture.movement.SetMoveVector(c.input);
        fixture.Frames(2);
        // TryCrouch returns true in all four cases, even in the air where the state stays
        // FallState, so its result does not tell whether a crouch began.
        EXPECT_TRUE(fixture.movement.TryCrouch());
        EXPECT_STREQ(fixture.StateName(), c.state) << c.input.y << " at " << c.height;
    }
}

TEST_F(MovementFixture, ACrouchLowersTheCapsuleAndStandsUpOnlyWhenAskedAndThereIsRoom) {
    Floor();
    // The underside is at 1.7 - 0.2 = 1.5, which lets a crouched capsule of 1.0 pass but not a
    // standing one of 1.8.
    Box(Vector3(0, 1.7f, 3), Vector3(2, 0.4f, 2));  // a low roof from z = 2 to 4
    Start();
    Frames(1);
    movement.TryCrouch();
    Frames(12);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.0f);
    EXPECT_FLOAT_EQ(head.LocalPosition().y, 0.8f) << "the head keeps its distance below the top";
    movement.SetMoveVector(Vector2(0, 0.5f));
    Frames(60);  // crouched walking is walking speed
    EXPECT_NEAR(body.Position().z, 3.0f, 1e-3f);
    movement.SetMoveVector(Vector2(0, 0));
    // The request to stand stays pending while it is blocked. Without the TryCrouch that follows,
    // the player would rise as soon as he left the roof.
    movement.Jump();  // asks to stand: no room under the roof
    Frames(10);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>());
    movement.TryCrouch();  // cancels the request
    movement.SetMoveVector(Vector2(0, 0.5f));
    // Another second at 3 m/s takes him from z = 3 to about 6, well past the roof's edge at 4.
    Frames(60);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>()) << "out from under the roof, but no longer asked";
    // With headroom the next frame leaves the crouch, straight into walking because the input is
    // still 0.5. The capsule's height is checked some frames later.
    movement.EndCrouch();
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::WalkState>());
    Frames(10);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.8f);
}

TEST_F(MovementFixture, ASlideRunsItsCurveAheadCrouchedThenStandsUp) {
    Floor();
    Start();
    movement.SetMoveVector(Vector2(0, 2));
    Frames(2);
    const float start = body.Position().z;
    movement.TryCrouch();
    // This turns the body by 45°. A slide that followed it would cover only about 3.75 × 0.71 =
    // 2.7 m along Z, outside the tolerance below.
    movement.SetRotateVector(Vector2(0.25f, 0));  // turning does not steer the slide
    int frames = 0;
    while (In<PlayerMovement::SlideCrouchState>()) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(static_cast<float>(frames) * kDt, 0.5f, kDt) << "until its timer passes SlideCrouchTime";
    // Speed factor from 2 down to 1 over half a second at MoveSpeed 5: about 3.75 m along +Z.
    EXPECT_NEAR(body.Position().z - start, 3.75f, 0.15f);
    EXPECT_TRUE(In<PlayerMovement::WalkState>());
    Frames(10);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.8f);
}

TEST_F(MovementFixture, WhileDisabledNothingAdvancesAndTheLastInputAppliesOnceOn) {
    Floor();
    Start();
    movement.SetMoveVector(Vector2(0, 1));
    Frames(2);
    movement.Enabled = false;
    const Vector3 at = body.Position();
    movement.SetRotateVector(Vector2(0.5f, 0));
    // The state and the grounded flag keep their last values although the body now hangs 3 m up.
    // The first enabled frame then both notices the air and applies the stored look input.
    body.SetPosition(at + Vector3(0, 3, 0));  // in the air: not even the ground test runs
    Frames(30);
    EXPECT_EQ(body.Position(), at + Vector3(0, 3, 0));
    EXPECT_TRUE(In<PlayerMovement::WalkState>());
    EXPECT_TRUE(movement.IsGrounded());
    movement.Enabled = true;
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::FallState>());
    EXPECT_NEAR(glm::dot(body.Forward(), Vector3(1, 0, 0)), 1.0f, 1e-5f);
}

}  // namespace
