#include <imgui.h>

#include "UITestSupport.h"
#include "engine/ui/UIDraw.h"
#include "engine/visual/Camera.h"

using namespace UITests;

namespace {

// The bounds of every vertex of a list, in y-down pixels.
ImVec4 VertexBounds(const ImDrawList& list) {
    ImVec4 b(1e9f, 1e9f, -1e9f, -1e9f);
    for (const ImDrawVert& v : list.VtxBuffer) {
        b.x = std::min(b.x, v.pos.x), b.y = std::min(b.y, v.pos.y);
        b.z = std::max(b.z, v.pos.x), b.w = std::max(b.w, v.pos.y);
    }
    return b;
}

}  // namespace

TEST_F(UIWorld, DrawListsAreBuiltHeadlessInYDownPixelsByDrawingOrder) {
    RectTransform& corner = Rect("Corner", {0, 0}, {300, 150});
    corner.SetAnchorMin({0, 1}), corner.SetAnchorMax({0, 1}), corner.SetPivot({0, 1});
    corner.GetGameObject().AddComponent<Image>().SetColor({1, 0, 0, 1});
    GameObject& top = world.CreateObject("Top");
    top.AddComponent<RectTransform>();
    top.AddComponent<Canvas>().SetSortOrder(5);
    Rect("Label", {0, 0}, {600, 100}, &top).GetGameObject().AddComponent<Text>().SetText("Score 120");

    UIDrawLists lists;
    lists.Build(world, nullptr, nullptr);
    ASSERT_EQ(lists.Lists().size(), 2u);
    // The upper-left rectangle: 300 × 150 canvas units at k = 2/3, from the top-left pixel.
    const ImVec4 b = VertexBounds(*lists.Lists()[0]);
    EXPECT_NEAR(b.x, 0.0f, 1.0f);
    EXPECT_NEAR(b.y, 0.0f, 1.0f);
    EXPECT_NEAR(b.z, 200.0f, 1.0f);
    EXPECT_NEAR(b.w, 100.0f, 1.0f);
    // The label's glyphs sit around the screen centre, on the later (higher) canvas.
    const ImVec4 t = VertexBounds(*lists.Lists()[1]);
    EXPECT_LT(t.x, 640.0f);
    EXPECT_GT(t.z, 640.0f);
    EXPECT_NEAR((t.y + t.w) * 0.5f, 360.0f, 12.0f);

    // Turned a quarter, the rectangle is drawn turned counter-clockwise about its pivot.
    corner.GetTransform().SetLocalEulerAngles({0, 0, 90});
    lists.Build(world, nullptr, nullptr);
    const ImVec4 turned = VertexBounds(*lists.Lists()[0]);
    EXPECT_NEAR(turned.z - turned.x, 100.0f, 1.0f);
    EXPECT_NEAR(turned.w - turned.y, 200.0f, 1.0f);
    // What went right of the pivot now goes up, off the top; what went down now goes right.
    EXPECT_NEAR(turned.x, 0.0f, 1.0f);
    EXPECT_NEAR(turned.w, 0.0f, 1.0f);
}

TEST_F(UIWorld, AWorldCanvasIsProjectedByTheCameraAndSkippedBehindIt) {
    GameObject& cam = world.CreateObject("Camera");
    Camera& camera = cam.AddComponent<Camera>();
    GameObject& bar = world.CreateObject("Bar");
    bar.AddComponent<RectTransform>().SetSizeDelta({1, 0.2f});
    bar.AddComponent<Canvas>().SetRenderMode(Canvas::RenderMode::WorldSpace);
    bar.AddComponent<Image>();
    bar.GetTransform().SetPosition({0, 0, 5});
    UIDrawLists lists;
    lists.Build(world, &camera, nullptr);
    ASSERT_GE(lists.Lists().size(), 1u);
    const ImVec4 b = VertexBounds(*lists.Lists()[0]);
    EXPECT_NEAR((b.x + b.z) * 0.5f, 640.0f, 1.0f);
    EXPECT_NEAR((b.y + b.w) * 0.5f, 360.0f, 1.0f);
    EXPECT_GT(b.z - b.x, 5 * (b.w - b.y) - 1);
    bar.GetTransform().SetPosition({0, 0, -5});
    lists.Build(world, &camera, nullptr);
    EXPECT_EQ(lists.Lists()[0]->VtxBuffer.Size, 0);
}
