// The UI's steady frame (a HUD, an inventory grid and a document), its layout after a resize, its
// draw lists and its text measuring, each beside what it costs to call Dear ImGui directly.

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UIDocument.h"
#include "engine/ui/UIDraw.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/internal/Fonts.h"
#include "engine/visual/Screen.h"

namespace {

using namespace Engine;

// Anchors are left as the component sets them, so a caller that wants a stretched piece changes
// them on the returned rect afterwards, as the slider's fill and the cells' highlights do.
RectTransform& Piece(World& world, GameObject& parent, const char* name, Vector2 at, Vector2 size) {
    GameObject& go = world.CreateObject(name, &parent.GetTransform());
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.SetAnchoredPosition(at);
    rect.SetSizeDelta(size);
    return rect;
}

/// A HUD of 30 graphics and 12 labels, an inventory of 20 cells (icon, highlight, count) and a
/// document with a bar and labels: about what a level shows at once.
struct Hud {
    // Declared first because the references below are initialised from it in declaration order.
    // The pointers to components further down lead into objects of this world, so they are good
    // only while it lives.
    World world;
    Input& input = world.Module<Input>();
    UISystem& ui = world.Module<UISystem>();
    std::vector<Text*> labels;
    Slider* health = nullptr;
    Button* button = nullptr;
    Vector2 buttonPixel{0.0f};
    UIDrawLists lists;
    int clicks = 0;

