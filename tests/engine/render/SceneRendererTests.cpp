#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Window.h"
#include "engine/visual/Camera.h"
#include "engine/visual/RenderSettings.h"
#include "engine/visual/Renderers.h"

using namespace Engine;

namespace {

constexpr int kWidth = 640, kHeight = 360;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Brightness() const { return r + g + b; }
    int DistanceTo(const Rgb& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

/// A world in a hidden window, its camera looking along +Z from above, and a sun.
struct RenderScene : ::testing::Test {
    World world;
    std::unique_ptr<Window> window;
    Camera* camera = nullptr;
    RenderSettings* settings = nullptr;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings ws;
        ws.width = kWidth, ws.height = kHeight, ws.hidden = true, ws.showOverlay = false, ws.vsync = false;
        std::string error;
        window = Window::Open(world, ws, error);
        if (!window) GTEST_SKIP() << "no window with OpenGL 3.3 can be had here: " << error;

        GameObject& eye = world.CreateObject("camera");
        eye.SetTag(std::string(Camera::kMainCameraTag));
        eye.GetTransform().SetPositionAndRotation({0, 6, -4}, Math::Euler(15, 0, 0));
        camera = &eye.AddComponent<Camera>();
        camera->SetClipPlanes(0.1f, 1000.0f);
        settings = &world.CreateObject("render settings").AddComponent<RenderSettings>();
    }

    GameObject& Box(const char* name, const Vector3& at, const Vector3& size, const Color& color) {
        GameObject& go = world.CreateObject(name);
        go.GetTransform().SetPosition(at);
        go.GetTransform().SetLocalScale(size);
        auto& renderer = go.AddComponent<MeshRenderer>();
        renderer.SetSharedMaterial(std::make_shared<Material>(name, color));
        return go;
    }

    const PixelImage& Render() {
        window->RequestCapture();
        world.Step(1.0f / 60.0f);
        return window->Capture();
    }

    /// The pixel a world point shows at (screen y is up, image rows go down).
    static Rgb At(const PixelImage& image, int x, int y) {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        const std::uint8_t* p =
            image.rgba.data() + 4 * (static_cast<std::size_t>(image.height - 1 - y) * image.width + x);
        return {p[0], p[1], p[2]};
    }
    Rgb At(const PixelImage& image, const Vector3& point) const {
        const Vector3 s = camera->WorldToScreenPoint(point);
        return At(image, static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)));
    }
    /// The darkest pixel within one pixel of where the point shows (a grid line is that narrow).
    Rgb DarkestNear(const PixelImage& image, const Vector3& point) const {
        const Vector3 s = camera->WorldToScreenPoint(point);
        Rgb darkest{255, 255, 255};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c =
                    At(image, static_cast<int>(std::lround(s.x)) + dx, static_cast<int>(std::lround(s.y)) + dy);
                if (c.Brightness() < darkest.Brightness()) darkest = c;
            }
        return darkest;
    }
};

TEST_F(RenderScene, ABoxOnAPlaneShowsItsShadowTheGridTheSkyAndTheFog) {
    // The light travels towards +X and down, so the pillar's shadow falls on the plane to its right.
    GameObject& sun = world.CreateObject("sun");
    sun.GetTransform().SetRotation(Math::Euler(50, 90, 0));
    sun.AddComponent<Light>();
    settings->FogStart = 12.0f;
    settings->FogEnd = 150.0f;
    GameObject& plane = Box("plane", {0, -0.5f, 100}, {40, 1, 220}, {0.6f, 0.6f, 0.6f, 1});
    plane.GetComponent<MeshRenderer>()->SharedMaterial()->GridStrength = 0.6f;
    Box("pillar", {0, 1.5f, 6}, {0.2f, 3, 1}, {0.8f, 0.3f, 0.2f, 1});  // thin: a floating shadow would show
    const PixelImage& image = Render();
    ASSERT_EQ(image.width, kWidth);

    // Off the grid lines (at x and z a quarter of a metre plus an eighth).
    const Rgb shadowed = At(image, Vector3(1.625f, 0, 5.875f));
    const Rgb lit = At(image, Vector3(-1.625f, 0, 5.875f));
    EXPECT_LT(shadowed.Brightness() + 90, lit.Brightness())
        << "expected the plane in the pillar's shadow (" << shadowed.Brightness()
        << ") clearly darker than the lit plane beside it (" << lit.Brightness() << ")";

    // The shadow starts at the pillar's foot (it does not float off it), and the lit plane is
    // even (no acne: the plane does not shadow itself).
    const Rgb foot = At(image, Vector3(0.22f, 0, 5.875f));

    EXPECT_LT(std::abs(foot.Brightness() - shadowed.Brightness()), 30)
        << "expected the plane 12 cm from the pillar's foot (" << foot.Brightness() << ") as dark as its shadow ("
        << shadowed.Brightness() << ")";
    int darkest = 765, brightest = 0;
    for (float x : {-1.625f, -2.375f, -2.625f, -3.375f, -3.625f}) {
        darkest = std::min(darkest, At(image, Vector3(x, 0, 5.875f)).Brightness());
        brightest = std::max(brightest, At(image, Vector3(x, 0, 5.875f)).Brightness());
    }
    EXPECT_LT(brightest - darkest, 15) << "expected the lit plane even, from " << darkest << " to " << brightest;

    // Along the plane, every metre line is darker than the middle of the quarters either side.
    for (int z = 3; z <= 5; ++z) {
        const Rgb line = DarkestNear(image, Vector3(-2.125f, 0, static_cast<float>(z)));
        const Rgb before = At(image, Vector3(-2.125f, 0, static_cast<float>(z) - 0.125f));
        const Rgb after = At(image, Vector3(-2.125f, 0, static_cast<float>(z) + 0.125f));
        EXPECT_LT(line.Brightness() + 20, std::min(before.Brightness(), after.Brightness()))
            << "expected a darker grid line at z = " << z << " m (" << line.Brightness() << ") between "
            << before.Brightness() << " and " << after.Brightness();
    }

    // The sky: its top row is not its horizon row.
    const Rgb top = At(image, kWidth / 2, kHeight - 1);
    const Vector3 eye = camera->GetTransform().Position();
    const Rgb horizon = At(image, eye + glm::normalize(Vector3(0, 0.03f, 1)) * 900.0f);
    EXPECT_GT(top.DistanceTo(horizon), 30)
        << "expected the sky's top (" << top.r << ", " << top.g << ", " << top.b << ") to differ from its horizon ("
        << horizon.r << ", " << horizon.g << ", " << horizon.b << ")";

    // The far end of the long plane has faded towards the fog (the horizon's colour).
    const Color fog = settings->SkyHorizonColor;
    const Rgb fogColor{static_cast<int>(fog.r * 255), static_cast<int>(fog.g * 255), static_cast<int>(fog.b * 255)};
    const Rgb nearEnd = At(image, Vector3(-2.625f, 0, 3.375f));
    const Rgb farEnd = At(image, Vector3(0, 0, 200.0f));
    EXPECT_LT(farEnd.DistanceTo(fogColor) + 60, nearEnd.DistanceTo(fogColor))
        << "expected the far end (" << farEnd.DistanceTo(fogColor)
        << " from the fog colour) closer to the fog than the "
        << "near end (" << nearEnd.DistanceTo(fogColor) << ")";
}

