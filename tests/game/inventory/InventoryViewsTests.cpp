/*
 * Runs the inventory screen inside a test world: simulated touches and stepped frames go in, and
 * the slot views, the description panel, the use button and the trace lines are checked. The
 * fixture builds the screen inactive and wires its fields by hand; a test then fills the
 * inventory, calls Initialize and opens the screen through the selector, in that order. Views
 * follow inventory events while the screen is open and are brought back in line when it opens
 * again. The closing test leaves the screen aside and validates a small content folder on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/Validation.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "engine/ui/LayoutGroups.h"
#include "game/core/Utils.h"
#include "game/inventory/InventoryViews.h"
#include "game/inventory/ItemActions.h"
#include "game/ui/UISelector.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Velkor;
using namespace Velkor::InventorySystem;

namespace {

// Sixty frames make one second, the time a finger must rest on a slot before its description
// appears.
constexpr float kFrame = 1.0f / 60.0f;

const std::vector<Slot::SlotGroupData> kDefaultGroups = {
    {false, ItemGroup::Money, 1}, {false, ItemGroup::Energy, 1}, {true, ItemGroup::Any, 20}};

// Returned by shared pointer so that the address stays fixed: the template holds a raw pointer
// back to its data, which also avoids an ownership cycle, as the data owns the template.
std::shared_ptr<BaseItemData> Data(int id, const std::string& title, int maxCount, ItemGroup group, bool usable) {
    auto data = std::make_shared<BaseItemData>();
    data->ID = id;
    data->Title = title;
    data->Description = title + " described";
    data->Icon = "ui/heart.png";
    data->_maxCount = maxCount;
    data->_group = group;
    if (usable) {
        // The use action wraps another one: using an item runs through SingleDeleteAction, which
        // takes one piece from the slot, with DebugLog as its inner action.
        auto use = std::make_shared<SingleDeleteAction>();
        use->OnUseAction = std::make_shared<DebugLog>();
        data->ItemTemplate = std::make_shared<UsableItem>(data.get(), use);
    } else {
        data->ItemTemplate = std::make_shared<BaseItem>(data.get());
    }
    return data;
}

// The inventory screen on a screen canvas: a 5-column grid of 100-unit cells, a context panel and
// a use button, over the default inventory (hidden money and energy slots, twenty general ones).
struct InventoryScreen : UITests::UIWorld {
    std::shared_ptr<BaseItemData> tonic = Data(10, "Tonic", 5, ItemGroup::Any, true);
    std::shared_ptr<BaseItemData> bandage = Data(2, "Bandage", 10, ItemGroup::Any, false);
    // A limit of 1 is the case in which the view leaves its count label empty.
    std::shared_ptr<BaseItemData> key = Data(11, "Key", 1, ItemGroup::Any, false);
    std::shared_ptr<BaseItemData> coin = Data(1, "Coin", 1000, ItemGroup::Money, false);
    // Declared after the item data, so it is destroyed before the data its items refer to.
    Inventory inventory{true, kDefaultGroups};
    UISelector selector;
    Engine::GameObject* screen = nullptr;
    Engine::GameObject* slotTemplate = nullptr;
    InventoryContainer* container = nullptr;
    std::ostringstream traced;

    InventoryScreen() {
        world.Module<Engine::ContentLibrary>().SetRoot(VELKOR_CONTENT_DIR);
        world.Module<Engine::Trace>().SetOutput(&traced);
        screen = &Rect("Inventory", {0, 0}, {1000, 700}).GetGameObject();
        // Stays inactive while it is put together; Open activates it once a test has filled the
        // inventory and called Initialize.
        screen->SetActive(false);
        Engine::RectTransform& grid = Rect("Grid", {0, 50}, {500, 400}, screen);
        grid.GetGameObject().AddComponent<Engine::GridLayoutGroup>();
        Engine::RectTransform& context = Rect("Context", {0, 0}, {300, 150}, screen);
        // With the pivot at the upper left corner, the panel's position is that corner, so it can
        // be set directly on a slot's upper right corner.
        context.SetPivot({0, 1});
        Engine::Text& title = Rect("Title", {0, 0}, {300, 40}, &context.GetGameObject()).GetGameObject().AddComponent<Engine::Text>();
        Engine::Text& description =
            Rect("Description", {0, -50}, {300, 80}, &context.GetGameObject()).GetGameObject().AddComponent<Engine::Text>();
        Engine::Button& use = MakeButton("Use", {0, -300}, {200, 60}, screen);

        slotTemplate = &world.CreateObject("SlotView");
        // The template stays inactive and outside the screen; the views that are shown are created
        // from it.
        slotTemplate->SetActive(false);
        slotTemplate->AddComponent<Engine::RectTransform>();
        slotTemplate->AddComponent<Engine::Image>();
        SlotView& view = slotTemplate->AddComponent<SlotView>();
        auto child = [this](const char* name) -> Engine::GameObject& {
            Engine::GameObject& go = world.CreateObject(name, &slotTemplate->GetTransform());
            go.AddComponent<Engine::RectTransform>();
            return go;
        };
        view._iconImage = &child("Icon").AddComponent<Engine::Image>();
        // The icon and the highlight lie over the slot's own image. With raycasts off, a touch
        // goes to the slot and not to them.
        view._iconImage->SetRaycastTarget(false);
        view._selectedImage = &child("Selected").AddComponent<Engine::Image>();
        view._selectedImage->SetRaycastTarget(false);
        view._countLabel = &child("Count").AddComponent<Engine::Text>();

        container = &screen->AddComponent<InventoryContainer>();
        container->_slotViewTemplate = slotTemplate;
        container->_containerTransform = &grid;
        container->_contextTransform = &context;
        container->_contextTitle = &title;
        container->_contextDescription = &description;
        container->_useButton = &use;
    }
    // The world belongs to the base class and outlives the stream, so the trace must let go of the
    // stream before it is destroyed.
    ~InventoryScreen() override { world.Module<Engine::Trace>().SetOutput(nullptr); }

    // The step after enabling lets the new views be processed before a test reads or touches them.
    void Open() {
        selector.EnableUI(*screen);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    // Growth is on, so a full inventory gains slots; the tests that expect a 21st view rely on
    // this. The leftover is ignored.
    void Add(const BaseItemData& data, int count) {
        int last = 0;
        inventory.TryAddItem(data.CreateItem(), count, last, true);
    }
    // The object's position serves as the centre because a slot's rectangle extends half a cell to
    // each side of it.
    Engine::Vector2 Centre(SlotView& view) const {
        view.RectTransform()->Rect();  // the grid's layout brought up to date
        const Engine::Vector3 p = view.GetGameObject().GetTransform().Position();
        return {p.x, p.y};
    }
    // Press and release fall into separate frames so that each is seen, and the two frames stay
    // far below the second that counts as holding.
    void Tap(SlotView& view) {
        Down(0, Centre(view));
        Frames(1);
        Up(0, Centre(view));
        Frames(1);
    }
    bool Shown(const Engine::Component* c) const { return c && c->GetGameObject().ActiveInHierarchy(); }
    bool ContextShown() const { return Shown(container->_contextTransform.Get()); }
    bool UseShown() const { return Shown(container->_useButton.Get()); }
    // Reads the whole trace since the fixture was built, one JSON object per line, so the
    // selection change made by opening the screen is included. A line without a kind is skipped,
    // as the lookup then yields null.
    std::vector<nlohmann::json> Selections() const {
        std::vector<nlohmann::json> found;
        std::istringstream lines(traced.str());
        for (std::string line; std::getline(lines, line);)
            if (auto json = nlohmann::json::parse(line); json["kind"] == "inventory.select") found.push_back(json);
        return found;
    }
    // Looks at the highlight images and not at the Selected flag, so it tests what the player
    // sees. The entries are view positions as text.
    std::vector<std::string> Highlighted() const {
        std::vector<std::string> names;
        int i = 0;
        for (SlotView* view : container->Views()) {
            if (view->_selectedImage->Enabled()) names.push_back(std::to_string(i));
            ++i;
        }
        return names;
    }
};

TEST_F(InventoryScreen, OpeningShowsTheVisibleGeneralSlotsWithIconsAndCounts) {
    Add(*bandage, 3);
    Add(*key, 1);
    // The coins go to the hidden money slot and must not appear. View 0 therefore stands for
    // inventory slot 2, the first general one.
    Add(*coin, 25);
    container->Initialize(&inventory, selector);
    Open();
    const std::vector<SlotView*> views = container->Views();
    ASSERT_EQ(views.size(), 20u) << "neither hidden slot";
    EXPECT_EQ(views[0]->_countLabel->GetText(), "3/10");
    EXPECT_TRUE(views[0]->_iconImage->Enabled());
    EXPECT_EQ(views[0]->_iconImage->Sprite(), "ui/heart.png");
    EXPECT_EQ(views[1]->_countLabel->GetText(), "") << "MaxCount 1 shows no count";
    EXPECT_FALSE(views[2]->_iconImage->Enabled()) << "an empty slot shows no icon";
    EXPECT_EQ(views[2]->_countLabel->GetText(), "");
    EXPECT_FALSE(slotTemplate->ActiveSelf()) << "the template itself is never shown";
    EXPECT_FALSE(UseShown());
    EXPECT_FALSE(ContextShown());
    EXPECT_EQ(selector.Panels(), std::vector<Engine::GameObject*>{screen});

    // Joins the stack in view 0, 3 + 2 = 5, and the label must change without reopening the
    // screen.
    Add(*bandage, 2);
    EXPECT_EQ(views[0]->_countLabel->GetText(), "5/10") << "follows its slot";
}

TEST_F(InventoryScreen, TapsSelectOneSlotAndAHeldFingerShowsItsDescription) {
    Add(*tonic, 2);
    Add(*bandage, 1);
    container->Initialize(&inventory, selector);
    Open();
    std::vector<SlotView*> views = container->Views();

    Tap(*views[1]);
    Tap(*views[0]);
    EXPECT_EQ(Highlighted(), std::vector<std::string>{"0"}) << "only the last tapped";
    // A second tap on the selected slot keeps it selected; it does not toggle.
    Tap(*views[0]);
    EXPECT_TRUE(views[0]->Selected());
    EXPECT_FALSE(ContextShown()) << "a tap shows no description";
    EXPECT_TRUE(UseShown()) << "a tonic is usable";

    Tap(*views[1]);
    EXPECT_FALSE(UseShown()) << "a bandage is not";

    Down(0, Centre(*views[0]));
    // 59 frames are about 0.98 s and 61 are about 1.02 s. Going from one side of the limit to the
    // other avoids testing frame 60 itself, where the rounding of the summed times would decide.
    Frames(59);
    EXPECT_FALSE(ContextShown()) << "not yet a second";
    Frames(2);
    EXPECT_TRUE(ContextShown());
    EXPECT_EQ(container->_contextTitle->GetText(), "Tonic");
    EXPECT_EQ(container->_contextDescription->GetText(), "Tonic described");
    Up(0, Centre(*views[0]));
    // The release counts as a click, which selects the slot again without a description, so the
    // panel closes while the selection stays.
    Frames(1);
    EXPECT_FALSE(ContextShown()) << "the click after the release hides it";
    EXPECT_TRUE(views[0]->Selected());

    Down(0, Centre(*views[5]));  // an empty slot
    // 70 frames are about 1.17 s, well past the limit, so the panel stays hidden because the slot
    // is empty and not because the hold was too short.
    Frames(70);
    EXPECT_TRUE(views[5]->Selected());
    EXPECT_FALSE(ContextShown()) << "nothing to describe";
    Up(0, Centre(*views[5]));
    Frames(1);

    struct Seen {
        nlohmann::json slot;
        bool description, use;
    };
    std::vector<Seen> seen;
    for (const auto& line : Selections()) seen.push_back({line["slot"], line["description"], line["use"]});
    ASSERT_GE(seen.size(), 8u);
    EXPECT_TRUE(seen[0].slot.is_null()) << "opening clears the selection";
    // Counted from the end: the last two entries come from holding and releasing the empty slot 5,
    // and the two before them from holding and releasing slot 0.
    const Seen& held = seen[seen.size() - 4];
    EXPECT_EQ(held.slot, 0);
    EXPECT_TRUE(held.description && held.use);
    const Seen& released = seen[seen.size() - 3];
    EXPECT_EQ(released.slot, 0);
    EXPECT_FALSE(released.description);
}

TEST_F(InventoryScreen, UsingTheLastPieceHidesTheUseButtonAndAGoneViewLeavesTheSelection) {
    Add(*bandage, 200);  // fills the twenty general slots
    Add(*tonic, 1);      // grows the inventory by one slot
    container->Initialize(&inventory, selector);
    Open();
    ASSERT_EQ(container->Views().size(), 21u);
    // Refers to a view that goes away with its slot, so it must not be used after OnUse below.
    SlotView& grown = *container->Views().back();
    Tap(grown);
    ASSERT_TRUE(UseShown());

    Engine::LogCapture log;
    container->OnUse();  // the last tonic: its slot goes as the inventory shrinks
    // The selection is already cleared before the next frame, while the list of views is checked
    // only after one.
    EXPECT_EQ(container->SelectedSlotView(), nullptr);
    EXPECT_FALSE(UseShown());
    Frames(1);
    EXPECT_EQ(container->Views().size(), 20u);

    container->ChangeSelected(container->Views()[0], false);  // deselects nothing freed
    container->OnUse();  // a bandage: nothing happens
    EXPECT_EQ(inventory.GetSlots(*bandage, ItemGroup::Any, false).size(), 20u);

    // The general slots are still full of bandages, so the tonics add a slot again. Using one of
    // the two leaves 1, so this time the slot, its selection and the button remain.
    Add(*tonic, 2);
    SlotView& again = *container->Views().back();
    EXPECT_EQ(container->Views().size(), 21u) << "a slot added while open gets a view at the end";
    Tap(again);
    container->OnUse();
    EXPECT_TRUE(UseShown()) << "one left";
    EXPECT_EQ(again._countLabel->GetText(), "1/5");
}

TEST_F(InventoryScreen, ReopeningClearsTheSelectionKeepsGrownViewsAndDropsGoneOnes) {
    Add(*bandage, 200);
    container->Initialize(&inventory, selector);
    Open();
    Add(*tonic, 1);
    ASSERT_EQ(container->Views().size(), 21u);
    Tap(*container->Views()[3]);
    selector.DisableAll();
    int last = 0;
    // No event reaches the closed screen, so the next opening has to compare its views with the
    // inventory and drop the 21st.
    inventory.TryRemoveItem(tonic->CreateItem(), 1, last);  // closed: the screen does not hear it
    Open();
    EXPECT_EQ(container->Views().size(), 20u);
    EXPECT_EQ(container->SelectedSlotView(), nullptr);
    EXPECT_TRUE(Highlighted().empty());

    container->Initialize(nullptr, selector);  // rewired without an inventory: nothing shown
    selector.DisableAll();
    Frames(1);
    Open();
    EXPECT_TRUE(container->Views().empty());
}

TEST_F(InventoryScreen, TheContextPanelSitsAtTheSlotsUpperRightCornerOnEveryScreen) {
    Add(*tonic, 1);
    container->Initialize(&inventory, selector);
    Open();
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(w);
        world.Module<Engine::Screen>().SetSize(w, h);
        // The canvas takes up the new screen size during a step, so scale and positions are read
        // only after it.
        Frames(1);
        SlotView& view = *container->Views()[0];
        // Passing true asks for the description directly, which shows the panel without holding a
        // finger for a second.
        container->ChangeSelected(&view, true);
        const Engine::Rect own = view.RectTransform()->Rect();
        // The slot's rectangle is in canvas units and positions are in pixels, so its edges are
        // multiplied by the scale. At a height of 720 the scale is 720 / 1080, and half a cell of
        // 50 units becomes about 33.3 pixels.
        const float k = canvas->ScaleFactor();
        const Engine::Vector3 at = view.GetGameObject().GetTransform().Position();
        const Engine::Vector3 panel = container->_contextTransform->GetGameObject().GetTransform().Position();
        EXPECT_NEAR(panel.x, at.x + own.XMax() * k, 1e-3f);
        EXPECT_NEAR(panel.y, at.y + own.YMax() * k, 1e-3f);
        EXPECT_NEAR(own.XMax() * k, 50.0f * static_cast<float>(h) / 1080.0f, 1e-3f) << "half a cell, in pixels";
    }
}

TEST_F(InventoryScreen, TheCounterFollowsTheChangedSlotOfItsItem) {
    Engine::Text& label = Rect("Coins", {0, 400}, {200, 40}).GetGameObject().AddComponent<Engine::Text>();
    auto& counter = label.GetGameObject().AddComponent<ItemCountObserver>();
    counter._label = &label;
    counter.baseItemData = coin.get();
    counter.Initialize(inventory);
    EXPECT_EQ(label.GetText(), "Count: 0");
    Add(*coin, 25);
    EXPECT_EQ(label.GetText(), "Count: 25");

    // A second observer on the same object, with its own label and item; both hear every change of
    // the inventory and must react only to their own item.
    auto& bandages = label.GetGameObject().AddComponent<ItemCountObserver>();
    Engine::Text& other = Rect("Bandages", {0, 350}, {200, 40}).GetGameObject().AddComponent<Engine::Text>();
    bandages._label = &other;
    bandages.baseItemData = bandage.get();
    Add(*bandage, 12);  // 10 and 2, in two slots
    bandages.Initialize(inventory);
    EXPECT_EQ(other.GetText(), "Count: 12") << "the sum at first";
    // The first stack is full at 10, so the new piece joins the second, 2 + 1 = 3. The label takes
    // over that slot's count, not the total of 13.
    Add(*bandage, 1);
    EXPECT_EQ(other.GetText(), "Count: 3") << "then the changed slot's own count";
    Add(*coin, 5);
    EXPECT_EQ(other.GetText(), "Count: 3") << "another item changes nothing";
}

TEST_F(InventoryScreen, ATemplateWithoutASlotViewIsAContentError) {
    Engine::GameObject& bare = world.CreateObject("Bare");
    // Replaces the valid template set by the fixture; the error must name both the field and the
    // object so that the author of the content can find it.
    container->_slotViewTemplate = &bare;
    try {
        container->OnValidate();
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "_slotViewTemplate: the template \"Bare\" has no SlotView");
    }
}

}  // namespace

namespace {

TEST(InventoryContent, AnIconNamingNoImageIsAnErrorAtTheItemsIcon) {
    UITests::TempContent folder;
    folder.Write("build.json", R"({"scenes": []})");
    folder.Write("items/Good.json", R"({"$type": "BaseItemData", "ID": 1, "Icon": "ui/heart.png"})");
    folder.Write("items/Bad.json", R"({"$type": "BaseItemData", "ID": 2, "Icon": "ui/missing.png"})");
    // This path names a file that exists but is not a PNG, so a check for mere existence would let
    // it pass.
    folder.Write("items/Text.json", R"({"$type": "BaseItemData", "ID": 3, "Icon": "items/Good.json"})");
    std::filesystem::create_directories(folder.Root() / "ui");
    // The real image is copied in before validation so that Good.json has a valid icon and
    // contributes no error.
    std::filesystem::copy_file(std::filesystem::path(VELKOR_CONTENT_DIR) / "ui/heart.png", folder.Root() / "ui/heart.png");
    std::vector<Engine::ContentError> errors;
    Engine::LogCapture quiet;
    EXPECT_FALSE(Engine::ValidateContentTree(folder.Root(), errors));
    std::vector<std::string> found;
    // Cuts the path down to the file name, so "items/Bad.json" becomes "Bad.json" and the result
    // does not depend on where the temporary folder lies. Without a slash, rfind gives npos, npos
    // + 1 wraps to 0 and the whole name is kept.
    for (const auto& e : errors) found.push_back(e.file.substr(e.file.rfind('/') + 1) + "#" + e.pointer + " " + e.message);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "Bad.json#/Icon Icon \"ui/missing.png\" names no PNG image of the content",
                         "Text.json#/Icon Icon \"items/Good.json\" names no PNG image of the content"}));
}

}  // namespace