    // The screen size comes first, since pixel positions further down assume 1280 x 720, and the
    // closing step runs the finished scene once before a benchmark touches it. The click listener
    // keeps `this`, so a Hud has to stay at the address where it was built.
    Hud() {
        world.Module<Screen>().SetSize(1280, 720);
        GameObject& canvas = world.CreateObject("HUD");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        // Pieces run from x = -800 to 700, every second one rounded. With the bar, its fill, the
        // jump button and the inventory's panel they make the 30 images.
        for (int i = 0; i < 26; ++i) {
            RectTransform& r = Piece(world, canvas, "Piece", {-800.0f + 60.0f * static_cast<float>(i), 450.0f}, {50, 50});
            r.GetGameObject().AddComponent<Image>().SetCornerRadius(i % 2 ? 8.0f : 0.0f);
        }
        RectTransform& bar = Piece(world, canvas, "Health", {-600, -450}, {500, 36});
        bar.GetGameObject().AddComponent<Image>().SetColor({0.2f, 0, 0, 1});
        health = &bar.GetGameObject().AddComponent<Slider>();
        RectTransform& fill = Piece(world, bar.GetGameObject(), "Fill", {0, 0}, {0, 0});
        // Anchors at the parent's two corners with a zero size delta make the fill cover the bar;
        // the slider is then given this rect to drive.
        fill.SetAnchorMin({0, 0}), fill.SetAnchorMax({1, 1});
        fill.GetGameObject().AddComponent<Image>().SetColor({0.2f, 0.8f, 0.3f, 1});
        health->SetFillRect(&fill);
        health->SetMaxValue(100);
        RectTransform& jump = Piece(world, canvas, "Jump", {700, -350}, {200, 200});
        jump.GetGameObject().AddComponent<Image>().SetCornerRadius(100);
        button = &jump.GetGameObject().AddComponent<Button>();
        button->OnClick.AddListener([this] { ++clicks; });
        // The button's centre in screen pixels, y up: canvas units shrink by 2/3 (1280 / 1920)
        // around the screen's centre, giving (640 + 466.7, 360 - 233.3) = (1106.7, 126.7). It has
        // to follow any change to the button's place or the screen size, or Frame's press misses.
        buttonPixel = Vector2(640.0f, 360.0f) + Vector2(700, -350) * (2.0f / 3.0f);
        for (int i = 0; i < 12; ++i) {
            RectTransform& r = Piece(world, canvas, "Label", {-700.0f + 120.0f * static_cast<float>(i), 300.0f}, {200, 40});
            Text& t = r.GetGameObject().AddComponent<Text>();
            t.SetText("Label 000");
            t.SetFontSize(28);
            labels.push_back(&t);
        }
        // The inventory: a grid of 20 cells.
        RectTransform& grid = Piece(world, canvas, "Inventory", {300, 0}, {640, 520});
        grid.GetGameObject().AddComponent<Image>().SetCornerRadius(16);
        auto& cells = grid.GetGameObject().AddComponent<GridLayoutGroup>();
        cells.CellSize = {110, 110};
        cells.Spacing = {10, 10};
        // The two fields above are plain assignments, so the group is told separately that its
        // layout is out of date.
        cells.SetDirty();
        for (int i = 0; i < 20; ++i) {
            // Position and size are placeholders, as the grid lays the cells out. Five cells
            // across take 590 of its 640 units and four rows take 470 of 520.
            RectTransform& cell = Piece(world, grid.GetGameObject(), "Cell", {0, 0}, {1, 1});
            cell.GetGameObject().AddComponent<Image>();
            // Once stretched, the size delta is relative to the cell: 110 - 6 = 104 units a side.
            RectTransform& highlight = Piece(world, cell.GetGameObject(), "Highlight", {0, 0}, {-6, -6});
            highlight.SetAnchorMin({0, 0}), highlight.SetAnchorMax({1, 1});
            // Only the fourth cell's highlight is visible; the other 19 are there with zero alpha.
            highlight.GetGameObject().AddComponent<Image>().SetColor({1, 1, 0, i == 3 ? 0.4f : 0.0f});
            Piece(world, cell.GetGameObject(), "Icon", {0, 0}, {70, 70}).GetGameObject().AddComponent<Image>();
            Text& count = Piece(world, cell.GetGameObject(), "Count", {30, -35}, {40, 30}).GetGameObject().AddComponent<Text>();
            count.SetText("3");
            count.SetFontSize(22);
        }
        // A document: a row with a timer label and a progress bar.
        GameObject& docObject = world.CreateObject("Overlay");
        UIDocument& doc = docObject.AddComponent<UIDocument>();
        auto root = doc.rootVisualElement();
        auto row = std::make_shared<UIElements::VisualElement>();
        row->style.flexDirection = UIElements::FlexDirection::Row;
        row->style.height = UIElements::Length::Pixels(80);
        row->style.backgroundColor = Color{0, 0, 0, 0.6f};
        auto timer = std::make_shared<UIElements::Label>("1m 05s");
        auto back = std::make_shared<UIElements::VisualElement>();
        back->style.width = UIElements::Length::Pixels(400);
        back->style.backgroundColor = Color{0.3f, 0, 0, 1};
        auto progress = std::make_shared<UIElements::VisualElement>();
        // 40% of the 400-pixel bar around it, so 160 pixels.
        progress->style.width = UIElements::Length::Percent(40);
        progress->style.backgroundColor = Color{0.8f, 0.2f, 0.2f, 1};
        back->Add(progress);
        row->Add(timer);
        row->Add(back);
        row->Add(std::make_shared<UIElements::Label>("Quest: reach the gate"));
        root->Add(row);
        world.Step(1.0f / 60);
    }

