/*
 * Loads a small HUD layout and its style sheet from a temporary content folder and checks the
 * result: resolved styles, panel geometry, finger clicks, copies, load errors and projection into
 * the panel. Several tests take their document from a real scene load, while the others ask the
 * library directly or make a document without a source. The fixture writes the shared content
 * first, and nothing is loaded until a test asks. Tests that read bounds run a layout pass
 * beforehand, since styles and sizes set in code show up there only after it.
 */
#include <nlohmann/json.hpp>

#include "UITestSupport.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UIDocument.h"
#include "engine/visual/Camera.h"

using namespace UITests;
using namespace Engine::UIElements;

namespace {

/// A custom element with typed attributes, as game code registers them.
class Meter final : public VisualElement {
public:
    // Must match the name given to RegisterElementType below. The layout refers to the element by
    // its last part, "Meter", alone.
    std::string_view TypeName() const override { return "Tests.UI.Meter"; }
    float low = 0, high = 100;
};

// Registration runs while this constant is initialised, before the tests start, so the type is
// known when the first layout is parsed. The bool exists just to give the call a place to run.
const bool kMeterRegistered = [] {
    RegisterElementType({"Tests.UI.Meter",
                         {{"low-value", AttributeDescription::Kind::Float, "0"},
                          {"high-value", AttributeDescription::Kind::Float, "100"}},
                         [](const AttributeBag& a) {
                             // The bag answers with the registered default where the layout is
                             // silent: the HUD sets only "high-value" to 40, so low becomes 0 and
                             // high 40.
                             auto m = std::make_shared<Meter>();
                             m->low = a.Float("low-value");
                             m->high = a.Float("high-value");
                             return m;
                         }});
    return true;
}();

// The folder is declared before the world, so it is built first and removed last; the world never
// outlives its content on disk. The two references need the world and must stay below it.
struct Documents : ::testing::Test {
    TempContent folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();
    UISystem& ui = world.Module<UISystem>();

    Documents() {
        library.SetRoot(folder.Root());
        world.Module<Screen>().SetSize(1920, 1080);
        // The rules overlap on purpose. For timer_label, "Label", ".big" and "Label#timer_label"
        // each give a font size, while the colour comes from "Label" and the second ".big" rule.
        folder.Write("ui/hud.style.json", R"json({"$type": "StyleSheet", "rules": [
            {"selector": "Label", "style": {"font-size": "20px", "color": "#ff0000"}},
            {"selector": ".big", "style": {"font-size": "40px"}},
            {"selector": "Label#timer_label", "style": {"font-size": "30px"}},
            {"selector": ".big", "style": {"color": "#00ff00"}},
            {"selector": ".bar", "style": {"position": "absolute", "left": "100px", "top": "50px", "width": "400px", "height": "20px", "background-color": "#202020"}},
            {"selector": ".fill", "style": {"height": "100%", "background-color": "rgba(0, 200, 0, 0.5)"}}
        ]})json");
        // The root's padding of 10 and the bar's absolute offset of (100, 50) feed the numbers in
        // the layout test; change them together.
        folder.Write("ui/hud.layout.json", R"({"$type": "LayoutDocument", "sheets": ["ui/hud.style.json"], "root": {
            "name": "hud", "style": {"flex-grow": 1, "padding-left": "10px", "padding-top": "10px"},
            "children": [
              {"type": "Label", "name": "timer_label", "classes": ["big"], "text": "12.50s"},
              {"type": "Label", "name": "plain", "text": "plain", "style": {"color": "#0000ff"}},
              {"type": "VisualElement", "classes": ["bar"], "children": [
                 {"name": "fill", "classes": ["fill"], "style": {"width": "25%"}}]},
              {"type": "Button", "name": "ok", "text": "OK", "style": {"width": "200px", "height": "80px"}},
              {"type": "Meter", "name": "meter", "attributes": {"high-value": 40}}
            ]}})");
    }
    // Gives a document with no source, for tests that need a panel but none of the HUD's elements.
    UIDocument& MakeDocument(const std::string& name = "HUD") {
        GameObject& go = world.CreateObject(name);
        auto& document = go.AddComponent<UIDocument>();
        (void)document;
        return document;
    }
    // Goes through build.json and a scene, so the Source path is resolved by the scene loader as
    // in a game. A load error is reported with its first message.
    UIDocument& Loaded() {
        folder.Write("build.json", R"({"scenes": ["levels/d.json"]})");
        folder.Write("levels/d.json", R"({"$type": "Scene", "objects": [{"name": "HUD", "components": [
            {"$type": "UIDocument", "Source": "ui/hud.layout.json"}]}]})");
        const auto op = world.Module<SceneManager>().LoadSceneNow("levels/d.json");
        EXPECT_TRUE(op->Errors().empty()) << (op->Errors().empty() ? "" : op->Errors().front().ToString());
        GameObject* go = world.Find("HUD");
        return *go->GetComponent<UIDocument>();
    }
    // Writes a layout that must fail to load and returns the messages as text. A layout that loads
    // after all fails the null check here.
    std::vector<std::string> LoadErrors(const std::string& path, const std::string& layout) {
        folder.Write(path, layout);
        LoadStatus status;
        EXPECT_EQ(library.LoadAsset(path, &status), nullptr);
        std::vector<std::string> errors;
        for (const ContentError& e : status.errors) errors.push_back(e.ToString());
        return errors;
    }
};

}  // namespace

