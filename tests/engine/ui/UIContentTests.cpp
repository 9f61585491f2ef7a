#include <nlohmann/json.hpp>

#include "UITestSupport.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"

using namespace UITests;

namespace {

struct UIContent : ::testing::Test {
    TempContent folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();

    UIContent() {
        library.SetRoot(folder.Root());
        world.Module<Screen>().SetSize(1920, 1080);
    }
    std::vector<std::string> Load(const std::string& sceneObjects) {
        folder.Write("build.json", R"({"scenes": ["levels/ui.json"]})");
        folder.Write("levels/ui.json", R"({"$type": "Scene", "objects": [)" + sceneObjects + "]}");
        const auto operation = world.Module<SceneManager>().LoadSceneNow("levels/ui.json");
        std::vector<std::string> errors;
        for (const ContentError& e : operation->Errors()) errors.push_back(e.ToString());
        return errors;
    }
};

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
    ASSERT_TRUE(errors.empty()) << errors.front();
    GameObject* health = world.Find("Health");
    ASSERT_TRUE(health);
    EXPECT_FLOAT_EQ(health->GetComponent<Slider>()->Value(), 80.0f);
    const RectTransform& fill = *health->GetTransform().Find("Fill")->GetGameObject().GetComponent<RectTransform>();
    EXPECT_NEAR(fill.Rect().width, 320.0f, 1e-3f);
    EXPECT_NEAR(health->GetTransform().Position().x, 20.0f, 1e-3f);
    EXPECT_EQ(world.Find("Label")->GetComponent<Text>()->GetText(), "37");
}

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
        EXPECT_TRUE(AnyContains(errors, c.expected)) << c.name << ": " << (errors.empty() ? "no error" : errors.front());
        EXPECT_TRUE(AnyContains(errors, "levels/ui.json")) << c.name;
    }
}
