/*
 * The movement core is run through wall runs, slides, jumps and crouches among boxes placed so
 * that one rule at a time decides the outcome. A test builds its boxes, starts the core, sets a
 * move vector and steps frames, then reads the state, tilt, position, capsule height or
 * experience. Some tests record state changes to check the order of the states passed through. The
 * move vector stays set until it is replaced, so the body keeps pressing on while a test waits.
 * One test loads the player template and checks its hierarchy without stepping a frame.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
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
        // The box is centred half its thickness behind the face: 0.6 gives a centre of 1.1 and a
        // box from 0.6 to 1.6. For -0.55 the centre is -1.05. In length it runs from z = -5 to 35,
        // which leaves room for a full wall run.
        Box(Vector3(face + (face > 0 ? thickness : -thickness) * 0.5f, 2.0f, 15.0f), Vector3(thickness, 4.0f, 40.0f));
    }
    // Runs diagonally towards `side` (+1 right, −1 left), jumps, and waits for the wall run.
    bool RunAndJumpTowards(float side, int frames = 40) {
        movement.SetMoveVector(Vector2(side, 1.0f) * 2.0f);
        // Two frames let the run take hold before the jump.
        Frames(2);
        movement.Jump();
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            // The return comes on the first frame of the wall run, so callers measure time and
            // distance from its start. False means the frames ran out.
            if (In<WallRun>()) return true;
        }
        return false;
    }
    std::vector<std::string> states;
    // Only changes after this call are recorded, so the moment of the call decides which states a
    // test sees. The handler keeps a pointer to the fixture.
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
    // 1.2 × 5 × 0.3 s = 1.8 m over the 18 frames.
    EXPECT_NEAR(moved.z, 1.2f * 5.0f * 0.3f, 0.02f) << "speed curve 1.2 × MoveSpeed";
    EXPECT_GT(moved.y, 0.0f) << "the height curve lifts";
    while (In<WallRun>()) Frames(1);
    EXPECT_EQ(states, (std::vector<std::string>{"WalkState", "JumpState", "WallRunState", "FallState"}))
        << "time up: a fall";
    // The tilt tweens back after the run has ended, so it is given the same 0.3 s again.
    Frames(18);
    EXPECT_NEAR(movement.GetState<WallRun>().Tilt(), 0.0f, 1e-3f);
}

TEST_F(WallFixture, WithWallsOnBothSidesTheLeftOneIsRun) {
    Floor();
    // Both faces lie 0.55 from the middle, so both walls qualify in the air and the test shows
    // which one is picked.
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

    // One second lets the body come down again, since a new wall run needs a touch of the ground
    // first.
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
        // A gtest fixture is abstract without a TestBody, so this empty one lets a fresh rig be
        // built for each angle. Every rig points the global leveling at its own object and clears
        // it when destroyed, so after this loop the outer fixture's leveling is no longer the one
        // in use.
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
        // The rotate vector is in half turns: -61 / 180 turns the body by 61°, one degree past the
        // jump angle of 60, while 20° stays well below it.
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
    // The move vector still points into the wall, so the rule under test is what keeps the run
    // from starting again. The loop ends at the landing or after one second, and the assertion
    // below tells these two apart.
    for (int i = 0; i < 60 && !movement.IsGrounded(); ++i) {
        Frames(1);
        EXPECT_FALSE(In<WallRun>()) << "still pressing into the wall";
    }
    ASSERT_TRUE(movement.IsGrounded());
    Frames(2);
    EXPECT_TRUE(RunAndJumpTowards(+1)) << "again after touching the ground";
}

// The skin width the player template ships with.
float ShippedSkin() {
    // The value is read from the template's JSON, so the test follows the content when it changes.
    // The first character controller among the root's components counts, and -1 means there is
    // none.
    std::ifstream in(std::string(VELKOR_CONTENT_DIR) + "/templates/Player.json");
    const nlohmann::json player = nlohmann::json::parse(in);
    for (const auto& component : player["root"]["components"])
        if (component["$type"] == "CharacterController") return component["SkinWidth"].get<float>();
    return -1.0f;
}

TEST_F(WallFixture, WithTheShippedSkinASlideAndAWallRunEndAtAWallAhead) {
    const float skin = ShippedSkin();
    capsule.SetSkinWidth(skin);
    Floor();
    Wall(0.6f);                                     // the side wall to run along
    // The box is 1 m deep around z = 3, so its near face is at z = 2.5. At 6 m wide it reaches
    // past the side wall's face and leaves no gap to slip through.
    Box(Vector3(0, 2.0f, 3.0f), Vector3(6, 4, 1));  // and a wall ahead, across the way
    body.SetPosition(Vector3(0, skin, 0));
    Start();
    movement.SetMoveVector(Vector2(0, 2));
    Frames(5);
    movement.TryCrouch();
    ASSERT_TRUE(In<PlayerMovement::SlideCrouchState>());
    int pushing = 0;  // frames spent in the slide against the wall
    while (In<PlayerMovement::SlideCrouchState>() && pushing < 60) {
        const float z = body.Position().z;
        Frames(1);
        // A frame that moves the body less than 0.1 mm forward counts as blocked. The loop also
        // stops at 60 such frames, so a slide that hangs fails the check and does not stall the
        // test.
        pushing += body.Position().z - z < 1e-4f ? 1 : 0;
    }
    EXPECT_LE(pushing, 2) << "a slide blocked ahead ends, rather than pushing until its time is up";

    // Back to the start with no movement asked for: the 60 frames end whatever state the slide
    // left behind before the wall run is tried.
    body.SetPosition(Vector3(0, skin, 0));
    movement.SetMoveVector(Vector2(0, 0));
    Frames(60);
    ASSERT_TRUE(RunAndJumpTowards(+1)) << "the side wall still holds a wall run";
    int hanging = 0;
    while (In<WallRun>() && hanging < 120) {
        const float z = body.Position().z;
        Frames(1);
        hanging += body.Position().z - z < 1e-4f ? 1 : 0;
    }
    EXPECT_LE(hanging, 2) << "a wall run that meets a wall ahead ends";
}

TEST(PlayerTemplate, TheViewModelFollowsTheHeadsPitch) {
    Engine::World world;
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    library.SetRoot(VELKOR_CONTENT_DIR);
    Engine::LoadStatus status;
    Engine::GameObject* player = library.LoadTemplate("templates/Player.json", &status);
    ASSERT_TRUE(player) << status.Message();
    Engine::Transform* head = player->GetTransform().Find("Head");
    Engine::Transform* arm = player->GetTransform().Find("Head/View/Arms/Shoulder/Arm");
    ASSERT_TRUE(head && arm) << "the view model hangs under the head";
    const Vector3 level = arm->Position();
    EXPECT_NEAR(level.y, 1.6f - 0.36f, 1e-4f);  // the head 1.6 m up, the arms 0.36 m below it
    // A negative pitch looks up. The arm is ahead of the head, so turning the head has to swing it
    // upwards, and this works through the parent chain alone.
    head->SetLocalEulerAngles(Vector3(-40.0f, 0.0f, 0.0f));  // looking up
    EXPECT_GT(arm->Position().y, level.y + 0.2f);
}

TEST_F(MovementFixture, AJumpUnderALowCeilingEndsWhenTheHeadMeetsIt) {
    Floor();
    Box(Vector3(0, 2.3f + 0.5f, 0), Vector3(4, 1, 4));  // 0.5 m above the standing capsule
    Start();
    Frames(2);
    movement.Jump();
    ASSERT_TRUE(In<PlayerMovement::JumpState>());
    int frames = 0;
    while (In<PlayerMovement::JumpState>() && frames < 60) {
        Frames(1);
        ++frames;
    }
    // The jump curve peaks at half its length, so ending in less than half the jump time means
    // ending on the way up.
    EXPECT_LT(frames, static_cast<int>(settings.JumpTime / kDt) / 2) << "ended at the ceiling, not by time";
}

TEST_F(MovementFixture, ASlideThatEndsUnderARoofLowerThanStandingStaysCrouched) {
    Floor();
    // The roof spans z = 2 to 18, so a slide begun near z = 1 ends well under it. Its underside at
    // 1.5 m clears the crouched 1.0 m but not the standing 1.8 m.
    Box(Vector3(0, 1.5f + 0.5f, 10), Vector3(4, 1, 16));  // a roof 1.5 m up: crouched fits, standing does not
    body.SetPosition(Vector3(0, kSkin, -2));
    Start();
    movement.SetMoveVector(Vector2(0, 2));
    while (body.Position().z < 1.0f) Frames(1);
    movement.TryCrouch();
    while (In<PlayerMovement::SlideCrouchState>()) Frames(1);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>()) << movement.CurrentState().Name();
    EXPECT_FLOAT_EQ(capsule.Height(), 1.0f) << "no stand-up into the roof";
}

TEST_F(MovementFixture, ASlideIntoALowTunnelTurnsIntoACrouchThatStandsOnceOut) {
    Floor();
    // The ceiling lies 0.09 above the crouched capsule's top (1.0 tall, standing 0.08 up).
    Box(Vector3(0, 1.17f + 0.5f, 6), Vector3(4, 1, 4));  // from z = 4 to 8
    body.SetPosition(Vector3(0, kSkin, -2));
    Start();
    std::vector<std::string> states;
    // The recording begins before the move vector is set, so the first walk is part of the
    // expected list.
    movement.OnStateChanged += [&](PlayerMovement::State& s) { states.emplace_back(s.Name()); };
    movement.SetMoveVector(Vector2(0, 2));
    while (body.Position().z < 0.5f) Frames(1);  // a slide of about 3.8 m ends under the ceiling
    // From z = 0.5 a slide of 3.8 m ends near 4.3, just inside the ceiling that starts at 4. A
    // longer or shorter slide in the settings would need a new starting point.
    movement.TryCrouch();
    while (In<PlayerMovement::SlideCrouchState>()) Frames(1);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>());
    // No crouch is being held here. The flag marks a crouch that is to end by itself as soon as
    // there is room.
    EXPECT_TRUE(movement.GetState<PlayerMovement::CrouchState>().TryStay);
    EXPECT_GT(body.Position().z, 4.0f);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.0f) << "no stand-up tween under the ceiling";
    while (In<PlayerMovement::CrouchState>() && body.Position().z < 12) Frames(1);
    // The wait above gives up at z = 12, and the state list below then shows whether the crouch
    // really ended in a walk.
    EXPECT_GT(body.Position().z, 8.0f) << "crouched until clear of the ceiling";
    EXPECT_EQ(states, (std::vector<std::string>{"WalkState", "SlideCrouchState", "CrouchState", "WalkState"}));
    // The capsule grows back over several frames, so the full height is checked a little after the
    // change of state.
    Frames(10);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.8f);
}

}  // namespace