TEST_F(Documents, SheetsStyleByNamesThenClassesThenTypesAndInlineWins) {
    UIDocument& document = Loaded();
    ui.EnsureLayout();
    // The size passed is that of the screen set by the fixture, so one panel unit is one pixel.
    document.Layout({1920, 1080});
    auto timer = document.rootVisualElement()->Q<Label>("timer_label");
    ASSERT_TRUE(timer);
    // The three candidates are 20 from "Label", 40 from ".big" and 30 from "Label#timer_label";
    // the last rule wins although it stands before another ".big" rule.
    EXPECT_FLOAT_EQ(timer->resolvedStyle().fontSize, 30.0f);  // #name beats .class beats type
    EXPECT_EQ(timer->resolvedStyle().color, (Color{0, 1, 0, 1}));  // the later of two equal rules
    auto plain = document.rootVisualElement()->Q<Label>("plain");
    EXPECT_EQ(plain->resolvedStyle().color, (Color{0, 0, 1, 1}));  // inline
    // The inline style sets just the colour, so the size still comes from the "Label" rule.
    EXPECT_FLOAT_EQ(plain->resolvedStyle().fontSize, 20.0f);
    // An empty name leaves the class as the sole filter. The next line asks for the same element
    // by name but as a Label, and the type mismatch gives null.
    EXPECT_EQ(document.rootVisualElement()->Q<VisualElement>({}, "fill")->name, "fill");
    EXPECT_FALSE(document.rootVisualElement()->Q<Label>("fill"));
    auto meter = document.rootVisualElement()->Q<Meter>();
    ASSERT_TRUE(meter);
    EXPECT_FLOAT_EQ(meter->low, 0.0f);
    EXPECT_FLOAT_EQ(meter->high, 40.0f);
}

