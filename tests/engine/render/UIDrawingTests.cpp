/*
 * Draws a UI scene in a window and reads pixels back, then loads the same scene without a window
 * and compares the two. A typical pixel check gets an object by path with Find, turns a fraction
 * of its rectangle into screen pixels with PointOf, reads the captured image there with At and
 * compares that with the colour the component reports. The capture is requested first and read
 * only after a further Step. Where no window can be opened the whole test is skipped, the headless
 * half included.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/Window.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDocument.h"
#include "engine/ui/UISystem.h"

using namespace Engine;

namespace {

struct Pixel {
    int r, g, b;
};

Pixel At(const PixelImage& image, float x, float yUp) {
    // Image rows run from the top while yUp counts from the bottom: in an image 200 high, yUp 0
    // reads row 199. The point must lie inside the image.
    const int px = static_cast<int>(x), py = image.height - 1 - static_cast<int>(yUp);
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(py) * image.width + px) * 4;
    return {p[0], p[1], p[2]};
}

void ExpectColor(const Pixel& p, const Color& c, const char* what, int tolerance = 12) {
    EXPECT_NEAR(p.r, c.r * 255, tolerance) << what;
    EXPECT_NEAR(p.g, c.g * 255, tolerance) << what;
    EXPECT_NEAR(p.b, c.b * 255, tolerance) << what;
}

// A point of a rectangle, in screen pixels (fractions of its width and height from its lower left).
Vector2 PointOf(GameObject& go, float fx, float fy) {
    const RectTransform& rect = *go.GetComponent<RectTransform>();
    const Rect r = rect.Rect();
    const Vector3 p = rect.GetTransform().TransformPoint({r.x + r.width * fx, r.y + r.height * fy, 0});
    return {p.x, p.y};
}

GameObject& Find(World& world, const std::string& path) {
    // The world looks up the part before the first slash and the root's transform the rest, so a
    // path needs a slash: HUD/Panel/Play is root HUD, then Panel/Play.
    const auto slash = path.find('/');
    GameObject* root = world.Find(path.substr(0, slash));
    EXPECT_TRUE(root) << path;
    return root->GetTransform().Find(path.substr(slash + 1))->GetGameObject();
}

TEST(UIDrawing, TheShowcaseIsDrawnWithItsColoursWhereTheLayoutPutsThem) {
    // The last argument, 0, keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    World world;
    WindowSettings settings;
    settings.hidden = true, settings.showOverlay = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(world, settings, error);
    if (!window) GTEST_SKIP() << "no window with OpenGL 3.3 can be had here: " << error;
    world.Module<ContentLibrary>().SetRoot(VELKOR_CONTENT_DIR);
    const auto load = world.Module<SceneManager>().LoadSceneNow("levels/tests/UiShowcase.json");
    ASSERT_TRUE(load->Errors().empty()) << load->Errors().front().ToString();
    world.Step(1.0f / 60);
    window->RequestCapture();
    world.Step(1.0f / 60);
    ASSERT_TRUE(window->HasCapture());
    const PixelImage& shot = window->Capture();

    GameObject& play = Find(world, "HUD/Panel/Play");
    const Color green = play.GetComponent<Image>()->GetColor();
    ExpectColor(At(shot, PointOf(play, 0.08f, 0.5f).x, PointOf(play, 0.08f, 0.5f).y), green, "the Play button");
    // The health bar is filled to 80 of 100: green before that, the dark back after it.
    GameObject& health = Find(world, "HUD/Panel/Health");
    // 0.7 and 0.9 lie on either side of the fill's edge at 0.8.
    const Vector2 filled = PointOf(health, 0.7f, 0.5f), empty = PointOf(health, 0.9f, 0.5f);
    ExpectColor(At(shot, filled.x, filled.y), Find(world, "HUD/Panel/Health/Fill").GetComponent<Image>()->GetColor(), "fill");
    ExpectColor(At(shot, empty.x, empty.y), health.GetComponent<Image>()->GetColor(), "back");
    // The locked button shows its disabled tint.
    GameObject& locked = Find(world, "HUD/Panel/Locked");
    const Vector2 l = PointOf(locked, 0.05f, 0.5f);
    // The limit works out at 99.45 + 12 = 111.45, so a green byte of 112 fails.
    EXPECT_LT(At(shot, l.x, l.y).g, 0.5f * 255 * 0.78f + 12);
    // The document's bar is filled to 40 %, from the panel's top left.
    UIDocument& overlay = *world.Find("Overlay")->GetComponent<UIDocument>();
    auto fill = overlay.rootVisualElement()->Q<UIElements::VisualElement>("fill");
    ASSERT_TRUE(fill);
    const Vector2 inFill = overlay.PanelToScreen(fill->worldBound().Center());
    ExpectColor(At(shot, inFill.x, inFill.y), {200 / 255.0f, 60 / 255.0f, 60 / 255.0f, 1}, "document bar fill", 16);

    // Headless, the same scene lays out, hits and dumps exactly as in the window.
    World headless;
    headless.Module<ContentLibrary>().SetRoot(VELKOR_CONTENT_DIR);
    ASSERT_TRUE(headless.Module<SceneManager>().LoadSceneNow("levels/tests/UiShowcase.json")->Errors().empty());
    headless.Step(1.0f / 60), headless.Step(1.0f / 60);
    auto dump = [](World& w) {
        std::ostringstream out;
        w.Module<Trace>().SetOutput(&out);
        w.Module<UISystem>().WriteDump(w.Module<Trace>());
        // The trace was given the address of a local stream, so its output is set back to null
        // before the lambda returns.
        w.Module<Trace>().SetOutput(nullptr);
        auto json = nlohmann::json::parse(out.str());
        // Frame and time belong to the run and not to the layout, so they stay out of the
        // comparison.
        json.erase("frame"), json.erase("time");
        return json;
    };
    EXPECT_EQ(dump(world), dump(headless));
    const Vector2 onPlay = PointOf(play, 0.5f, 0.5f);
    // The point comes from the windowed world, so the hit is right only if both worlds place the
    // button alike.
    EXPECT_EQ(ObjectPath(*headless.Module<UISystem>().HitTest(onPlay).object), "HUD/Panel/Play");
}

}  // namespace