    /// One frame of UI work: two label changes, a finger move, a press and release, layout and
    /// the draw lists.
    void Frame(int n) {
        char text[32];
        std::snprintf(text, sizeof text, "Score %d", n);
        labels[0]->SetText(text);
        std::snprintf(text, sizeof text, "%d / 100", n % 100);
        labels[1]->SetText(text);
        health->SetValue(static_cast<float>(n % 100));
        input.BeginFrame();
        // This finger lands at canvas point (-660, -240), clear of every canvas piece; the second
        // finger is the one that presses the button.
        input.FingerDown(0, {200, 200});
        input.FingerMove(0, {210, 205});
        input.FingerUp(0, {210, 205});
        input.FingerDown(1, buttonPixel);
        input.FingerUp(1, buttonPixel);
        input.FlushPointerMoves();
        lists.Build(world, nullptr, nullptr);
    }
};

// Runs the body untimed until its buffers have grown, then times it and reports the mean
// allocations per call. The body's argument starts again at 0 for the timed calls. Rare growth
// shows as a fraction: 5 allocations over 1,000 calls give 0.005.
template <class Body>
void CountAllocations(benchmark::State& state, Body&& body) {
    for (int i = 0; i < 200; ++i) body(i);  // buffers at their steady size
    // Read after the warm-up, so that first-time growth is not charged to the timed frames.
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t n = 0;
    for (auto _ : state) body(static_cast<int>(n++));
    state.counters["allocs_per_frame"] = static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(n);
}

void BM_HudFrame(benchmark::State& state) {
    Hud hud;
    CountAllocations(state, [&hud](int n) { hud.Frame(n); });
    state.counters["vertices"] = hud.lists.VertexCount();
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

void BM_LayoutAfterResize(benchmark::State& state) {
    Hud hud;
    Screen& screen = hud.world.Module<Screen>();
    CountAllocations(state, [&](int n) {
        // Even calls give 1280 x 720 and odd ones 1920 x 1080. The warm-up ends on 199, an odd
        // call, and timing starts at 0, so every timed call really changes the size.
        screen.SetSize(n % 2 ? 1920 : 1280, n % 2 ? 1080 : 720);
        hud.ui.MarkDirty();
        hud.ui.Refresh();
    });
}
BENCHMARK(BM_LayoutAfterResize)->Unit(benchmark::kMicrosecond);

// The draw lists of the HUD as built from the UI, and the same picture put straight into an
// ImDrawList (rounded rectangles, texts measured to be aligned and wrapped in their boxes): what
// the UI's walk, placement and vertex turning add.
void BM_DrawLists(benchmark::State& state) {
    Hud hud;
    // The frame number is ignored: nothing in the scene changes between calls, so this is the cost
    // of building lists for a still UI.
    CountAllocations(state, [&hud](int) { hud.lists.Build(hud.world, nullptr, nullptr); });
    state.counters["vertices"] = hud.lists.VertexCount();
}
BENCHMARK(BM_DrawLists)->Unit(benchmark::kMicrosecond);

// Flattens the HUD into boxes and texts outside the timed loop, then draws them into a draw list
// that has its own shared data and needs no ImGui window. The loop therefore pays for ImGui's work
// alone, without walking objects or placing rectangles.
void BM_DrawListsBareImGui(benchmark::State& state) {
    Hud hud;
    // Built once so that the rectangles and document bounds read below are already laid out.
    hud.lists.Build(hud.world, nullptr, nullptr);
    // The pieces as pixel rectangles and texts, gathered once.
    struct Box {
        ImVec2 lo, hi;
        float rounding;
    };
    struct Label {
        ImVec2 lo, hi;
        float size;
        // Borrowed from the HUD's own components and elements, which outlive the loop and are not
        // changed during it.
        const std::string* text;
    };
    std::vector<Box> boxes;
    std::vector<Label> texts;
    for (const GameObject* go : hud.world.Objects()) {
        const RectTransform* rect = go ? go->GetComponent<RectTransform>() : nullptr;
        if (!rect) continue;
        const Rect r = rect->Rect();
        // The rect's top left corner, as y points up here while ImGui's points down; hence the 720
        // - y below. A label at y = 300, 40 high, has its top at 360 + 320 * 2/3 = 573.3, which
        // becomes 146.7 from the top.
        const Vector3 lo = rect->GetTransform().TransformPoint({r.x, r.YMax(), 0});
        const Vector3 hi = rect->GetTransform().TransformPoint({r.XMax(), r.y, 0});
        // Images with zero alpha are skipped, which drops the 19 unlit highlights. Of the colour
        // only this test is kept, since all boxes are drawn white.
        if (const Image* image = go->GetComponent<Image>(); image && image->GetColor().a > 0)
            boxes.push_back({{lo.x, 720 - lo.y}, {hi.x, 720 - hi.y}, image->CornerRadius() * 2 / 3});
        // Font sizes take the same 2/3 as the canvas: 28 becomes 18.7 pixels.
        if (const Text* text = go->GetComponent<Text>())
            texts.push_back({{lo.x, 720 - lo.y}, {hi.x, 720 - hi.y}, text->FontSize() * 2 / 3, &text->GetText()});
    }
    // The document's backgrounds and labels, in pixels.
    const float scale = hud.world.Find("Overlay")->GetComponent<UIDocument>()->Scale();
    hud.world.Find("Overlay")->GetComponent<UIDocument>()->rootVisualElement()->Visit([&](UIElements::VisualElement& e) {
        const Rect& r = e.worldBound();
        // Document bounds already run downwards from the top, so they need the scale but no flip.
        const ImVec2 lo(r.x * scale, r.y * scale), hi(r.XMax() * scale, r.YMax() * scale);
        if (e.resolvedStyle().backgroundColor.a > 0) boxes.push_back({lo, hi, 0});
        if (const std::string* text = e.TextContent()) texts.push_back({lo, hi, e.resolvedStyle().fontSize * scale, text});
        return true;
    });
    // The draw list keeps a pointer to this, so it is declared before the list and destroyed after
    // it.
    ImDrawListSharedData shared;
    ImFontAtlas& atlas = Internal::UIFonts::Shared().Atlas();
    shared.Font = Internal::UIFonts::Shared().Face(false);
    shared.FontSize = 48;
    shared.TexUvWhitePixel = atlas.TexUvWhitePixel;
    shared.TexUvLines = atlas.TexUvLines;
    shared.InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill;
    // Fills the table of segments per radius used for rounded corners, so it also decides how many
    // vertices the round boxes cost.
    shared.SetCircleTessellationMaxError(0.30f);
    shared.ClipRectFullscreen = ImVec4(0, 0, 1280, 720);
    ImDrawList list(&shared);
    ImFont* font = shared.Font;
    CountAllocations(state, [&](int) {
        // Empties the list but keeps its buffers' capacity. The clip and texture stacks are
        // emptied too, which is why both are pushed again every frame.
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(atlas.TexID);
        for (const Box& b : boxes) list.AddRectFilled(b.lo, b.hi, IM_COL32_WHITE, b.rounding);
        for (const Label& t : texts) {
            const char* begin = t.text->data();
            const char* end = begin + t.text->size();
            const float wrap = t.hi.x - t.lo.x;
            const ImVec2 size = font->CalcTextSizeA(t.size, FLT_MAX, wrap, begin, end);
            // Centres the measured text in its box. One line of 18.7 in a box 26.7 high starts 4
            // pixels down; a text taller than its box gets a negative offset and spills evenly
            // above and below.
            const ImVec2 at(t.lo.x + (wrap - size.x) * 0.5f, t.lo.y + (t.hi.y - t.lo.y - size.y) * 0.5f);
            list.AddText(font, t.size, at, IM_COL32_WHITE, begin, end, wrap);
        }
        // Drops a trailing draw command that received no vertices.
        list._PopUnusedDrawCmd();
    });
    state.counters["vertices"] = list.VtxBuffer.Size;
}
BENCHMARK(BM_DrawListsBareImGui)->Unit(benchmark::kMicrosecond);

constexpr std::string_view kMeasured = "Kill 12 zombies. 3m 05s";

void BM_MeasureText(benchmark::State& state) {
    // An untimed first call, so that the loop times only repeats of a measurement already made.
    MeasureText(kMeasured, 28, false);
    for (auto _ : state) benchmark::DoNotOptimize(MeasureText(kMeasured, 28, false));
}
BENCHMARK(BM_MeasureText);

void BM_MeasureTextBareImGui(benchmark::State& state) {
    // Same face, size and string as the benchmark above, so the two times can be compared
    // directly; the wrap width of 0 below means no wrapping.
    ImFont* font = Internal::UIFonts::Shared().Face(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->CalcTextSizeA(28, FLT_MAX, 0.0f, kMeasured.data(), kMeasured.data() + kMeasured.size()));
}
BENCHMARK(BM_MeasureTextBareImGui);

void BM_AtlasBuild(benchmark::State& state) {
    double total = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        // The function returns its own timing, and the counter averages that, apart from the time
        // the library takes round the whole iteration.
        total += Internal::TimeAtlasBuild();
        ++n;
    }
    state.counters["ms_per_build"] = total / static_cast<double>(n);
}
// The count is fixed at five, so the library does not search for one by repeating builds, and the
// division above never meets zero.
BENCHMARK(BM_AtlasBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
