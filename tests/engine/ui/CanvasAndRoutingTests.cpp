/*
 * Exercises the UI layer end to end with GoogleTest: canvas scaling, anchored rectangles, text
 * measuring, pointer routing, sliders, tweens, layout groups and a look-at constraint. Apart from
 * the pure scale-factor check, the tests run on the UIWorld fixture, whose canvas starts at 1280
 * by 720 pixels against a 1920 by 1080 reference, so one canvas unit is two thirds of a pixel.
 * Pointer tests place rectangles in canvas units, turn positions into pixels with Pixel, drive
 * Down, Move and Up, then compare a Recorder's log or click counters. Layout and timing take
 * effect through world.Step or ui.EnsureLayout, so these come before the values that depend on
 * them are read.
 */
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "UITestSupport.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/LookAtConstraint.h"
#include "engine/ui/TextMeasure.h"

using namespace UITests;

namespace {

// Pixel width expected for "Hello, world" in the regular face at size 28; it belongs to one
// particular baked font, so a different font or bake needs a new figure.
constexpr float kHelloWidth28 = 142.49f;

// Checks the axes separately so that a failure names the one that is off. GoogleTest reports the
// line inside this helper, not the caller's.
void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

// The screen rectangle (pixels) of a rectangle, from its world corners.
Engine::Rect PixelRect(const RectTransform& rect) {
    // Only two opposite corners are transformed, so the result is the true screen rectangle only
    // while the rectangle is not rotated; under rotation the differences no longer give its sides.
    const Engine::Rect r = rect.Rect();
    const Vector3 lo = rect.GetTransform().TransformPoint({r.x, r.y, 0});
    const Vector3 hi = rect.GetTransform().TransformPoint({r.XMax(), r.YMax(), 0});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

/// Writes down every pointer call it gets.
struct Recorder final : Behaviour, IPointerDownHandler, IPointerMoveHandler, IPointerUpHandler, IPointerClickHandler {
    // Each call appends its name, the pointer number and a trailing space, so one string
    // comparison checks the kind, the order and the number of calls at once.
    std::string log;
    void OnPointerDown(const PointerEvent& e) override { log += "down" + std::to_string(e.pointerId) + " "; }
    void OnPointerMove(const PointerEvent& e) override { log += "move" + std::to_string(e.pointerId) + " "; }
    void OnPointerUp(const PointerEvent& e) override { log += "up" + std::to_string(e.pointerId) + " "; }
    void OnPointerClick(const PointerEvent& e) override { log += "click" + std::to_string(e.pointerId) + " "; }
};

}  // namespace

TEST(CanvasScale, BlendsTheWidthAndHeightRatiosByTheMatch) {
    struct Case {
        Vector2 screen;
        float match;
        float expected;
    } cases[] = {{{1920, 1080}, 0.5f, 1.0f},
                 {{1280, 720}, 0.5f, 2.0f / 3.0f},
                 {{1024, 768}, 0.5f, 0.6158f},
                 {{1024, 768}, 0.0f, 1024.0f / 1920.0f},
                 {{1024, 768}, 1.0f, 768.0f / 1080.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(CanvasScaleFactor(c.screen, {1920, 1080}, c.match), c.expected, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

TEST_F(UIWorld, AScreenCanvasIsInPixelsAndStaysPutUnderAMovingParent) {
    GameObject& mover = world.CreateObject("Zombie");
    // The canvas is hung under an object that then moves and turns. The pixel figures below hold
    // only if the canvas cancels its parent's transform on the next step.
    canvasObject->GetTransform().SetParent(&mover.GetTransform());
    RectTransform& icon = Rect("Icon", {30, 0}, {60, 60});
    world.Step(1.0f / 60);
    mover.GetTransform().SetPosition({12, 3, -40});
    mover.GetTransform().SetEulerAngles({0, 70, 0});
    world.Step(1.0f / 60);
    const Engine::Rect r = PixelRect(icon);
    EXPECT_NEAR(r.x, 640 + 2.0f / 3 * 0, 1e-3f);  // 30 − 30 = 0 units right of the centre
    // The icon is centred vertically, so its lower edge lies half of 60 units below the middle: 30
    // × 2/3 = 20 pixels under 360.
    EXPECT_NEAR(r.y, 360 - 20, 1e-3f);
    EXPECT_NEAR(r.width, 40, 1e-3f);
    EXPECT_NEAR(canvas->ScaleFactor(), 2.0f / 3.0f, 1e-6f);
}

TEST_F(UIWorld, AnchorsPlaceAndSizeRectanglesAndAResizeKeepsTheAnchoredPosition) {
    // With anchors and pivot all at the upper right, the position is the inset of that corner,
    // here 10 units from both edges.
    RectTransform& corner = Rect("Corner", {-10, -10}, {100, 50});
    corner.SetAnchorMin({1, 1});
    corner.SetAnchorMax({1, 1});
    corner.SetPivot({1, 1});
    // The anchors span the parent's full width, so the horizontal size is a difference from that
    // width: 1920 − 20 = 1900 units. Vertically the anchors coincide, so 40 is the height itself
    // and the bottom pivot sits 20 units above the edge.
    RectTransform& bar = Rect("Bar", {0, 20}, {-20, 40});
    bar.SetAnchorMin({0, 0});
    bar.SetAnchorMax({1, 0});
    bar.SetPivot({0.5f, 0});

    const float k = 2.0f / 3.0f;
    Engine::Rect r = PixelRect(corner);
    EXPECT_NEAR(r.XMax(), 1280 - 10 * k, 1e-3f);
    EXPECT_NEAR(r.YMax(), 720 - 10 * k, 1e-3f);
    EXPECT_NEAR(r.width, 100 * k, 1e-3f);
    EXPECT_NEAR(bar.Rect().width, 1920 - 20, 1e-3f);
    EXPECT_NEAR(PixelRect(bar).y, 20 * k, 1e-3f);

    world.Module<Screen>().SetSize(1024, 768);
    world.Step(1.0f / 60);
    // The new shape has another aspect ratio, so the canvas changes size in units too: 1024 /
    // 0.6158 is about 1663 units wide, and the stretched bar follows at about 1643.
    const float k2 = CanvasScaleFactor({1024, 768}, {1920, 1080}, 0.5f);
    r = PixelRect(corner);
    EXPECT_NEAR(r.XMax(), 1024 - 10 * k2, 1e-2f);
    EXPECT_NEAR(r.YMax(), 768 - 10 * k2, 1e-2f);
    ExpectNear(corner.AnchoredPosition(), {-10, -10});
    EXPECT_NEAR(bar.Rect().width, 1024 / k2 - 20, 1e-2f);

    // The transform's local position is the truth: writing it moves the anchored position.
    Transform& t = corner.GetTransform();
    t.SetLocalPosition(t.LocalPosition() + Vector3(-5, 0, 0));
    ExpectNear(corner.AnchoredPosition(), {-15, -10});
    world.Module<Screen>().SetSize(1280, 720);
    world.Step(1.0f / 60);
    // The shift made through the transform must survive another resize: 15 units at two thirds put
    // the right edge at 1280 − 10 = 1270 pixels.
    EXPECT_NEAR(PixelRect(corner).XMax(), 1280 - 15 * k, 1e-3f);
}

TEST_F(UIWorld, TextIsMeasuredWithTheSharedFontAtAnySize) {
    // Golden figures of DejaVu Sans 2.37 as baked at 48 px.
    const Vector2 hello = MeasureText("Hello, world", 28, false);
    // The tolerance is loose because the golden width is rounded to two decimals; the checks that
    // compare two measurements with each other are tighter.
    EXPECT_NEAR(hello.x, kHelloWidth28, 0.05f);
    EXPECT_FLOAT_EQ(hello.y, 28.0f);
    // Glyph advances scale linearly with the font size, so doubling 28 to 56 must double the width
    // without any separate rounding per size.
    EXPECT_NEAR(MeasureText("Hello, world", 56, false).x, 2 * hello.x, 1e-3f);
    EXPECT_GT(MeasureText("Hello, world", 28, true).x, hello.x);
    // Wrapping at the rectangle's width makes lines of the font size.
    EXPECT_FLOAT_EQ(MeasureText("Hello, world", 28, false, hello.x * 0.7f).y, 56.0f);
    // Outside the baked ranges and broken UTF-8 both show the replacement glyph.
    EXPECT_FLOAT_EQ(MeasureText("\xE4\xB8\x80", 28, false).x, MeasureText("\xEF\xBF\xBD", 28, false).x);
    // A lone lead byte with no continuation must measure as exactly one replacement glyph rather
    // than being skipped or read past the end of the string.
    EXPECT_FLOAT_EQ(MeasureText("\xC3", 28, false).x, MeasureText("\xEF\xBF\xBD", 28, false).x);
    EXPECT_GT(MeasureText("Привет", 28, false).x, MeasureText("\xEF\xBF\xBD", 28, false).x * 3);
}

TEST_F(UIWorld, AFingerClicksWhenItGoesDownAndUpOverTheSameButton) {
    Button& ok = MakeButton("Ok", {0, 0}, {300, 150});
    Button& cancel = MakeButton("Cancel", {0, -300}, {300, 150});
    int oks = 0, cancels = 0;
    ok.OnClick.AddListener([&oks] { ++oks; });
    cancel.OnClick.AddListener([&cancels] { ++cancels; });
    // The last point is inside the canvas but clear of both buttons, which reach only 150 units to
    // either side of the centre.
    const Vector2 onOk = Pixel({0, 0}), onCancel = Pixel({0, -300}), onNothing = Pixel({700, 400});

    Down(0, onOk), Up(0, onOk);
    EXPECT_EQ(oks, 1);
    Down(0, onOk), Up(0, onCancel);  // released elsewhere: no click anywhere
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 0);
    Down(0, onNothing), Up(0, onOk);  // pressed on nothing: dropped
    EXPECT_EQ(oks, 1);
    // Two fingers on one button make two clicks, a third elsewhere its own.
    Down(0, onOk), Down(1, onOk + Vector2(5, 0)), Down(2, onCancel);
    // Presses are counted per button: fingers 0 and 1 are held here, and finger 2 belongs to the
    // other button.
    EXPECT_EQ(ok.PressCount(), 2);
    // The fingers lift in a different order than they went down, so each release has to be matched
    // by pointer number. The count goes from 1 to 3 because both fingers click.
    Up(1, onOk), Up(2, onCancel), Up(0, onOk);
    EXPECT_EQ(oks, 3);
    EXPECT_EQ(cancels, 1);
    // A number reused after its release is a new press with a new target.
    Down(0, onCancel), Up(0, onCancel);
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(oks, 3);
}

TEST_F(UIWorld, TheTargetTakesEveryMoveAndTheUpWhereverTheFingerGoes) {
    RectTransform& pad = Rect("Pad", {0, 0}, {200, 200});
    // The image gives the pad something the hit test can find; the recorder only listens.
    pad.GetGameObject().AddComponent<Image>();
    Recorder& recorder = pad.GetGameObject().AddComponent<Recorder>();
    Down(3, Pixel({0, 0}));
    Move(3, Pixel({900, 500}));
    Up(3, Pixel({900, 500}));
    // The release is outside the pad, so the pad still gets the move and the up, but no click.
    EXPECT_EQ(recorder.log, "down3 move3 up3 ");
    Down(3, Pixel({0, 0}));
    Up(3, Pixel({10, 10}));
    // The log carries on from the first press. (10, 10) is inside the pad's 100-unit half size, so
    // this time the up is followed by a click.
    EXPECT_EQ(recorder.log, "down3 move3 up3 down3 up3 click3 ");
}

// Runs the same press three times and stops the target in a different way each time; only the down
// may be logged.
TEST_F(UIWorld, ATargetDisabledDeactivatedOrDestroyedMidPressHearsNothingMore) {
    enum class Stop { Disable, Deactivate, Destroy };
    for (Stop stop : {Stop::Disable, Stop::Deactivate, Stop::Destroy}) {
        RectTransform& pad = Rect("Pad", {0, 0}, {200, 200});
        pad.GetGameObject().AddComponent<Image>();
        Recorder& recorder = pad.GetGameObject().AddComponent<Recorder>();
        std::string& log = recorder.log;
        Down(0, Pixel({0, 0}));
        if (stop == Stop::Disable) recorder.SetEnabled(false);
        if (stop == Stop::Deactivate) pad.GetGameObject().SetActive(false);
        if (stop == Stop::Destroy) world.Destroy(&pad.GetGameObject());
        Move(0, Pixel({5, 0}));
        // Bringing the pad back before the release shows that the press was dropped for good and
        // not merely paused while the object was inactive.
        if (stop == Stop::Deactivate) pad.GetGameObject().SetActive(true);
        Up(0, Pixel({5, 0}));
        // The printed number is the enum's position, 0 to 2, and tells which way of stopping
        // failed.
        EXPECT_EQ(log, "down0 ") << static_cast<int>(stop);
        world.Destroy(&pad.GetGameObject());
        // The step follows the destruction so that the next pass starts with its own pad alone at
        // the centre.
        world.Step(1.0f / 60);
    }
    // A button lets go of its fingers when disabled.
    Button& button = MakeButton("B", {0, 0}, {200, 200});
    int clicks = 0;
    button.OnClick.AddListener([&clicks] { ++clicks; });
    Down(0, Pixel({0, 0}));
    button.SetEnabled(false);
    // The presses are released at the moment of disabling, without waiting for a step. Enabling
    // the button again does not restore them, so the later up finds no press to complete.
    EXPECT_EQ(button.PressCount(), 0);
    button.SetEnabled(true);
    Up(0, Pixel({0, 0}));
    EXPECT_EQ(clicks, 0);
}

// Every click lands on the same centre point, and the running total of the lower button shows
// whether something above it took the press.
TEST_F(UIWorld, TheTopmostRaycastTargetBlocksWhatIsBelowIt) {
    Button& below = MakeButton("Below", {0, 0}, {400, 400});
    int clicks = 0;
    below.OnClick.AddListener([&clicks] { ++clicks; });
    auto click = [&] {
        Down(0, Pixel({0, 0}));
        Up(0, Pixel({0, 0}));
    };

    // A later sibling is drawn over it; transparent still blocks, a label does not.
    RectTransform& cover = Rect("Cover", {0, 0}, {100, 100});
    Image& coverImage = cover.GetGameObject().AddComponent<Image>();
    coverImage.SetColor({1, 1, 1, 0});
    click();
    EXPECT_EQ(clicks, 0);
    // Turning the flag off lets the press through although the image is still enabled and on top.
    coverImage.SetRaycastTarget(false);
    click();
    EXPECT_EQ(clicks, 1);
    coverImage.SetRaycastTarget(true);
    coverImage.SetEnabled(false);  // disabled: neither drawn nor hit
    click();
    EXPECT_EQ(clicks, 2);
    coverImage.SetEnabled(true);
    // The cover has to go first, since it is a raycast target again and would block the press
    // before the label's effect could be seen.
    cover.GetGameObject().SetActive(false);
    Rect("Label", {0, 0}, {100, 100}).GetGameObject().AddComponent<Text>().SetText("over");
    click();
    EXPECT_EQ(clicks, 3);

    // A canvas of a higher sort order is on top of this one, whatever the creation order.
    GameObject& overlay = world.CreateObject("Overlay");
    overlay.AddComponent<RectTransform>();
    // This canvas is created later but sorts below the first one, so the lower button still gets
    // the click; raising the order to 1 reverses that.
    overlay.AddComponent<Canvas>().SetSortOrder(-1);
    Button& top = MakeButton("Top", {0, 0}, {50, 50}, &overlay);
    int topClicks = 0;
    top.OnClick.AddListener([&topClicks] { ++topClicks; });
    click();
    EXPECT_EQ(clicks, 4);
    overlay.GetComponent<Canvas>()->SetSortOrder(1);
    click();
    // Unchanged at 4: the press went to the overlay's button alone and was not passed on to the
    // one beneath.
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(topClicks, 1);
    // A world canvas is never hit.
    overlay.GetComponent<Canvas>()->SetRenderMode(Canvas::RenderMode::WorldSpace);
    click();
    EXPECT_EQ(clicks, 5);
}

TEST_F(UIWorld, ARotatedRectangleIsHitInItsOwnFrame) {
    RectTransform& bar = Rect("Bar", {0, 0}, {300, 30});
    bar.GetGameObject().AddComponent<Image>();
    Recorder& recorder = bar.GetGameObject().AddComponent<Recorder>();
    // After the turn the bar covers 15 units to either side and 150 up and down. (100, 0) would
    // have hit the unturned shape and now misses, while (0, 100) does the opposite.
    bar.GetTransform().SetLocalEulerAngles({0, 0, 90});  // now tall and thin on screen
    Down(0, Pixel({100, 0})), Up(0, Pixel({100, 0}));
    EXPECT_EQ(recorder.log, "");
    Down(0, Pixel({0, 100})), Up(0, Pixel({0, 100}));
    EXPECT_EQ(recorder.log, "down0 up0 click0 ");
}

TEST_F(UIWorld, AnInteractableButtonShowsItsStateAndADisabledOneNeverClicks) {
    Button& button = MakeButton("B", {0, 0}, {200, 200});
    Image& image = *button.GetGameObject().GetComponent<Image>();
    image.SetColor({1, 0.5f, 0, 1});
    // The state colour is multiplied into the image's own colour when drawn: green 0.5 × 0.5 =
    // 0.25 while pressed, and back to 0.5 after release, so the stored colour is not overwritten.
    button.PressedColor = {0.5f, 0.5f, 0.5f, 1};
    int clicks = 0;
    button.OnClick.AddListener([&clicks] { ++clicks; });
    Down(0, Pixel({0, 0}));
    EXPECT_FLOAT_EQ(image.DrawnColor().g, 0.25f);
    Up(0, Pixel({0, 0}));
    EXPECT_FLOAT_EQ(image.DrawnColor().g, 0.5f);
    button.SetInteractable(false);
    // The image's own alpha is 1, so the product is just the disabled colour's alpha.
    EXPECT_FLOAT_EQ(image.DrawnColor().a, button.DisabledColor.a);
    Down(0, Pixel({0, 0})), Up(0, Pixel({0, 0}));
    // The one click comes from the press made while the button was interactable.
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIWorld, TheMouseIsPointerMinusTwoWhileTheCursorIsFree) {
    RectTransform& pad = Rect("Pad", {0, 0}, {200, 200});
    pad.GetGameObject().AddComponent<Image>();
    Recorder& recorder = pad.GetGameObject().AddComponent<Recorder>();
    // Runs one scripted action per poll and then clears it, so each world step sees a single batch
    // of input and a later step cannot repeat it.
    struct Script final : InputSource {
        std::function<void(Input&)> step;
        void Poll(Input& in) override {
            if (step) step(in);
            step = nullptr;
        }
    } source;
    input.AddSource(source);
    const Vector2 at = Pixel({0, 0});
    source.step = [at](Input& in) {
        // The position is set before the key goes down in the same poll, so the press already
        // lands on the pad.
        in.SetMousePosition(at);
        in.PressKey(KeyCode::Mouse0);
    };
    world.Step(1.0f / 60);
    source.step = [at](Input& in) { in.MoveMouseTo(at + Vector2(4, 0)); };
    world.Step(1.0f / 60);
    source.step = [](Input& in) { in.ReleaseKey(KeyCode::Mouse0); };
    world.Step(1.0f / 60);
    EXPECT_EQ(recorder.log, "down-2 move-2 up-2 click-2 ");
    EXPECT_EQ(input.TouchCount(), 0);  // not a touch
    // With the cursor locked, the mouse no longer acts as a pointer: the press below leaves the
    // log as it was.
    input.SetCursorLockState(CursorLockMode::Locked);
    source.step = [](Input& in) { in.PressKey(KeyCode::Mouse0); };
    world.Step(1.0f / 60);
    EXPECT_EQ(recorder.log, "down-2 move-2 up-2 click-2 ");
    // The source is a local of this test, so it is taken out of the input before it goes out of
    // scope.
    input.RemoveSource(source);
}

// ---- Slider -------------------------------------------------------------------------------------

TEST_F(UIWorld, ASliderKeepsTheWrittenValueAndReadsItClampedInAnyOrder) {
    Slider& slider = Rect("Health", {0, 0}, {400, 40}).GetGameObject().AddComponent<Slider>();
    RectTransform& fill = Rect("Fill", {0, 0}, {0, 0}, &slider.GetGameObject());
    // Size zero with anchors on the parent's corners makes the fill cover exactly its anchor span,
    // so moving the right anchor alone sets its width.
    fill.SetAnchorMax({1, 1});
    fill.SetAnchorMin({0, 0});
    slider.SetFillRect(&fill);
    std::vector<float> changes;
    slider.OnValueChanged.Subscribe([&changes](float v) { changes.push_back(v); });

    // The written 80 is kept and clamped only on reading. It reads 1 in [0, 1], 80 once the
    // maximum is 100, 90 while the minimum is 90, and 80 again when the minimum returns to 0.
    // Clamping on write would lose the 80 and make the result depend on the order of the setters.
    slider.SetValue(80);  // range still [0, 1]
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    slider.SetMaxValue(100);
    EXPECT_FLOAT_EQ(slider.Value(), 80.0f);
    EXPECT_FLOAT_EQ(fill.AnchorMax().x, 0.8f);
    // 80 of 100 puts the right anchor at 0.8, and 0.8 × 400 = 320 units.
    EXPECT_NEAR(fill.Rect().width, 320.0f, 1e-3f);
    slider.SetMinValue(90);
    EXPECT_FLOAT_EQ(slider.Value(), 90.0f);
    slider.SetMinValue(0);
    slider.SetMaxValue(100);  // no change, no event
    // An event is sent when the clamped value changes, including when only the range was written;
    // the final write of the same maximum adds nothing.
    EXPECT_EQ(changes, (std::vector<float>{1.0f, 80.0f, 90.0f, 80.0f}));

    LogCapture log;
    // Writing NaN leaves the value alone, and the second attempt must not log again. The warning
    // carries the object's path so the culprit can be found in the scene.
    slider.SetValue(std::nanf(""));
    slider.SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider.Value(), 80.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Canvas/Health"));
}

TEST_F(UIWorld, AColourTweenWritesTheGraphicsColour) {
    Image& image = Rect("Flash", {0, 0}, {10, 10}).GetGameObject().AddComponent<Image>();
    Tweens::To(world, Vector4(1, 1, 1, 1), Vector4(1, 0, 0, 0), 1.0f,
               [&image](const Vector4& c) { image.SetColor({c.r, c.g, c.b, c.a}); })
        .BindTo(image);
    // 31 steps are about 0.52 of the one-second tween, so green is on its way from 1 to 0. The
    // wide bounds check only that it is under way, not its exact course.
    for (int i = 0; i < 31; ++i) world.Step(1.0f / 60);
    EXPECT_GT(image.GetColor().g, 0.1f);
    EXPECT_LT(image.GetColor().g, 0.9f);
    // 71 steps in all pass the end, about 1.18 seconds. The comparison is exact, so the last write
    // has to be the end value itself, without overshoot.
    for (int i = 0; i < 40; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(dynamic_cast<IColorTarget&>(image).TargetColor(), (Color{1, 0, 0, 0}));
}

// ---- Layout groups and constraints --------------------------------------------------------------

TEST_F(UIWorld, LayoutGroupsPlaceActiveChildrenInSiblingOrder) {
    RectTransform& list = Rect("List", {0, 0}, {300, 400});
    auto& column = list.GetGameObject().AddComponent<VerticalLayoutGroup>();
    column.Padding = {10, 10, 20, 0};
    column.Spacing = 5;
    // Padding and spacing are plain fields that announce nothing when written, so the group is
    // told to lay out again.
    column.SetDirty();
    RectTransform& a = Rect("A", {0, 0}, {50, 40}, &list.GetGameObject());
    RectTransform& b = Rect("B", {0, 0}, {50, 60}, &list.GetGameObject());
    RectTransform& c = Rect("C", {0, 0}, {50, 30}, &list.GetGameObject());
    // In the group's own units, y up from its centre: the top edge is at 200.
    auto top = [this](const RectTransform& r) {
        // Layout is brought up to date before each reading; otherwise the position could date from
        // before the last change, such as switching B off.
        ui.EnsureLayout();
        return r.GetTransform().LocalPosition().y + r.Rect().YMax();
    };
    EXPECT_NEAR(top(a), 200 - 20, 1e-3f);
    EXPECT_NEAR(top(b), 200 - 20 - 40 - 5, 1e-3f);
    EXPECT_NEAR(a.Rect().width, 280, 1e-3f);  // filled across, inside the padding
    b.GetGameObject().SetActive(false);
    // With B inactive, C moves up into its slot: neither B's 60 units nor a second gap of 5 is
    // counted.
    EXPECT_NEAR(top(c), 200 - 20 - 40 - 5, 1e-3f);

    RectTransform& grid = Rect("Grid", {0, 0}, {350, 300});
    auto& cells = grid.GetGameObject().AddComponent<GridLayoutGroup>();
    cells.CellSize = {100, 100};
    cells.Spacing = {20, 10};
    cells.SetDirty();
    std::vector<RectTransform*> items;
    for (int i = 0; i < 5; ++i) items.push_back(&Rect("Cell" + std::to_string(i), {0, 0}, {1, 1}, &grid.GetGameObject()));
    // Three columns fit (3 × 100 + 2 × 20 = 340 ≤ 350); rows from the upper left.
    auto corner = [this](const RectTransform& r) {
        ui.EnsureLayout();
        return Vector2(r.GetTransform().LocalPosition().x + r.Rect().x, r.GetTransform().LocalPosition().y + r.Rect().YMax());
    };
    ExpectNear(corner(*items[0]), {-175, 150});
    // One column is a cell plus a gap, 100 + 20 = 120, so the third starts 240 from the left edge
    // at −175. A row is 100 + 10 = 110 down.
    ExpectNear(corner(*items[2]), {-175 + 240, 150});
    ExpectNear(corner(*items[3]), {-175, 150 - 110});
    ExpectNear(items[4]->Rect().width == 100 ? Vector2(1) : Vector2(0), Vector2(1));
    // Two columns need 220 of the 230 units and three would need 340, so the third item wraps to
    // the second row. Resizing alone must trigger this, as SetDirty is not called.
    grid.SetSizeDelta({230, 300});  // two columns now
    ExpectNear(corner(*items[2]), {-115, 150 - 110});
}

TEST_F(UIWorld, ALookAtConstraintTurnsAWorldCanvasToFaceItsSource) {
    GameObject& camera = world.CreateObject("Camera");
    camera.GetTransform().SetPosition({0, 2, -10});
    GameObject& bar = world.CreateObject("Bar");
    bar.AddComponent<RectTransform>();
    bar.AddComponent<Canvas>().SetRenderMode(Canvas::RenderMode::WorldSpace);
    bar.GetTransform().SetPosition({10, 2, 0});
    auto& look = bar.AddComponent<LookAtConstraint>();
    world.Step(1.0f / 60);
    EXPECT_NEAR(bar.GetTransform().EulerAngles().y, 0.0f, 1e-3f);  // no source: untouched
    look.AddSource({Ref<Transform>(&camera.GetTransform()), 1.0f});
    world.Step(1.0f / 60);
    const Vector3 forward = bar.GetTransform().Forward();
    // The direction runs from the camera to the bar, (10, 2, 0) − (0, 2, −10), so the canvas's
    // forward axis points away from its source. Both are at height 2, so the turn is pure yaw and
    // up stays vertical.
    const Vector3 expected = glm::normalize(Vector3(10, 0, 10));
    EXPECT_NEAR(forward.x, expected.x, 1e-4f);
    EXPECT_NEAR(forward.z, expected.z, 1e-4f);
    EXPECT_NEAR(bar.GetTransform().Up().y, 1.0f, 1e-4f);
}

TEST_F(UIWorld, ReorderingSiblingsChangesWhatIsOnTopAndWhereAGroupPutsThem) {
    RectTransform& list = Rect("List", {0, 0}, {200, 400});
    list.GetGameObject().AddComponent<VerticalLayoutGroup>();
    Button& first = MakeButton("First", {0, 0}, {200, 100}, &list.GetGameObject());
    Button& second = MakeButton("Second", {0, 0}, {200, 100}, &list.GetGameObject());
    ui.EnsureLayout();
    EXPECT_GT(first.GetTransform().LocalPosition().y, second.GetTransform().LocalPosition().y);
    // Index 0 makes this button the first child, so the group has to place it above the other one.
    second.GetTransform().SetSiblingIndex(0);
    ui.EnsureLayout();
    EXPECT_LT(first.GetTransform().LocalPosition().y, second.GetTransform().LocalPosition().y);

    // Overlapping, the later sibling is hit; moved to the front of the list, it is under.
    Button& a = MakeButton("A", {0, 0}, {100, 100});
    Button& b = MakeButton("B", {0, 0}, {100, 100});
    (void)a;
    EXPECT_EQ(ui.HitTest(Pixel({0, 0})).object, &b.GetGameObject());
    // B now comes before both the list and A among the canvas's children, which leaves A last and
    // therefore on top.
    b.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(ui.HitTest(Pixel({0, 0})).object, &a.GetGameObject());
}