TEST_F(Documents, ElementsAreLaidOutInPanelUnitsFromTheTopLeft) {
    UIDocument& document = Loaded();
    ui.Refresh();
    auto root = document.rootVisualElement();
    auto timer = root->Q<Label>("timer_label");
    // A label sizes to its unwrapped text, below the padding.
    EXPECT_NEAR(timer->worldBound().x, 10.0f, 1e-3f);
    // One line of text at the resolved font size of 30 is 30 units high, and that pushes the next
    // label down to 10 + 30 = 40.
    EXPECT_NEAR(timer->worldBound().height, 30.0f, 1e-3f);
    auto plain = root->Q<Label>("plain");
    EXPECT_NEAR(plain->worldBound().y, 10.0f + 30.0f, 1e-3f);
    // Absolute: from the parent's padding box; a percentage of the parent's content box.
    auto fill = root->Q<VisualElement>("fill");
    // The bar's left is 100 and not 110, because absolute offsets ignore the root's padding.
    EXPECT_NEAR(fill->parent()->worldBound().x, 100.0f, 1e-3f);
    // 25% of the bar's 400 is 100, and 100% of its 20 is 20. Raising the width to 60% below gives
    // 240 after a new layout.
    EXPECT_NEAR(fill->worldBound().width, 100.0f, 1e-3f);
    EXPECT_NEAR(fill->worldBound().height, 20.0f, 1e-3f);
    fill->style.width = Length::Percent(60);
    ui.EnsureLayout();
    document.Layout({1920, 1080});
    EXPECT_NEAR(fill->worldBound().width, 240.0f, 1e-3f);
    // At 1280 × 720 the panel is 1920 × 1080 units still; pixels map by the scale, y flipped.
    world.Module<Screen>().SetSize(1280, 720);
    // The scale is 1280 / 1920 = 2/3, so panel point (300, 60) becomes 200 across and 40 down,
    // which is 720 - 40 = 680 counted from the bottom.
    document.Layout({1280, 720});
    const Vector2 pixel = document.PanelToScreen({300, 60});
    EXPECT_NEAR(pixel.x, 200.0f, 1e-3f);
    EXPECT_NEAR(pixel.y, 720.0f - 40.0f, 1e-3f);
}

TEST_F(Documents, AButtonIsClickedByAFingerAndDisplayNoneHidesIt) {
    UIDocument& document = Loaded();
    auto ok = document.rootVisualElement()->Q<UIElements::Button>("ok");
    int clicks = 0;
    ok->clicked.Subscribe([&clicks] { ++clicks; });
    Vector2 at;
    // Yields a screen pixel that the fingers below can press as it is.
    ASSERT_TRUE(ui.FindElementClickPoint("ok", "", at));
    Input& input = world.Module<Input>();
    input.FingerDown(0, at), input.FingerUp(0, at);
    EXPECT_EQ(clicks, 1);
    // No layout call follows, so the press itself has to respect the changed style. It uses the
    // same pixel that worked a moment ago, and the count must stay at 1.
    ok->style.display = DisplayStyle::None;
    input.FingerDown(0, at), input.FingerUp(0, at);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui.FindElementClickPoint("ok", "", at));
}

TEST_F(Documents, TheRootIsKeptWhileTheDocumentIsOffAndCodeAddedElementsSurvive) {
    UIDocument& document = Loaded();
    auto root = document.rootVisualElement();
    auto bar = std::make_shared<UIElements::Button>();
    bar->name = "added";
    bar->style.position = Position::Absolute;
    bar->style.width = Length::Pixels(100);
    bar->style.height = Length::Pixels(100);
    // The button is added by code and is not in the layout file, so rebuilding the tree from its
    // source would lose it.
    root->Add(bar);
    document.GetGameObject().SetActive(false);
    Vector2 at;
    EXPECT_FALSE(ui.FindElementClickPoint("added", "", at));
    // Pixels count from the bottom, so y = 1070 on a 1080 high screen lies 10 units below the top
    // edge, in the corner where the root's padding ends.
    EXPECT_FALSE(ui.HitTest({10, 1070}));
    document.GetGameObject().SetActive(true);
    // Compares identity, not content: switching the object off and on must hand back the same
    // root.
    EXPECT_EQ(document.rootVisualElement(), root);
    EXPECT_TRUE(ui.FindElementClickPoint("added", "HUD", at));
    EXPECT_TRUE(ui.HitTest(at).element == bar);
    // Removed elements stay valid while held; SendToBack makes the first child.
    bar->RemoveFromHierarchy();
    EXPECT_EQ(bar->parent(), nullptr);
    root->Add(bar);
    // Add puts the button after the layout's own children, so reaching index 0 proves that it was
    // moved.
    bar->SendToBack();
    EXPECT_EQ(&root->hierarchy.ElementAt(0), bar.get());
}

