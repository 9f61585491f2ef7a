/*
 * Checks the camera's arithmetic against values worked out by hand: projection to pixels and back,
 * the clip-space matrix, the visibility test for boxes, the choice of the main camera and its
 * control by rigs. The fixture fixes the screen size, field of view and clip planes, and the
 * expected numbers depend on them. Depth is the distance along the view direction and travels as
 * the third component through the screen and viewport conversions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/Camera.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/Screen.h"

using namespace Engine;

namespace {

// A 1280×720 screen and a 60° camera at the origin looking along +Z.
struct CameraTest : ::testing::Test {
    // Must come first: the object and the camera below are created in it while the fixture's
    // members are initialised.
    World world;
    GameObject& object = world.CreateObject("Main Camera");
    Camera& camera = object.AddComponent<Camera>();

    CameraTest() {
        object.SetTag("MainCamera");
        world.Module<Screen>().SetSize(1280, 720);
        camera.SetFieldOfView(60.0f);
        camera.SetClipPlanes(0.3f, 100.0f);
    }
    // The x of the right edge of the view at `depth`.
    static float HalfWidth(float depth) { return depth * std::tan(30.0f * Math::kDeg2Rad) * (1280.0f / 720.0f); }
};

// Compares each component by itself. The default tolerance suits pixels; viewport and world values
// pass a tighter one.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-2f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraTest, ProjectsPointsAheadAsideAndBehindToScreenPixelsFromTheBottomLeft) {
    // Half the height of the view at depth 10: 10 · tan 30° is about 5.77. A point at minus half
    // of that falls half way from the centre to the bottom, at y = 360 - 180 = 180.
    const float top = 10.0f * std::tan(30.0f * Math::kDeg2Rad);
    struct Case {
        const char* what;
        Vector3 world;
        Vector3 screen;
    } cases[] = {
        {"straight ahead", {0, 0, 10}, {640, 360, 10}},
        {"on the right edge", {HalfWidth(10), 0, 10}, {1280, 360, 10}},
        {"on the left edge", {-HalfWidth(10), 0, 10}, {0, 360, 10}},
        {"on the top edge", {0, top, 10}, {640, 720, 10}},
        {"a quarter down", {0, -top / 2, 10}, {640, 180, 10}},
        // Behind: depth negative and the picture mirrored through the centre.
        {"straight behind", {0, 0, -10}, {640, 360, -10}},
        {"behind and to the right", {HalfWidth(10), 0, -10}, {0, 360, -10}},
    };
    for (const Case& c : cases) {
        // Failures are reported from inside ExpectNear, so the trace adds which case was running.
        SCOPED_TRACE(c.what);
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen);
    }
    // Beside the eye the projection runs far off screen but stays a number.
    const Vector3 beside = camera.WorldToScreenPoint({1, 0, 0});
    // The point has a depth of 0, where a plain perspective division would divide by zero.
    EXPECT_TRUE(std::isfinite(beside.x));
    EXPECT_GT(beside.x, 1e5f);
}

TEST_F(CameraTest, FollowsItsTransformAndInvertsItsOwnProjections) {
    // A yaw of +90° looks along +X; then up 2 units.
    object.GetTransform().SetPositionAndRotation({0, 2, 0}, Math::Euler(0, 90, 0));
    // The point is 10 units ahead along +X at the camera's own height, hence the centre of the
    // view at depth 10.
    ExpectNear(camera.WorldToViewportPoint({10, 2, 0}), {0.5f, 0.5f, 10});
    // World +Z is on the camera's left now.
    EXPECT_LT(camera.WorldToViewportPoint({10, 2, 3}).x, 0.5f);

    // An off-centre point, a corner at middle range and a point right on the near plane. Each goes
    // to the world and to the screen and has to come back.
    for (const Vector3 viewport : {Vector3(0.2f, 0.9f, 4), Vector3(1, 0, 50), Vector3(0.5f, 0.5f, 0.3f)}) {
        const Vector3 point = camera.ViewportToWorldPoint(viewport);
        ExpectNear(camera.WorldToViewportPoint(point), viewport, 1e-3f);
        const Vector3 screen = camera.ViewportToScreenPoint(viewport);
        ExpectNear(camera.ScreenToViewportPoint(screen), viewport, 1e-4f);
        ExpectNear(camera.ScreenToWorldPoint(screen), point, 1e-3f);
    }
    const Ray ray = camera.ScreenPointToRay({640, 360, 0});
    // The ray starts on the near plane and not at the eye: 0.3 along +X from (0, 2, 0).
    ExpectNear(ray.origin, {0.3f, 2, 0}, 1e-4f);
    ExpectNear(ray.direction, {1, 0, 0}, 1e-4f);
}

TEST_F(CameraTest, PixelRectFollowsTheViewportRectAndTheScreenSize) {
    // The camera now draws into the right half of the screen, pixels 640 to 1280, so its centre
    // moves to x = 960.
    camera.SetViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    EXPECT_EQ(camera.PixelRect(), (Rect{640, 0, 640, 720}));
    ExpectNear(camera.WorldToScreenPoint({0, 0, 10}), {960, 360, 10});
    // Pixel (640, 720) is the upper-left corner of that half. The depth of 5 passes through
    // unchanged.
    ExpectNear(camera.ScreenToViewportPoint({640, 720, 5}), {0, 1, 5});
    world.Module<Screen>().SetSize(1080, 1920);
    // The rectangle is kept as fractions, so a new screen size applies without setting it again:
    // half of 1080 is 540.
    EXPECT_EQ(camera.PixelWidth(), 540);
    EXPECT_EQ(camera.PixelHeight(), 1920);
}

TEST_F(CameraTest, ProjectionMapsTheNearPlaneToMinusOneAndTheFarPlaneToOne) {
    const glm::mat4 p = camera.ProjectionMatrix();
    for (auto [depth, ndc] : {std::pair{0.3f, -1.0f}, std::pair{100.0f, 1.0f}}) {
        const glm::vec4 clip = p * glm::vec4(0, 0, depth, 1);
        EXPECT_NEAR(clip.z / clip.w, ndc, 1e-4f) << depth;
        // w equals the depth itself, so dividing by it gives perspective, and points ahead have a
        // positive z.
        EXPECT_NEAR(clip.w, depth, 1e-5f);
    }
}

TEST_F(CameraTest, ViewVolumeTestKeepsBoxesPartlyInsideAndDropsTheRest) {
    // Moving the camera back by 5 adds 5 to each depth, which catches a test that forgets the view
    // transform. Boxes at z = 10 are 15 away, hence HalfWidth(15), and the far plane lies at z =
    // 95.
    object.GetTransform().SetPosition({0, 0, -5});
    // The boxes at the right edge are 0.5 wide to each side. With its centre 0.4 outside, a box
    // still reaches 0.1 into the view; at 2 outside it does not. The box around the camera has no
    // corner in view and must be kept all the same.
    struct Case {
        const char* what;
        Bounds box;
        bool visible;
    } cases[] = {
        {"ahead", Bounds::FromCenterSize({0, 0, 10}, {1, 1, 1}), true},
        {"behind", Bounds::FromCenterSize({0, 0, -10}, {1, 1, 1}), false},
        {"beyond the far plane", Bounds::FromCenterSize({0, 0, 200}, {1, 1, 1}), false},
        {"across the far plane", Bounds::FromCenterSize({0, 0, 95}, {1, 1, 2}), true},
        {"across the near plane", Bounds::FromCenterSize({0, 0, -4.8f}, {0.2f, 0.2f, 0.4f}), true},
        {"around the camera", Bounds::FromCenterSize({0, 0, -5}, {50, 50, 50}), true},
        {"off to the right", Bounds::FromCenterSize({HalfWidth(15) + 2, 0, 10}, {1, 1, 1}), false},
        {"poking in from the right", Bounds::FromCenterSize({HalfWidth(15) + 0.4f, 0, 10}, {1, 1, 1}), true},
        {"above the top", Bounds::FromCenterSize({0, 20, 10}, {1, 1, 1}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(camera.IsVisible(c.box), c.visible) << c.what;
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    GameObject& other = world.CreateObject("Other");
    Camera& untagged = other.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(world), &camera);
    camera.SetEnabled(false);
    // An enabled camera without the tag is no substitute, so the answer is null until the tag is
    // set.
    EXPECT_EQ(Camera::Main(world), nullptr);
    other.SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(world), &untagged);
    // Switching off the object rules its camera out just as disabling the component does.
    other.SetActive(false);
    EXPECT_EQ(Camera::Main(world), nullptr);
}

TEST_F(CameraTest, TheLiveRigDrivesTheMainCameraAfterTheLateUpdates) {
    GameObject& low = world.CreateObject("Low");
    GameObject& high = world.CreateObject("High");
    low.AddComponent<CameraRig>().SetFieldOfView(40.0f);
    CameraRig& highRig = high.AddComponent<CameraRig>();
    // Low keeps its default priority, and the higher number wins.
    highRig.Priority = 20;
    highRig.SetFieldOfView(70.0f);
    high.GetTransform().SetPositionAndRotation({1, 2, 3}, Math::Euler(10, 20, 0));

    // The rigs take effect during a step. The camera then has the winner's field of view, position
    // and direction, though nothing here links the two objects.
    world.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(camera.FieldOfView(), 70.0f);
    ExpectNear(object.GetTransform().Position(), {1, 2, 3}, 1e-5f);
    ExpectNear(object.GetTransform().Forward(), high.GetTransform().Forward(), 1e-5f);

    highRig.SetEnabled(false);
    world.Step(1.0f / 60.0f);
    // With High disabled, one step is enough for the full 40 of the remaining rig to arrive.
    EXPECT_FLOAT_EQ(camera.FieldOfView(), 40.0f);
}

}  // namespace