TEST_F(RenderScene, APointLightLightsThePlaneWithinItsRangeOnly) {
    settings->FogStart = settings->FogEnd = 500.0f;
    settings->AmbientSkyColor = settings->AmbientGroundColor = Color::Black();
    Box("plane", {0, -0.5f, 10}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1})
        .GetComponent<MeshRenderer>()
        ->SharedMaterial()
        ->GridStrength = 0.0f;
    GameObject& lamp = world.CreateObject("lamp");
    lamp.GetTransform().SetPosition({-2, 1, 8});
    Light& light = lamp.AddComponent<Light>();
    light.Type = LightType::Point;
    light.Range = 3.0f;
    light.Intensity = 2.0f;
    const PixelImage& image = Render();
    EXPECT_EQ(window->LastFrameStats().pointLights, 1);
    const Rgb under = At(image, Vector3(-2, 0, 8));
    const Rgb edge = At(image, Vector3(-2 + 2.5f, 0, 8));
    const Rgb beyond = At(image, Vector3(-2 + 3.5f, 0, 8));
    EXPECT_GT(under.Brightness(), edge.Brightness() + 60) << "expected the light to fade with distance";
    EXPECT_GT(edge.Brightness(), beyond.Brightness()) << "expected light still within the range";
    EXPECT_LT(beyond.Brightness(), 6) << "expected no light beyond the range (" << beyond.Brightness() << ")";
}

TEST_F(RenderScene, AThousandBoxesOfOneMaterialAreOneDrawAndWhatIsBehindTheCameraIsNotDrawn) {
    settings->ShadowDistance = 0.0f;  // the camera's view only
    auto stone = std::make_shared<Material>("Stone", Color{0.5f, 0.5f, 0.5f, 1});
    for (int i = 0; i < 1000; ++i) {
        GameObject& go = world.CreateObject("box");
        go.GetTransform().SetPosition(
            {static_cast<float>(i % 40) * 0.5f - 10.0f, 0.0f, 10.0f + static_cast<float>(i / 40)});
        auto& renderer = go.AddComponent<MeshRenderer>();
        renderer.SetSharedMaterial(stone);
        if (i % 2) {  // a tint of its own keeps it in the group: colours are per instance
            MaterialPropertyBlock block;
            block.SetColor(Material::kBaseColor, {0.9f, 0.2f, 0.1f, 1});
            renderer.SetPropertyBlock(block);
        }
    }
    GameObject& behind = world.CreateObject("behind");
    behind.GetTransform().SetPosition({0, 6, -10});
    behind.AddComponent<MeshRenderer>().SetSharedMaterial(stone);

    Render();
    const RenderStats& stats = window->LastFrameStats();
    EXPECT_EQ(stats.sceneDrawCalls, 1);
    EXPECT_EQ(stats.instances, 1000) << "the box behind the camera was drawn";
    EXPECT_EQ(stats.shadowDrawCalls, 0);
    EXPECT_EQ(stats.drawCalls, 2) << "the sky and the boxes";

    // Another look of material is another draw; shadows add a draw per cascade for each.
    Box("crate", {0, 0.5f, 5}, {1, 1, 1}, {0.9f, 0.8f, 0.1f, 1})
        .GetComponent<MeshRenderer>()
        ->SharedMaterial()
        ->GridScale = 0.5f;
    settings->ShadowDistance = 50.0f;
    settings->ShadowCascades = 2;
    world.CreateObject("sun").AddComponent<Light>();
    Render();
    EXPECT_EQ(window->LastFrameStats().sceneDrawCalls, 2);
    EXPECT_EQ(window->LastFrameStats().cascades, 2);
    EXPECT_EQ(window->LastFrameStats().shadowDrawCalls, 4);
}

}  // namespace