TEST_F(Documents, InstantiateMakesIndependentCopies) {
    const auto* layout = library.LoadAsset<LayoutDocument>("ui/hud.layout.json");
    ASSERT_TRUE(layout);
    // Both trees come from one loaded asset. Changing the text in one must leave the asset's text
    // in the other, which fails if elements are shared.
    auto a = layout->Instantiate(), b = layout->Instantiate();
    a->Q<Label>("timer_label")->text = "changed";
    EXPECT_EQ(b->Q<Label>("timer_label")->text, "12.50s");
    EXPECT_EQ(a->TypeName(), "TemplateContainer");
}

// Each case holds the root of a layout with one mistake and a fragment its first error must
// contain. The message must also carry the file name and a pointer starting at the root.
TEST_F(Documents, BrokenDocumentsAndSheetsAreErrorsWithFileAndPointer) {
    struct Case {
        const char* name;
        const char* root;
        const char* expected;
    } cases[] = {
        {"an unknown type", R"({"children": [{}, {"type": "Slidr"}]})", "#/root/children/1: unknown element type \"Slidr\""},
        {"an unknown attribute", R"({"type": "Meter", "attributes": {"max": 3}})", "has no attribute \"max\""},
        {"a bad attribute value", R"({"type": "Meter", "attributes": {"low-value": "lots"}})", "\"low-value\""},
        {"an unknown style property", R"({"style": {"colour": "#fff"}})", "unknown style property \"colour\""},
        {"a bad length", R"({"style": {"width": "wide"}})", "expected auto, pixels"},
        {"an unknown member", R"({"kind": "x"})", "unknown member \"kind\""},
        {"text on a plain element", R"({"text": "x"})", "has no text"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The running number gives each case its own file, so no case meets the content of
        // another.
        const auto errors = LoadErrors("ui/bad" + std::to_string(n++) + ".layout.json",
                                       std::string(R"({"$type": "LayoutDocument", "root": )") + c.root + "}");
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_NE(errors.front().find(c.expected), std::string::npos) << c.name << ": " << errors.front();
        EXPECT_NE(errors.front().find(".layout.json#/root"), std::string::npos) << errors.front();
    }
    // "Label .big" has a space and thus two selectors in a chain, which a rule does not accept.
    folder.Write("ui/bad.style.json", R"({"$type": "StyleSheet", "rules": [{"selector": "Label .big", "style": {}}]})");
    LoadStatus status;
    EXPECT_EQ(library.LoadAsset("ui/bad.style.json", &status), nullptr);
    ASSERT_FALSE(status.errors.empty());
    EXPECT_NE(status.errors.front().ToString().find("one compound selector"), std::string::npos);
}

TEST_F(Documents, WorldPointsProjectIntoThePanel) {
    GameObject& cam = world.CreateObject("Camera");
    Camera& camera = cam.AddComponent<Camera>();
    UIDocument& document = MakeDocument();
    ui.EnsureLayout();
    document.Layout({1920, 1080});
    // The new camera sits at the origin looking along +Z, so a point straight ahead lands in the
    // middle of the 1920 × 1080 panel.
    const Vector2 centre = WorldToPanel(document, camera, {0, 0, 10});
    EXPECT_NEAR(centre.x, 960.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 540.0f, 1e-2f);
    const Engine::Rect r = WorldRectToPanel(document, camera, {0, 0, 10}, {1, 0.5f});
    EXPECT_GT(r.width, 0.0f);
    EXPECT_GT(r.height, 0.0f);  // down the screen is down the panel
    // The rectangle faces the camera at one depth, so its 1 to 0.5 proportions survive the
    // projection.
    EXPECT_NEAR(r.height / r.width, 0.5f, 1e-3f);
}
