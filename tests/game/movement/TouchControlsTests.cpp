/*
 * Presses, drags and lifts numbered fingers at screen points and checks which control answers,
 * what it reports and when it lets go. The joystick, look area and buttons raise their events
 * inside the touch call; the fixture records them in lists and counters, and the mobile controller
 * passes them on to the movement. Frames are stepped where something needs time: a first frame, a
 * pitch change, a state change or a hold. Later tests cover the hold button, the element-tree
 * button and the wiring of the HUD.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/services/Log.h"
#include "engine/ui/UIDocument.h"
#include "game/movement/MovementStates.h"
#include "tests/game/movement/TouchFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;

namespace {

// World position in the same pixels as the finger points, so a ring or knob can be compared with a
// touch directly.
Vector2 XY(const Engine::Transform& t) { return {t.Position().x, t.Position().y}; }

void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(TouchFixture, TheMobileControllerShowsTheControlsAndDrivesTheCore) {
    EXPECT_TRUE(touch->ActiveSelf()) << "the controls are shown on the controller's first frame";
    Down(0, {300, 300});
    // 150 px over the ring's radius of 100 gives 1.5; the length passes to the movement without
    // being cut to 1.
    Drag(0, {450, 300});
    EXPECT_FLOAT_EQ(movement.MoveDelta(), 1.5f);
    Up(0, {450, 300});
    ExpectNear(movement.MoveVector(), {0.0f, 0.0f});

    Down(1, {1480 + 75, 125});  // crouch, held
    EXPECT_TRUE(controller->CrouchHeld());
    Up(1, {1480 + 75, 125});
    EXPECT_FALSE(controller->CrouchHeld());
    // The tap also started a crouch, and a jump asked while crouched is just a request to stand
    // up. The player must be upright again before the press below can lead to JumpState.
    Frames(90);  // the tap's sticking time passes

    Down(2, {1765, 155});
    Frames(1);
    EXPECT_TRUE(In<PlayerMovement::JumpState>()) << StateName();
    Up(2, {1765, 155});
}

// The ring appears under the finger, so the press itself reports zero and later offsets count from
// that point. Until this finger lifts, its number owns the joystick; -1 means that nobody does.
TEST_F(TouchFixture, TheJoystickTakesOnePressInsideItsAreaAndFollowsThatFinger) {
    Engine::GameObject& ring = joystick->_joyBackground->GetGameObject();
    Engine::GameObject& knob = joystick->_joyHandle->GetGameObject();
    EXPECT_FALSE(ring.ActiveSelf());

    Down(0, {400, 950});  // above the joystick's area and left of the look area
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(ring.ActiveSelf());
    Up(0, {400, 950});

    Down(0, {300, 300});
    ASSERT_EQ(moves.size(), 1u);
    ExpectNear(moves.back(), {0, 0});
    EXPECT_TRUE(ring.ActiveSelf() && knob.ActiveSelf());
    ExpectNear(XY(ring.GetTransform()), {300, 300});
    ExpectNear(XY(knob.GetTransform()), {300, 300});

    Down(1, {200, 200});  // a second finger inside: ignored
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(joystick->PointerId(), 0);
    Drag(1, {260, 200});
    EXPECT_EQ(moves.size(), 1u);

    Drag(0, {450, 300});  // 150 px with a ring of 200 px
    ExpectNear(moves.back(), {1.5f, 0.0f});
    // The knob stops at the ring's edge, 300 + 100 = 400, while the reported value goes on to 1.5.
    ExpectNear(XY(knob.GetTransform()), {400, 300});
    Drag(0, {300, 100});
    ExpectNear(moves.back(), {0.0f, -2.0f});  // the output is not limited to the ring

    Up(0, {300, 100});
    ExpectNear(moves.back(), {0, 0});
    EXPECT_FALSE(ring.ActiveSelf() || knob.ActiveSelf());
    EXPECT_EQ(joystick->PointerId(), -1);
}

TEST(TouchControls, OnAScaledCanvasTheJoystickMeasuresInDrawnPixels) {
    TouchRig rig(1280, 720);  // a canvas unit is 2/3 of a pixel: the ring of 200 is 133.3 px wide
    rig.Frames(1);
    rig.Down(0, {200, 200});
    // The radius is 66.7 drawn pixels, so 100 px give 1.5, and the knob stops 66.7 px from the
    // press.
    rig.Drag(0, {300, 200});
    ExpectNear(rig.moves.back(), {1.5f, 0.0f});
    ExpectNear(XY(rig.joystick->_joyHandle->GetTransform()), {200 + 200.0f / 3.0f, 200}, 1e-3f);
}

// A drag reports the distance since the last point, divided by the screen height and multiplied by
// the look area's sensitivity; the movement then applies its own. Up is negative.
TEST_F(TouchFixture, AFullHeightUpwardSwipeTurnsByHalfATurnTimesBothSensitivities) {
    settings.Sensitive = 0.5f;
    look->SetSensitive(0.5f);
    Down(1, {1000, 0});
    ExpectNear(looks.back(), {0, 0});
    Drag(1, {1000, 1080});
    ExpectNear(looks.back(), {0.0f, -0.5f});
    Frames(1);
    // An upward pitch reads back as 315, so 360 is taken off to get -45.
    const float pitch = head.LocalEulerAngles().x - 360.0f;
    EXPECT_NEAR(pitch, -45.0f, 1e-3f) << "180 × 0.5 × 0.5 degrees, up";
    // 108 px of 1080 times 0.5 is 0.05. The y is 0 because the earlier swipe is not counted again.
    Drag(1, {1108, 1080});
    ExpectNear(looks.back(), {0.05f, 0.0f});
    Up(1, {1108, 1080});
    ExpectNear(looks.back(), {0, 0});
}

TEST_F(TouchFixture, ThreeFingersAtOnceEachReachOnlyTheirOwnControl) {
    Down(0, {300, 300});
    Drag(0, {450, 300});
    Down(1, {1000, 500});
    for (int i = 1; i <= 3; ++i) {
        // Each round moves the finger 10 px further, so equal reports of 10/1080 show that no
        // movement is lost or counted twice while the other fingers are busy.
        Drag(1, {1000.0f + 10.0f * i, 500});
        if (i == 2) {  // a jump tap meanwhile, inside the look area
            const std::size_t before = looks.size();
            Down(2, {1765, 155});
            Up(2, {1765, 155});
            EXPECT_EQ(looks.size(), before) << "the look area tracks finger 1 and ignores the tap";
        }
        Frames(1);
    }
    ASSERT_EQ(looks.size(), 4u);
    ExpectNear(looks[0], {0, 0});
    for (std::size_t i = 1; i < looks.size(); ++i) ExpectNear(looks[i], {10.0f / 1080.0f, 0.0f}, 1e-6f);
    EXPECT_EQ(jumps, 1);
    EXPECT_FLOAT_EQ(movement.MoveDelta(), 1.5f);
    EXPECT_EQ(moves.size(), 2u) << "the tap left the joystick alone";
}

TEST_F(TouchFixture, AFingerLeavingOneControlForAnotherEndsTheFirstAndStartsNothingElse) {
    // The joystick's finger is released over the look area: the look area never had it.
    Down(0, {300, 300});
    Drag(0, {1200, 500});
    Up(0, {1200, 500});
    ExpectNear(moves.back(), {0, 0});
    EXPECT_TRUE(looks.empty());
    EXPECT_FALSE(look->IsDragging());

    // Finger 0 lifts and presses Jump within one frame: the joystick hears only the release.
    Down(0, {300, 300});
    // Empties what the first half recorded, so the counts below cover just the release and the new
    // press.
    Clear();
    // No frame is stepped between these two calls, so the number 0 changes hands at once. The
    // joystick has to give it up on the release and must not take the press on the button for its
    // own.
    Up(0, {300, 300});
    Down(0, {1765, 155});
    ASSERT_EQ(moves.size(), 1u);
    ExpectNear(moves.back(), {0, 0});
    EXPECT_EQ(jumps, 1);
    EXPECT_FALSE(joystick->IsDragging());
    EXPECT_TRUE(look->IsDragging()) << "the look area covers the buttons, so the press starts a look drag too";
    Up(0, {1765, 155});
}

// A button keeps its finger until that finger lifts, wherever that happens. The two buttons differ
// when disabled: crouch ignores presses, jump still takes them, which brings `jumps` to 2 with the
// first press.
TEST_F(TouchFixture, AButtonReleasedAnywhereRaisesItsUpAndOnlyActiveButtonsHearPresses) {
    int ups = 0;
    jump->OnPointerUp += [&] { ++ups; };
    Down(0, {1765, 155});
    Drag(0, {200, 900});
    Up(0, {200, 900});
    EXPECT_EQ(ups, 1);

    int crouches = 0;
    crouch->OnPointerDown += [&] { ++crouches; };
    crouch->SetEnabled(false);
    Down(1, {1555, 125});
    Up(1, {1555, 125});
    EXPECT_EQ(crouches, 0);
    crouch->SetEnabled(true);
    jump->SetEnabled(false);  // the jump button hears everything regardless
    Down(1, {1765, 155});
    EXPECT_EQ(jumps, 2);
    Up(1, {1765, 155});
}

TEST_F(TouchFixture, AControlThatGoesAwayWhileHeldLetsGoOfItsFinger) {
    int crouchUps = 0;
    crouch->OnPointerUp += [&] { ++crouchUps; };
    Down(0, {1555, 125});
    EXPECT_TRUE(controller->CrouchHeld());
    // Hiding the button raises its release at once, so the crouch is not left held. The real lift
    // that follows finds no finger to release, and the count stays at 1.
    crouch->GetGameObject().SetActive(false);
    EXPECT_EQ(crouchUps, 1);
    EXPECT_FALSE(controller->CrouchHeld());
    Up(0, {1555, 125});
    EXPECT_EQ(crouchUps, 1) << "no second release";
    crouch->GetGameObject().SetActive(true);
    Down(0, {1555, 125});  // the number reused: a fresh press, accepted
    Up(0, {1555, 125});
    EXPECT_EQ(crouchUps, 2);
}

// Three controls are held at once and hidden together through the UI selector. The joystick and
// look area each report one final zero and the jump button one release; what the same fingers do
// afterwards reaches nobody.
TEST_F(TouchFixture, HidingTheHUDReleasesEveryFingerItHeld) {
    Engine::GameObject& inventory = world.CreateObject("Inventory");
    selector.AddUI(*hud);
    selector.SetDefaultUI(*hud);
    int jumpUps = 0;
    jump->OnPointerUp += [&] { ++jumpUps; };
    Down(0, {300, 300});
    Drag(0, {450, 300});
    Down(1, {1000, 500});
    Drag(1, {1010, 500});
    Down(2, {1765, 155});
    // Cleared after the presses, so the single entries expected below are the releases caused by
    // hiding.
    Clear();

    selector.EnableUI(inventory);
    EXPECT_FALSE(hud->ActiveSelf());
    ASSERT_EQ(moves.size(), 1u);
    ExpectNear(moves.back(), {0, 0});
    ExpectNear(movement.MoveVector(), {0, 0});
    ASSERT_EQ(looks.size(), 1u);
    ExpectNear(looks.back(), {0, 0});
    EXPECT_EQ(jumpUps, 1);

    Drag(0, {500, 300});
    Drag(1, {1100, 500});
    Up(2, {1765, 155});
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(looks.size(), 1u);
    EXPECT_EQ(jumpUps, 1);
}

// A control accepts presses only once it has had a frame. The same press is made twice, before and
// after that frame, and the second one counts.
TEST(TouchControls, APressBeforeTheControlsFirstFrameIsNotTheirs) {
    TouchRig rig;
    rig.touch->SetActive(true);  // shown before any frame ran
    rig.Down(0, {300, 300});
    EXPECT_TRUE(rig.moves.empty());
    rig.Up(0, {300, 300});
    rig.Frames(1);
    rig.Down(0, {300, 300});
    EXPECT_EQ(rig.moves.size(), 1u);
}

// Offsets are measured in halves of the ring's width, so a width of 0 leaves no scale to report
// in. The joystick logs an error naming its path and stays out of use, while the frames go on.
TEST(TouchControls, AJoystickWhoseRingHasNoWidthIsRefusedAtItsFirstFrame) {
    TouchRig rig;
    rig.joystick->_joyBackground->SetSizeDelta({0, 200});
    Engine::LogCapture log;
    rig.Frames(2);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Joystick on HUD/TouchControls/Joystick Area: its ring"));
    rig.Down(0, {300, 300});
    EXPECT_TRUE(rig.moves.empty()) << "the refused joystick takes no press";
}

TEST_F(TouchFixture, AnEmptyInteractButtonEntryIsRefused) {
    // Adds an entry that points to no button, which validation must reject.
    controls->InteractButtons.emplace_back();
    EXPECT_THROW(controls->OnValidate(), std::invalid_argument);
}

// ---- Hold button ------------------------------------------------------------------------------

struct HoldFixture : TouchFixture {
    Engine::Slider* slider = nullptr;
    HoldableButton* hold = nullptr;
    int held = 0;
    // Puts the button 200 above the centre of the HUD, at (960, 740), where Press and Release aim.
    // The duration and slider are assigned before the first frame, which is stepped last.
    void SetUp() override {
        TouchFixture::SetUp();
        Engine::GameObject& go =
            Rect("Hold", *hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {200, 80}).GetGameObject();
        go.AddComponent<Engine::Image>();
        slider =
            &Rect("Bar", go, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 10}).GetGameObject().AddComponent<Engine::Slider>();
        hold = &go.AddComponent<HoldableButton>();
        hold->_duration = 0.5f;
        hold->_slider = *slider;
        hold->OnHeld.AddListener([this] { ++held; });
        Frames(1);
    }
    void Press(int finger) { Down(finger, {960, 740}); }
    void Release(int finger) { Up(finger, {960, 740}); }
};

// The slider counts seconds, not a fraction: its maximum is the duration of 0.5. A hold of 1 s
// goes on for twice that, yet raises once and rests at the maximum until the release sets it back
// to 0.
TEST_F(HoldFixture, AShortHoldResetsAndALongOneRaisesOnceAndStaysFull) {
    Press(0);
    Seconds(0.3f);
    EXPECT_GT(slider->Value(), 0.2f);
    Release(0);
    EXPECT_FLOAT_EQ(slider->Value(), 0.0f);
    Seconds(0.5f);
    EXPECT_EQ(held, 0);

    Press(0);
    Seconds(1.0f);
    EXPECT_EQ(held, 1);
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    EXPECT_FLOAT_EQ(slider->MaxValue(), 0.5f);
    Release(0);
    EXPECT_FLOAT_EQ(slider->Value(), 0.0f);
    EXPECT_EQ(held, 1);
}

TEST_F(HoldFixture, ASecondPressRestartsTheHoldAndAHiddenButtonLetsGo) {
    Press(0);
    Seconds(0.3f);
    // The new press starts again from 0. After 0.6 s in total the second hold is only 0.3 s old,
    // so nothing is raised yet; a first timer still running would have fired at 0.5 s.
    Press(1);  // the first timer must not run on unseen
    Seconds(0.3f);
    EXPECT_EQ(held, 0);
    Seconds(0.3f);
    EXPECT_EQ(held, 1);
    Release(0);
    Release(1);

    Press(0);
    Seconds(0.2f);
    hold->SetEnabled(false);  // disabled while held: released
    EXPECT_FALSE(hold->IsHolding());
    EXPECT_FLOAT_EQ(slider->Value(), 0.0f);
    // Together with the 0.2 s before, this passes the duration, so a timer that survived the
    // disabling would raise a second time.
    Seconds(0.5f);
    EXPECT_EQ(held, 1);
}

// ---- Element-tree button ------------------------------------------------------------------------

TEST_F(TouchFixture, AButtonListenerSubscribesToTheNamedButtonOfItsDocument) {
    Engine::GameObject& go = world.CreateObject("Menu");
    auto& document = go.AddComponent<Engine::UIDocument>();
    auto button = std::make_shared<Engine::UIElements::Button>();
    button->name = "button";
    document.rootVisualElement()->Add(button);
    auto& listener = go.AddComponent<UI::ButtonListener>();
    listener._document = document;

    int clicks = 0;
    // Kept in a variable because the same callback has to be handed to both calls: unsubscribing
    // needs to recognise what was subscribed.
    const Engine::Callback<void()> handler([&] { ++clicks; });
    listener.SubscribeOnClicked(handler);
    button->clicked.Raise();
    EXPECT_EQ(clicks, 1);
    listener.UnsubscribeOnClicked(handler);
    button->clicked.Raise();
    EXPECT_EQ(clicks, 1);

    listener._buttonName = "start";
    auto& other = go.AddComponent<UI::ButtonListener>();
    other._document = document;
    other._buttonName = "start";
    try {
        other.SubscribeOnClicked(handler);
        FAIL() << "no button named start";
    } catch (const Engine::InvalidOperation& e) {
        // The message must give both the name searched for and the object that owns the listener,
        // so that the wrong setting can be found in the scene.
        EXPECT_NE(std::string(e.what()).find("\"start\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Menu"), std::string::npos) << e.what();
    }
}

// Construct must throw as soon as the HUD has no touch controls, and its message must name both
// the HUD and the FPSController that was not set.
TEST(TouchControls, AHUDWithoutTouchControlsIsAWiringErrorNamingIt) {
    TouchRig rig;
    rig.gameUI->SetFPSController(nullptr);
    Movement::Controllers::MobileMovementController other;
    try {
        other.Construct(*rig.gameUI);
        FAIL() << "no touch controls";
    } catch (const Engine::InvalidOperation& e) {
        EXPECT_NE(std::string(e.what()).find("HUD"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("FPSController"), std::string::npos) << e.what();
    }
}

}  // namespace
