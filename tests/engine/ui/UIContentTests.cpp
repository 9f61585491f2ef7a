/*
 * Writes scenes as JSON, loads them through the scene manager and checks the UI that comes out.
 * One test covers placement, one covers error messages, and one drives the loaded UI with an input
 * script and reads the trace back. Load supplies the common path: it wraps the given objects in a
 * scene, loads it at once and returns the errors as text, so a test can demand either none or a
 * certain one.
 */
#include <nlohmann/json.hpp>
#include <sstream>

#include "UITestSupport.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/input/InputScript.h"
#include "engine/services/DebugCommands.h"

using namespace UITests;

namespace {

// The folder stands before the world so that it is removed after the world is gone, and the
// library reference needs the world above it.
struct UIContent : ::testing::Test {
    TempContent folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();

    UIContent() {
        library.SetRoot(folder.Root());
        // At 1920 × 1080 the canvas scale is 1, so canvas units and pixels agree in the expected
        // numbers.
        world.Module<Screen>().SetSize(1920, 1080);
    }
    // Takes one or more objects as the inside of a JSON array. Each call overwrites the same two
    // files and loads again, so one test can try many scenes in turn.
    std::vector<std::string> Load(const std::string& sceneObjects) {
        folder.Write("build.json", R"({"scenes": ["levels/ui.json"]})");
        folder.Write("levels/ui.json", R"({"$type": "Scene", "objects": [)" + sceneObjects + "]}");
        const auto operation = world.Module<SceneManager>().LoadSceneNow("levels/ui.json");
        std::vector<std::string> errors;
        for (const ContentError& e : operation->Errors()) errors.push_back(e.ToString());
        return errors;
    }
};

// One matching message is enough, wherever it stands in the list. An empty list gives false, so a
// scene that loads cleanly fails a case that expects an error.
bool AnyContains(const std::vector<std::string>& errors, const std::string& fragment) {
    for (const std::string& e : errors)
        if (e.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(UIContent, AScreenCanvasLoadsWithItsPiecesPlacedByTheirRectangles) {
    const auto errors = Load(R"({"name": "HUD", "components": [{"$type": "RectTransform"}, {"$type": "Canvas"}],
        "children": [
          {"name": "Health", "components": [
             {"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0, 0], "Pivot": [0, 0],
              "AnchoredPosition": [20, 20], "SizeDelta": [400, 40]},
             {"$type": "Image", "Color": [0.2, 0.8, 0.2, 1], "CornerRadius": 8},
             {"$type": "Slider", "Value": 80, "MaxValue": 100, "FillRect": {"$ref": "HUD/Health/Fill"}}],
           "children": [{"name": "Fill", "components": [
             {"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]},
             {"$type": "Image"}]}]},
          {"name": "Label", "components": [{"$type": "RectTransform"}, {"$type": "Text", "Text": "37", "FontSize": 40}]}
        ]})");
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    GameObject* health = world.Find("Health");
    ASSERT_TRUE(health);
    EXPECT_FLOAT_EQ(health->GetComponent<Slider>()->Value(), 80.0f);
    const RectTransform& fill = *health->GetTransform().Find("Fill")->GetGameObject().GetComponent<RectTransform>();
    // The JSON stretches Fill over its parent's full 400, and the slider narrows it to its value:
    // 80 of 100 gives 320.
    EXPECT_NEAR(fill.Rect().width, 320.0f, 1e-3f);
    // Anchors and pivot are all at the lower left, so the object's position is its anchored offset
    // of 20 from the canvas corner.
    EXPECT_NEAR(health->GetTransform().Position().x, 20.0f, 1e-3f);
    EXPECT_EQ(world.Find("Label")->GetComponent<Text>()->GetText(), "37");
}

// Each case is a scene with one mistake. The message must contain the expected fragment, and the
// scene file must be named in some message, so a designer can find the place.
TEST_F(UIContent, BrokenUIContentIsAnErrorAtItsPlace) {
    struct Case {
        const char* name;
        const char* objects;
        const char* expected;
    } cases[] = {
        {"a position on a UI object",
         R"({"name": "C", "transform": {"position": [1, 2, 0]}, "components": [{"$type": "RectTransform"}]})",
         "/objects/0/transform/position"},
        {"a slider whose minimum exceeds its maximum",
         R"({"name": "S", "components": [{"$type": "RectTransform"}, {"$type": "Slider", "MinValue": 5, "MaxValue": 1}]})",
         "MinValue must not exceed MaxValue"},
        {"a graphic without a rectangle", R"({"name": "G", "components": [{"$type": "Image"}]})",
         "Image needs a RectTransform"},
        {"a sprite that is not there",
         R"({"name": "I", "components": [{"$type": "RectTransform"}, {"$type": "Image", "Sprite": "ui/none.png"}]})",
         "ui/none.png"},
        {"a sprite outside the content folder",
         R"({"name": "I", "components": [{"$type": "RectTransform"}, {"$type": "Image", "Sprite": "../x.png"}]})",
         "outside the content folder"},
        {"an alignment past the lower right",
         R"({"name": "T", "components": [{"$type": "RectTransform"}, {"$type": "Text", "Alignment": 9}]})",
         "alignment is 0 to 8"},
        {"anchors outside the parent",
         R"({"name": "A", "components": [{"$type": "RectTransform", "AnchorMax": [1.5, 1]}]})", "anchors must be"},
    };
    for (const Case& c : cases) {
        const auto errors = Load(c.objects);
        // A failing case may have no errors at all, hence the test for an empty list before
        // front().
        EXPECT_TRUE(AnyContains(errors, c.expected)) << c.name << ": " << (errors.empty() ? "no error" : errors.front());
        EXPECT_TRUE(AnyContains(errors, "levels/ui.json")) << c.name;
    }
}

// Later siblings lie on top. Cover is last and spans -200 to 200 around the centre, so it hides
// Covered completely, even with a fully transparent colour. Open spans 200 to 400 across and its
// middle stays free.
TEST_F(UIContent, AScriptClickPressesLikeAPlayerAndTheDumpShowsWhatIsThere) {
    const auto errors = Load(R"({"name": "HUD", "components": [{"$type": "RectTransform"}, {"$type": "Canvas"}],
        "children": [
          {"name": "Door", "components": [{"$type": "RectTransform"}]},
          {"name": "Open", "components": [{"$type": "RectTransform", "AnchoredPosition": [300, 0], "SizeDelta": [200, 80]},
             {"$type": "Image"},
             {"$type": "Button", "OnClick": [{"target": {"$ref": "HUD/Door"}, "method": "SetActive", "argument": false}]}]},
          {"name": "Covered", "components": [{"$type": "RectTransform", "SizeDelta": [200, 80]}, {"$type": "Image"},
             {"$type": "Button", "OnClick": [{"target": {"$ref": "HUD/Open"}, "method": "SetActive", "argument": false}]}]},
          {"name": "Cover", "components": [{"$type": "RectTransform", "SizeDelta": [400, 400]}, {"$type": "Image", "Color": [0, 0, 0, 0]}]}
        ]})");
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::ostringstream trace;
    // Sends the trace into a local string, which is taken apart line by line after the run.
    world.Module<Trace>().SetOutput(&trace);
    std::string error;
    // The steps are a click on a covered button, one on a free button, one on a path that does not
    // exist, and last a dump of the state they leave behind.
    auto script = ParseInputScript(nlohmann::json::parse(R"({"steps": [
        {"frame": 1, "do": "ui.click", "object": "HUD/Covered"},
        {"frame": 3, "do": "ui.click", "object": "HUD/Open"},
        {"frame": 5, "do": "ui.click", "object": "HUD/Nothing"},
        {"frame": 6, "do": "command", "name": "DumpUI"}
    ]})"), "click.json", error);
    ASSERT_TRUE(script) << error;
    // The callback runs the script's "command" steps through the debug commands, which is how
    // DumpUI gets executed.
    InputScriptPlayer player(world, *script, [this](std::string_view name) {
        world.Module<DebugCommands>().Run(name);
        return true;
    });
    world.Module<Input>().AddSource(player);
    // Seven frames take the script past its last step, at frame 6. The player is local, so it is
    // taken out of the input again right after.
    world.RunFrames(7, 1.0f / 60);
    world.Module<Input>().RemoveSource(player);

    // Find does not return objects that are switched off, so it tells whether a SetActive(false)
    // has run. Covered would have switched Open off, and Open switches Door off.
    EXPECT_TRUE(world.Find("Open"));   // the cover took the first click
    EXPECT_FALSE(world.Find("Door"));  // the second opened the door
    std::vector<nlohmann::json> pointer, clicks, dumps;
    int scriptErrors = 0;
    std::istringstream in(trace.str());
    // The trace holds one JSON object per line; records are sorted by kind and keep their order in
    // time.
    for (std::string line; std::getline(in, line);) {
        const auto json = nlohmann::json::parse(line);
        if (json["kind"] == "ui.pointer") pointer.push_back(json);
        if (json["kind"] == "ui.click") clicks.push_back(json);
        if (json["kind"] == "ui.dump") dumps.push_back(json);
        if (json["kind"] == "script.error") ++scriptErrors;
    }
    // Two clicks give a press and a release each. The step with the unknown path produces no
    // pointer record, just the one script error counted below.
    ASSERT_EQ(pointer.size(), 4u);
    EXPECT_TRUE(pointer[0]["target"].is_null());  // pressed on the cover, which handles nothing
    EXPECT_EQ(pointer[2]["target"], "HUD/Open");
    EXPECT_EQ(pointer[3]["phase"], "up");
    // The click on the covered button is recorded too, so Open is the second entry.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1]["object"], "HUD/Open");
    EXPECT_EQ(scriptErrors, 1);
    ASSERT_EQ(dumps.size(), 1u);
    const auto& canvas = dumps[0]["canvases"][0];
    EXPECT_EQ(canvas["object"], "HUD");
    EXPECT_EQ(canvas["size"], nlohmann::json::array({1920.0, 1080.0}));
    bool sawOpen = false;
    for (const auto& node : canvas["nodes"])
        if (node["path"] == "HUD/Open") {
            sawOpen = true;
            // The canvas centre is (960, 540). Open's centre is 300 to the right, at 1260, and
            // half its size of 200 × 80 is taken off: 1260 - 100 = 1160 and 540 - 40 = 500.
            EXPECT_EQ(node["rect"], nlohmann::json::array({1160.0, 500.0, 200.0, 80.0}));
            EXPECT_EQ(node["interactable"], true);
        }
    // Without this flag the loop would pass even if the dump had no node for Open.
    EXPECT_TRUE(sawOpen);
    // The world belongs to the fixture and lives longer than the local stream, so the trace must
    // let go of it here.
    world.Module<Trace>().SetOutput(nullptr);
}
