/*
 * Simulated keys, mouse and sticks, or direct calls, go into a movement controller, and the tests
 * read the result from the movement core: its state, move and rotate vectors, and the transforms
 * of body and head. The fixture loads the shipped axes, registers the feed, starts the core on a
 * floor and then attaches the controller. Input handed to the feed takes effect when the next
 * frame polls it, so a test sets input, steps frames and then checks. The crouch tests count
 * frames of 1/60 s to pin down the timers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/InputAxis.h"
#include "engine/physics/Collider.h"
#include "game/movement/Controllers/JoystickMovementController.h"
#include "game/movement/Controllers/KeyboardMouseMovementController.h"
#include "tests/game/movement/MovementFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;
using Engine::KeyCode;
using Velkor::Movement::Controllers::JoystickMovementController;
using Velkor::Movement::Controllers::KeyboardMouseMovementController;

namespace {

// The player on a floor with the shipped input axes and one controller of type T.
template <class T>
struct ControllerFixture : MovementFixture {
    Engine::Input& input = world.Module<Engine::Input>();
    TestInput feed;
    T* controller = nullptr;

    // The axes and the feed are in place before the first frame, and the movement core is started
    // before the controller is given it. The closing frame lets the new component run once before
    // a test touches it.
    void SetUp() override {
        std::string error;
        auto axes = Engine::LoadInputAxes(std::string(VELKOR_CONTENT_DIR) + "/input/InputAxes.json", error);
        ASSERT_TRUE(axes) << error;
        input.SetAxes(std::move(*axes));
        input.AddSource(feed);
        Floor();
        Start();
        controller = &bodyObject.AddComponent<T>();
        // The call names the base class because a derived controller may have a Construct of its
        // own, as the keyboard one does for the raycaster, and that would hide this overload.
        controller->Movement::MovementController::Construct(movement, settings);
        Frames(1);
    }
    // The feed is a member of the derived fixture and dies before the world in the base, so the
    // input module must let go of it first.
    void TearDown() override { input.RemoveSource(feed); }
};

using KeyboardFixture = ControllerFixture<KeyboardMouseMovementController>;
using JoystickFixture = ControllerFixture<JoystickMovementController>;
using CrouchFixture = ControllerFixture<Movement::MovementController>;

TEST_F(KeyboardFixture, KeysWalkShiftRunsAndDiagonalsAreNormalisedFirst) {
    struct Case {
        std::vector<KeyCode> keys;
        float delta;
        Vector2 direction;
    };
    // W and D together give (1, 1), of length 1.41. Normalised, both parts become 0.7071, and the
    // delta stays at 0.5 walking or 2 running, so a diagonal is no faster. The case without keys
    // checks that a zero vector comes out as zero and not as NaN.
    const float d = std::sqrt(0.5f);
    for (const Case& c : std::vector<Case>{{{KeyCode::W}, 0.5f, {0, 1}},
                                           {{KeyCode::W, KeyCode::LeftShift}, 2.0f, {0, 1}},
                                           {{KeyCode::W, KeyCode::D}, 0.5f, {d, d}},
                                           {{KeyCode::W, KeyCode::D, KeyCode::LeftShift}, 2.0f, {d, d}},
                                           {{KeyCode::S}, 0.5f, {0, -1}},
                                           {{}, 0.0f, {0, 0}}}) {
        for (KeyCode k : c.keys) feed.Press(k);
        Frames(30);  // the key axes have reached full deflection
        EXPECT_FLOAT_EQ(movement.MoveDelta(), c.delta);
        EXPECT_NEAR(movement.MoveVector().x, c.direction.x, 1e-5f);
        EXPECT_NEAR(movement.MoveVector().y, c.direction.y, 1e-5f);
        // Releasing and waiting brings the axes back to rest, so one case does not leak into the
        // next.
        for (KeyCode k : c.keys) feed.Release(k);
        Frames(30);
    }
}

TEST_F(KeyboardFixture, AReleasedKeyStopsThePlayerWithinTwoFrames) {
    // W and D cover the forward and the sideways axis, which have their own release settings.
    for (const KeyCode key : {KeyCode::W, KeyCode::D}) {
        feed.Press(key);
        Frames(30);
        ASSERT_GT(movement.MoveDelta(), 0.0f);
        feed.Release(key);
        Frames(2);
        EXPECT_EQ(movement.MoveDelta(), 0.0f) << "the shipped key axes let go at once";
        Frames(5);
    }
}

TEST_F(KeyboardFixture, TheMouseLooksOnlyWhileHHasLockedTheCursor) {
    feed.mouse = Vector2(900, 0);  // "Mouse X" is 0.1 per pixel: 90, a half turn if it applied
    Frames(1);
    // Forward still being +Z shows that the movement was dropped, since a half turn would give a
    // dot product of -1.
    EXPECT_NEAR(glm::dot(body.Forward(), Vector3(0, 0, 1)), 1.0f, 1e-5f);

    feed.Press(KeyCode::H);
    Frames(1);
    EXPECT_EQ(input.CursorLockState(), Engine::CursorLockMode::Locked);
    EXPECT_FALSE(input.CursorVisible());
    // 450 pixels × 0.1 = 45. The feed clears its mouse movement once polled, so the turn is
    // applied for one frame and not repeated.
    feed.mouse = Vector2(450, 0);  // 45 / 90 = 0.5: a quarter turn to the right
    Frames(1);
    EXPECT_NEAR(glm::dot(body.Forward(), Vector3(1, 0, 0)), 1.0f, 1e-5f);
    feed.mouse = Vector2(0, 90);  // upwards: 9 / -90 × 180 = 18° up
    Frames(1);
    // Looking up is a negative pitch, and the angle is read back in the range from 0 to 360: -18
    // becomes 342.
    EXPECT_NEAR(head.LocalEulerAngles().x, 360.0f - 18.0f, 1e-3f);

    // The lock toggles on a new press, so the key has to go up before the second press can free
    // the cursor.
    feed.Release(KeyCode::H);
    Frames(1);
    feed.Press(KeyCode::H);
    Frames(1);
    EXPECT_EQ(input.CursorLockState(), Engine::CursorLockMode::None);
    EXPECT_TRUE(input.CursorVisible());
}

TEST_F(KeyboardFixture, SpaceJumpsAndLeftControlCrouches) {
    feed.Press(KeyCode::Space);
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::JumpState>());
    feed.Release(KeyCode::Space);
    // Forty frames, two thirds of a second, let the jump run out and the body land before the
    // crouch is tried.
    Frames(40);
    feed.Press(KeyCode::LeftControl);
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>());
    EXPECT_TRUE(controller->CrouchHeld());
}

TEST_F(JoystickFixture, TheSticksPassThroughAndTheButtonsJumpAndCrouch) {
    feed.sticks = {{Engine::GamepadAxis::LeftY, -0.5f}};  // pushed half up: the pad reports up as negative
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::WalkState>());
    // (0.5 - 0.19) / 0.81 is about 0.383, which walks. Full deflection gives 0.81 / 0.81 = 1,
    // which is enough to run.
    EXPECT_NEAR(movement.MoveDelta(), (0.5f - 0.19f) / 0.81f, 1e-5f) << "the stick after its dead zone";
    EXPECT_FALSE(movement.GetState<PlayerMovement::WalkState>().IsRun());
    feed.sticks = {{Engine::GamepadAxis::LeftY, -1.0f}, {Engine::GamepadAxis::RightX, 1.0f}};
    Frames(1);
    EXPECT_TRUE(movement.GetState<PlayerMovement::WalkState>().IsRun());
    const Vector3 turned = body.Forward();
    EXPECT_NEAR(std::atan2(turned.x, turned.z) * Engine::Math::kRad2Deg, 2.0f, 1e-3f) << "axis × 2° per frame";

    // The feed forgets its sticks after one poll and an empty list sends nothing, so letting go
    // has to be sent as an explicit zero.
    feed.sticks = {{Engine::GamepadAxis::LeftY, 0.0f}, {Engine::GamepadAxis::RightX, 0.0f}};
    feed.Press(KeyCode::GamepadEast);
    Frames(2);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>());
    feed.Release(KeyCode::GamepadEast);  // held past the tap time: stand at the release
    // 20 frames are a third of a second, well inside the one-second sticking wait, so the crouch
    // must still hold.
    Frames(20);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>()) << "a tap keeps the crouch";
    feed.Press(KeyCode::GamepadSouth);  // jump while crouched stands up
    Frames(2);
    EXPECT_TRUE(In<PlayerMovement::IdleState>());
}

// Frames until the crouch ends, counted from now.
int FramesUntilStanding(MovementFixture& f, int limit = 200) {
    // The state is read after the step, so a crouch that ends in the next frame gives 1, not 0.
    // The -1 for running out of frames lies outside the tolerance of the callers.
    for (int i = 1; i <= limit; ++i) {
        f.Frames(1);
        if (!f.In<PlayerMovement::CrouchState>()) return i;
    }
    return -1;
}

TEST_F(CrouchFixture, ATapStaysCrouchedForTheStickingTimeAndAHoldStandsAtTheRelease) {
    struct Case {
        int heldFrames;   // 1/60 s each
        int standsAfter;  // frames after the release
    };
    // Tap (0.05 s): a sticking wait of 1 s; hold (0.5 s): the next tick stands.
    for (const Case& c : std::vector<Case>{{3, 61}, {30, 1}}) {
        controller->CrouchDown();
        EXPECT_TRUE(In<PlayerMovement::CrouchState>());
        Frames(c.heldFrames);
        controller->CrouchUp();
        // The tap waits 60 frames and stands on the tick after, 61. The tolerance of one frame
        // absorbs rounding in the summed frame times.
        EXPECT_NEAR(FramesUntilStanding(*this), c.standsAfter, 1) << "held " << c.heldFrames << " frames";
    }
}

TEST_F(CrouchFixture, TheTimersCountUnscaledTime) {
    // At a quarter of the speed, a wait in scaled time would last 240 frames, past the helper's
    // limit of 200, and come back as -1.
    world.GetTime().SetTimeScale(0.25f);
    controller->CrouchDown();
    Frames(3);
    controller->CrouchUp();
    EXPECT_NEAR(FramesUntilStanding(*this), 61, 1);
}

TEST_F(CrouchFixture, AJumpDuringTheStickingWaitStandsAtOnceAndCancelsTheWait) {
    controller->CrouchDown();
    Frames(3);
    controller->CrouchUp();
    // This is 0.3 s into the one-second wait. The crouch that follows is held for 1.5 s, so the
    // remaining 0.7 s would run out within it if the jump had not cancelled the wait.
    Seconds(0.3f);
    controller->Jump();
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::IdleState>());
    controller->CrouchDown();  // held this time, across the moment the old wait would have ended
    Seconds(1.5f);
    EXPECT_TRUE(In<PlayerMovement::CrouchState>());
}

TEST_F(CrouchFixture, ANewPressDoesNotStopARunningStickingWait) {
    controller->CrouchDown();
    Frames(3);
    controller->CrouchUp();
    Seconds(0.5f);
    controller->CrouchDown();  // still crouched: cancels a pending stand-up, the wait runs on
    // 0.5 s + 0.6 s = 1.1 s since the release, just past the wait of 1 s.
    Seconds(0.6f);
    EXPECT_TRUE(In<PlayerMovement::IdleState>()) << "the wait asked to stand although the crouch is held";
}

TEST_F(CrouchFixture, ADisabledControllerIgnoresPressesButNotTheReleaseOfAnEarlierOne) {
    controller->CrouchDown();
    // Half a second counts as a hold, so the release stands the player up on the next tick, even
    // though the controller is disabled by then.
    Frames(30);
    controller->SetEnabled(false);
    controller->CrouchUp();
    EXPECT_NEAR(FramesUntilStanding(*this), 1, 0);
    controller->CrouchDown();
    controller->Jump();
    Frames(2);
    EXPECT_TRUE(In<PlayerMovement::IdleState>());
    // Being disabled stops the crouch and jump presses, but move and rotate values handed in
    // directly still reach the movement core.
    controller->ChangeMove(Vector2(0, 1));
    controller->ChangeRotate(Vector2(0.1f, 0));
    EXPECT_FLOAT_EQ(movement.MoveDelta(), 1.0f);
    EXPECT_FLOAT_EQ(movement.RotateVector().x, 0.1f);
}

TEST_F(KeyboardFixture, EInteractsWithWhatTheLastRayFoundWhileEnabled) {
    Installers::PlayerInteractableSettings reach{.RayLength = 2.0f, .CollideLayer = 1 << 10};
    InteractableRaycaster raycaster;
    raycaster.Construct(reach, head);
    raycaster.Initialize();
    controller->Construct(raycaster);
    Engine::GameObject& lever = world.CreateObject("Lever");
    lever.SetLayer(10);
    // The lever's near face is 1.5 - 0.25 = 1.25 m from the head, inside the ray length of 2, and
    // its layer 10 matches the mask 1 << 10.
    lever.GetTransform().SetPosition(head.Position() + head.Forward() * 1.5f);
    lever.AddComponent<Engine::BoxCollider>().SetSize(Vector3(0.5f));
    int interactions = 0;
    auto counted = lever.AddComponent<Interactable>().OnInteract.SubscribeScoped([&] { ++interactions; });
    // The key goes up again at the end, so the next call is a new press and not a held key.
    auto press = [&] {
        feed.Press(KeyCode::E);
        Frames(1);
        feed.Release(KeyCode::E);
        Frames(1);
    };

    press();
    EXPECT_EQ(interactions, 0) << "no ray has ticked yet";
    raycaster.Tick();
    press();
    EXPECT_EQ(interactions, 1);
    controller->SetEnabled(false);
    // The raycaster still has the lever from its last tick, so the unchanged count is due to the
    // disabled controller and not to a lost target.
    press();
    EXPECT_EQ(interactions, 1) << "a disabled controller reads no keys";
}

}  // namespace
