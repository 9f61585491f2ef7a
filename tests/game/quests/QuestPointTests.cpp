// A goal marker placed on the screen by a real camera, each frame, in view and out of it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"

using Velkor::OldQuestSystem::Visuals::QuestPoint;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// Checks where a quest's goal marker puts its screen icon, using a camera at the origin that looks
// along +z on a 1280 by 720 screen. The fixture builds the camera and an icon template, and each
// test creates goals in the world, shows them and steps a frame before reading the icon's position
// in pixels. In view, the icon must match the camera's own projection; out of view, it must sit on
// the edge. Showing and hiding must leave one icon or none.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kIcon = 64.0f;  // pixels: the canvas's reference resolution is the screen's

struct QuestPointTest : ::testing::Test {
    Engine::World world;
    Engine::Camera* camera = nullptr;
    Engine::GameObject* iconTemplate = nullptr;

    QuestPointTest() {
        world.Module<Engine::Screen>().SetSize(1280, 720);
        Engine::GameObject& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        camera = &eye.AddComponent<Engine::Camera>();

        // Created in no scene, so the template's own canvas is not among those `Icons` counts;
        // only copies made by shown points are.
        iconTemplate = &world.CreateObjectInScene("QuestIcon", nullptr);
        iconTemplate->AddComponent<Engine::RectTransform>();
        iconTemplate->AddComponent<Engine::Canvas>().SetReferenceResolution({1280.0f, 720.0f});
        Engine::GameObject& arrow = world.CreateObject("Arrow", &iconTemplate->GetTransform());
        arrow.AddComponent<Engine::RectTransform>().SetSize({kIcon, kIcon});
        arrow.AddComponent<Engine::Image>();
    }

    // Returns the point not yet shown, with its template already set, so that `Show` has something
    // to copy.
    QuestPoint& Point(const Vector3& at) {
        Engine::GameObject& goal = world.CreateObject("Well");
        goal.GetTransform().SetPosition(at);
        auto& point = goal.AddComponent<QuestPoint>();
        point._iconScreenTemplate = iconTemplate;
        return point;
    }
    // Valid only while the point is shown, since the icon is gone after hiding.
    static Vector2 IconAt(const QuestPoint& point) {
        const Vector3 p = point.IconImage()->GetTransform().Position();
        return {p.x, p.y};
    }
    int Icons() const {
        std::vector<Engine::Canvas*> canvases;
        world.FindObjectsOfType(canvases);
        return static_cast<int>(canvases.size());
    }
};

TEST_F(QuestPointTest, AGoalInViewCarriesTheIconEveryFrame) {
    QuestPoint& point = Point({0, 0, 10});
    point.Show();
    world.Step(kDt);
    EXPECT_NEAR(IconAt(point).x, 640.0f, 0.01f);
    EXPECT_NEAR(IconAt(point).y, 360.0f, 0.01f);

    point.GetTransform().SetPosition({2, 1, 10});
    world.Step(kDt);
    // The same camera gives the expected value, so the test holds for any field of view.
    const Vector3 expected = camera->WorldToScreenPoint({2, 1, 10});
    EXPECT_NEAR(IconAt(point).x, expected.x, 0.01f);
    EXPECT_NEAR(IconAt(point).y, expected.y, 0.01f);
}

TEST_F(QuestPointTest, AGoalOutOfViewPutsTheWholeIconOnTheScreensEdgeOnItsSide) {
    // Half an icon in from the edge keeps all of it visible: 1280 - 32 = 1248 on the right, 32 on
    // the left and at the bottom.
    const float right = 1280.0f - kIcon / 2, left = kIcon / 2, bottom = kIcon / 2;
    struct Case {
        const char* what;
        Vector3 goal;
        float x;  // NAN: on the line from the centre towards the projection
        float y;
    };
    const Case cases[] = {
        {"behind, a little to the right: mirrored to the left, so reversed", {1, 0, -10}, right, 360.0f},
        {"behind, a little to the left", {-1, 0, -10}, left, 360.0f},
        {"straight behind: no direction, the bottom centre", {0, 0, -10}, 640.0f, bottom},
        {"in front, far off to the right", {40, 4, 10}, right, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuestPoint& point = Point(c.goal);
        point.Show();
        world.Step(kDt);
        const Vector2 at = IconAt(point);
        EXPECT_NEAR(at.x, c.x, 0.01f);
        if (std::isnan(c.y)) {
            const Vector3 projected = camera->WorldToScreenPoint(c.goal);
            // Equal slopes from the centre (640, 360) mean that the icon was pulled back along the
            // line to the projection, not clamped on each axis separately.
            EXPECT_NEAR((at.y - 360.0f) / (at.x - 640.0f), (projected.y - 360.0f) / (projected.x - 640.0f), 1e-4f);
        } else {
            EXPECT_NEAR(at.y, c.y, 0.01f);
        }
        // Hidden before the next case, so that each case runs with one icon on the screen.
        point.Hide();
        world.Step(kDt);
    }
}

TEST_F(QuestPointTest, AShownPointKeepsOneIconThatFollowsAndHidingRemovesIt) {
    QuestPoint& point = Point({0, 0, 10});
    point.Hide();  // never shown: nothing to do
    point.Show();
    // A second `Show` must neither add an icon nor lose track of the first.
    point.Show();
    world.Step(kDt);
    EXPECT_EQ(Icons(), 1);
    point.GetTransform().SetPosition({-2, 0, 10});
    world.Step(kDt);
    EXPECT_NEAR(IconAt(point).x, camera->WorldToScreenPoint({-2, 0, 10}).x, 0.01f)
        << "the one icon still follows after the second show";

    point.Hide();
    EXPECT_FALSE(point.IsShow());
    // The point reports itself hidden at once, but the icon's removal is checked only after a
    // frame.
    world.Step(kDt);
    EXPECT_EQ(Icons(), 0);
    EXPECT_EQ(point.ScreenIcon(), nullptr);
}

}  // namespace
