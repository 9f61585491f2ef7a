/*
 * Exercises the game's on-screen interface at three depths: widgets driven directly, panels
 * switched through a UISelector, and scenes loaded from JSON written to a temporary folder. Health
 * changes flow from the player's stats into the bar and label, while panel switches go through a
 * selector that hides the other panels and falls back to its default when none is left. The HUD
 * registers with UISelector::Instance on its first frame, so the selector must exist before a
 * frame runs. Failures are checked by their text, whether it arrives through the log, an exception
 * or a load operation's error list.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Errors.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "engine/ui/UIDocument.h"
#include "game/signals/Interaction.h"
#include "game/ui/Progressbar.h"
#include "game/ui/ScreenComponents.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/game/movement/TouchFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;

namespace {

// ---- The HUD ----------------------------------------------------------------------------------

TEST_F(TouchFixture, TheHUDShowsTheHealthTruncatedAndFollowsItWhileHidden) {
    EXPECT_EQ(selector.Panels(), std::vector<Engine::GameObject*>{hud}) << "registered on its first frame";
    EXPECT_EQ(selector.DefaultUI(), hud);
    Engine::Slider& bar = *gameUI->PlayerHealthBar();
    Engine::Text& label = *gameUI->PlayerHealthLabel();
    EXPECT_EQ(label.GetText(), "100");

    // The bar keeps the fraction while the label drops it: 37.9 stays 37.9 on the bar and reads
    // "37", where rounding would give "38".
    health.SetValue(37.9f);
    EXPECT_FLOAT_EQ(bar.Value(), 37.9f);
    EXPECT_FLOAT_EQ(bar.MaxValue(), 100.0f);
    EXPECT_EQ(label.GetText(), "37");

    hud->SetActive(false);  // a hidden HUD still refreshes
    // The maximum is a stat of its own, so raising it must move the bar's upper end from 100 to
    // 150 without any change to the current health.
    stats.MaxHealth().SetBaseValue(150.0f);
    EXPECT_FLOAT_EQ(bar.MaxValue(), 150.0f);
    // Truncation also means that a player with half a point of health left reads "0".
    health.SetValue(0.5f);
    EXPECT_EQ(label.GetText(), "0");
    // Reviving fills health to the raised maximum, so both widgets go to 150 and not to the
    // original 100.
    player->Revive();
    EXPECT_FLOAT_EQ(bar.Value(), 150.0f);
    EXPECT_EQ(label.GetText(), "150");
    hud->SetActive(true);
    EXPECT_EQ(label.GetText(), "150");
}

TEST_F(TouchFixture, TheHintShownIsTheOneForTheKindInView) {
    using Kind = Interactable::InteractableType;
    Engine::GameObject& thing = world.CreateObject("Crate");
    thing.SetActive(false);  // looked at, never woken
    Interactable& interactable = thing.AddComponent<Interactable>();
    Engine::GameObject& usable = *gameUI->UsableVisual();
    Engine::GameObject& pickable = *gameUI->PickableVisual();
    struct Case {
        Kind kind;
        bool usableShown, pickableShown;
    };
    for (const Case& c :
         {Case{Kind::Usable, true, false}, Case{Kind::Pickable, false, true}, Case{Kind::None, false, false}}) {
        // Both hints start shown, so an expected false proves that the call hid that hint and did
        // not merely leave it alone.
        usable.SetActive(true);
        pickable.SetActive(true);
        interactable.Type = c.kind;
        gameUI->ViewInteractable(interactable);
        EXPECT_EQ(usable.ActiveSelf(), c.usableShown) << static_cast<int>(c.kind);
        EXPECT_EQ(pickable.ActiveSelf(), c.pickableShown) << static_cast<int>(c.kind);
    }
    // The enum has values 0 to 2, so the cast makes a kind that no case covers. ViewInteractable
    // must throw for it, and the message has to carry the number.
    interactable.Type = static_cast<Kind>(5);
    // The None case left both hints hidden. Showing one again lets the check after the throw prove
    // that hiding comes before the kind is examined.
    usable.SetActive(true);
    try {
        gameUI->ViewInteractable(interactable);
        FAIL() << "kind 5";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Interactable.Type is 5, not None (0), Usable (1) or Pickable (2)");
    }
    EXPECT_FALSE(usable.ActiveSelf()) << "both hints hidden first";

    // The usable hint is already hidden here, so this shows the other one to give HideInteractable
    // something to do.
    pickable.SetActive(true);
    gameUI->HideInteractable();
    EXPECT_FALSE(usable.ActiveSelf() || pickable.ActiveSelf());
}

TEST(GameUI, AHUDWithNoScreenSwitcherIsAnErrorNamingIt) {
    TouchRig rig;
    // Cleared after the rig is built but before its first frame, because that frame is when the
    // HUD looks for the switcher. The failure is a logged error, and Frames returns normally.
    UISelector::Instance = nullptr;
    Engine::LogCapture log;
    rig.Frames(1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "GameUI on HUD found no UISelector")) << log.Texts().size();
}

// ---- The screen switcher ------------------------------------------------------------------------

struct Screens : ::testing::Test {
    // Declared first because the panel references below are initialised by calls on it. Members
    // are destroyed in reverse order, so the selector also goes before the world does.
    Engine::World world;
    UISelector selector;
    Engine::GameObject& hud = world.CreateObject("HUD");
    Engine::GameObject& inventory = world.CreateObject("Inventory");
    Engine::GameObject& dialog = world.CreateObject("Dialog");

    // Each test starts with three registered panels in the order HUD, Inventory, Dialog. The HUD
    // is both the default and the one panel shown.
    Screens() {
        for (Engine::GameObject* panel : {&hud, &inventory, &dialog}) selector.AddUI(*panel);
        selector.SetDefaultUI(hud);
        selector.EnableUI(hud);
    }
    // Names come out in the selector's list order, not in the order the panels were shown. Being
    // active in the hierarchy is what counts, so a panel under an inactive parent is left out.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (Engine::GameObject* panel : selector.Panels())
            if (panel->ActiveInHierarchy()) names.push_back(panel->Name());
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(Screens, OnePanelIsShownAtATimeAndTheDefaultComesBack) {
    // Enabling the inventory hides the HUD, and disabling it leaves nothing shown, which is what
    // brings the default back.
    selector.EnableUI(inventory);
    EXPECT_EQ(Shown(), (Names{"Inventory"}));
    selector.DisableUI(inventory);
    EXPECT_EQ(Shown(), (Names{"HUD"}));

    selector.EnableUI(inventory);
    selector.DisableUI(dialog);  // the inventory is still shown: the HUD stays hidden
    EXPECT_EQ(Shown(), (Names{"Inventory"}));

    Engine::GameObject& shop = world.CreateObject("Shop");
    // The shop was never added. EnableUI registers it at the back of the list as well as showing
    // it.
    selector.EnableUI(shop);
    EXPECT_EQ(Shown(), (Names{"Shop"}));
    EXPECT_EQ(selector.Panels().back(), &shop);
    // Adding a panel that is already listed changes nothing: three from the fixture plus the shop
    // stay four.
    selector.AddUI(shop);
    EXPECT_EQ(selector.Panels().size(), 4u);

    // Unlike DisableUI, this does not bring the default back, so the HUD itself ends up inactive.
    selector.DisableAll();
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(hud.ActiveSelf());
}

TEST_F(Screens, EverySwitchIsTracedWithThePanelsLeftShown) {
    std::ostringstream out;
    world.Module<Engine::Trace>().SetOutput(&out);
    selector.EnableUI(dialog);
    selector.DisableUI(dialog);
    selector.DisableAll();
    // The trace holds a pointer to the local stream, so it is detached before the text is read and
    // before the stream goes out of scope.
    world.Module<Engine::Trace>().SetOutput(nullptr);
    std::vector<nlohmann::json> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    // Three calls give three lines. The HUD coming back inside DisableUI is not a line of its own;
    // it shows up in that call's "active" list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["kind"], "ui.screens");
    EXPECT_EQ(lines[0]["op"], "EnableUI");
    EXPECT_EQ(lines[0]["panel"], "Dialog");
    EXPECT_EQ(lines[0]["active"], nlohmann::json{"Dialog"});
    EXPECT_EQ(lines[1]["op"], "DisableUI");
    EXPECT_EQ(lines[1]["active"], nlohmann::json{"HUD"});
    EXPECT_EQ(lines[2]["op"], "DisableAll");
    // With nothing shown the field is an empty array, not null or absent, so a reader of the trace
    // can treat it as a list in every case here.
    EXPECT_EQ(lines[2]["active"], nlohmann::json::array());
}

TEST_F(Screens, ADestroyedPanelIsSkipped) {
    world.Destroy(&dialog);
    // A frame passes after Destroy, so both switches below run with the dialog's entry already
    // stale.
    world.Step(1.0f / 60);
    selector.EnableUI(inventory);
    selector.DisableUI(inventory);
    EXPECT_EQ(Shown(), (Names{"HUD"}));
    // Of the three registered panels the destroyed one has left the list, so the later switches
    // did not just step over it.
    EXPECT_EQ(selector.Panels().size(), 2u);
}

TEST_F(Screens, HidingTheLastPanelWithNoDefaultIsAnErrorAfterTheHiding) {
    // A second selector that gets a panel but no default. It shares the inventory object with the
    // fixture's selector.
    UISelector bare;
    bare.AddUI(inventory);
    bare.EnableUI(inventory);
    try {
        // The panel is hidden first and the missing default is discovered afterwards. The
        // exception therefore names the panel, and the panel still ends up inactive.
        bare.DisableUI(inventory);
        FAIL() << "no default panel";
    } catch (const Engine::InvalidOperation& e) {
        EXPECT_NE(std::string(e.what()).find("Inventory"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(inventory.ActiveSelf());
}

// Shows `other` whenever its own object is hidden: a switch made inside a switch.
struct SwitchOnHide final : Engine::Behaviour {
    UISelector* selector = nullptr;
    Engine::GameObject* other = nullptr;
    // Runs while the selector is in the middle of hiding this object, which makes the EnableUI
    // call nested. The pointers are filled in after AddComponent, so until then the check turns a
    // disable into a no-op.
    void OnDisable() override {
        if (selector && other) selector->EnableUI(*other);
    }
};

TEST_F(Screens, ASwitchInsideASwitchLeavesTheOuterPanelAloneShown) {
    selector.EnableUI(inventory);
    auto& hook = inventory.AddComponent<SwitchOnHide>();
    hook.selector = &selector;
    hook.other = &hud;  // earlier in the list than the outer call's panel
    // Hiding the inventory fires the hook, which shows the HUD while the outer call is still
    // working. The HUD is first in the list, so a single pass would already be past it and leave
    // HUD and Dialog both shown. The outer call's panel has to win.
    selector.EnableUI(dialog);
    EXPECT_EQ(Shown(), (Names{"Dialog"}));
}

TEST(UISelector, InstanceIsTheNewestSelectorUntilItsContainerDisposesIt) {
    auto first = std::make_unique<UISelector>();
    EXPECT_EQ(UISelector::Instance, first.get());
    auto second = std::make_unique<UISelector>();  // the next level's
    EXPECT_EQ(UISelector::Instance, second.get());
    // Disposing the older selector must not clear Instance, since Instance already points at the
    // newer one.
    first->Dispose();  // the old level goes after the new one is built
    EXPECT_EQ(UISelector::Instance, second.get());
    // Destroying the current selector clears Instance. It does not fall back to the first one,
    // although that object still exists.
    second.reset();
    EXPECT_EQ(UISelector::Instance, nullptr);
}

// ---- The panel button -----------------------------------------------------------------------------

TEST_F(Screens, APanelButtonOpensItsPanelOnlyWithASwitcherAndWhileEnabled) {
    Engine::GameObject& go = world.CreateObject("Open Inventory");
    go.AddComponent<Engine::RectTransform>();
    Engine::Button& button = go.AddComponent<Engine::Button>();
    // Hold and Release bracket the setup, so the panel is assigned and OnValidate has run before
    // the object is let go.
    world.Hold(go);
    auto& open = go.AddComponent<UIEnableButton>();
    open._enablingUI = inventory;
    open.OnValidate();
    world.Release(go);

    button.OnClick.Invoke();  // no switcher supplied
    EXPECT_EQ(Shown(), (Names{"HUD"}));

    // The switcher is supplied while the component is off, and enabling it afterwards is what
    // makes the next click open the inventory.
    open.SetEnabled(false);
    open.Construct(&selector);
    open.SetEnabled(true);
    button.OnClick.Invoke();
    EXPECT_EQ(Shown(), (Names{"Inventory"}));

    // Back to the HUD first, otherwise the inventory would already be shown and the click below
    // would prove nothing.
    selector.EnableUI(hud);
    open.SetEnabled(false);
    button.OnClick.Invoke();
    EXPECT_EQ(Shown(), (Names{"HUD"})) << "a disabled panel button does not listen";

    Engine::GameObject& bare = world.CreateObject("Bare");
    // This object has neither a Button nor a panel assigned, and OnValidate reports that by
    // throwing.
    auto& lost = bare.AddComponent<UIEnableButton>();
    EXPECT_THROW(lost.OnValidate(), std::invalid_argument);
}

// ---- The progress bar -----------------------------------------------------------------------------

float Width(const UI::Progressbar& bar) { return bar.Progress().style.width->value; }

TEST(Progressbar, WritesClampIgnoreNearEqualValuesAndDrawTheShareOfTheRange) {
    UI::Progressbar bar;
    EXPECT_FLOAT_EQ(bar.lowValue(), 0.0f);
    EXPECT_FLOAT_EQ(bar.highValue(), 100.0f);
    // 150 is above the high value, so 100 is stored and the fill is full.
    bar.SetValue(150);
    EXPECT_FLOAT_EQ(bar.value(), 100.0f);
    EXPECT_FLOAT_EQ(Width(bar), 100.0f);
    bar.SetValue(25);
    EXPECT_FLOAT_EQ(Width(bar), 25.0f);
    // As a float this differs from 25, so the exact comparison below shows that the write was
    // dropped and not stored.
    bar.SetValue(25.00001f);
    EXPECT_EQ(bar.value(), 25.0f);

    // With low at 20 and high at 100, a value of 60 gives (60 - 20) / 100, a width of 40. Dividing
    // by the distance of 80 between the two ends would give 50.
    bar.SetLowValue(20);
    bar.SetValue(60);
    EXPECT_FLOAT_EQ(Width(bar), 40.0f);

    bar.SetValueWithoutNotify(500);  // stored as given
    EXPECT_FLOAT_EQ(bar.value(), 500.0f);
}

TEST(Progressbar, ARangeChangeRedrawsWithTheCurrentValueAndAZeroTopDrawsNothing) {
    UI::Progressbar bar;
    bar.SetValue(50);
    // The fill is redrawn at once from the kept value: 50 / 200 is 25 percent.
    bar.SetHighValue(200);
    EXPECT_FLOAT_EQ(Width(bar), 25.0f);
    EXPECT_FLOAT_EQ(bar.value(), 50.0f) << "no clamping on a range change";
    // A high value of zero would make the share 50 / 0, so the width must be forced to 0.
    bar.SetHighValue(0);
    EXPECT_FLOAT_EQ(Width(bar), 0.0f);
    bar.SetLowValue(0);
    bar.SetValueWithoutNotify(0);
    EXPECT_FLOAT_EQ(Width(bar), 0.0f) << "0 / 0 is no width either";
}

TEST(Progressbar, LayoutDocumentsCreateItWithItsAttributesClassesAndChildren) {
    UITests::TempContent folder;
    Engine::World world;
    auto& library = world.Module<Engine::ContentLibrary>();
    library.SetRoot(folder.Root());
    // One bar is named by its full type and the other by its short one, and both must resolve to
    // the same element class. The second has no attributes, so it shows the defaults.
    folder.Write("ui/bars.layout.json", R"({"$type": "LayoutDocument", "root": {"children": [
        {"type": "Velkor.UI.Progressbar", "name": "xp", "attributes": {"low-value": 10, "high-value": 50}},
        {"type": "Progressbar", "name": "plain"}]}})");
    Engine::LoadStatus status;
    auto* document = library.LoadAsset<Engine::LayoutDocument>("ui/bars.layout.json", &status);
    ASSERT_NE(document, nullptr) << (status.errors.empty() ? "" : status.errors.front().ToString());
    auto tree = document->Instantiate();
    auto xp = tree->Q<UI::Progressbar>("xp");
    auto plain = tree->Q<UI::Progressbar>("plain");
    ASSERT_TRUE(xp && plain);
    EXPECT_FLOAT_EQ(xp->lowValue(), 10.0f);
    EXPECT_FLOAT_EQ(xp->highValue(), 50.0f);
    EXPECT_FLOAT_EQ(plain->lowValue(), 0.0f);
    EXPECT_FLOAT_EQ(plain->highValue(), 100.0f);

    EXPECT_TRUE(xp->ClassListContains("progress-bar"));
    // The bar builds its own children, nested as container, background, progress. Going through
    // hierarchy reaches them one level at a time.
    ASSERT_EQ(xp->hierarchy.childCount(), 1);
    Engine::UIElements::VisualElement& container = xp->hierarchy.ElementAt(0);
    EXPECT_EQ(container.name, "progress-bar__container");
    EXPECT_TRUE(container.ClassListContains("progress-bar__container"));
    ASSERT_EQ(container.childCount(), 1);
    Engine::UIElements::VisualElement& background = container.hierarchy.ElementAt(0);
    // Addresses are compared, so the accessor must return the very element in the tree and not one
    // that merely looks alike.
    EXPECT_EQ(&background, &xp->Background());
    EXPECT_EQ(background.name, "progress-bar__background");
    EXPECT_TRUE(background.ClassListContains("progress-bar__background"));
    EXPECT_EQ(&background.hierarchy.ElementAt(0), &xp->Progress());
    EXPECT_EQ(xp->Progress().name, "progress-bar__progress");
    EXPECT_TRUE(xp->Progress().ClassListContains("progress-bar__progress"));
}

// ---- Content ------------------------------------------------------------------------------------

TEST(HUDContent, MissingPiecesAreErrorsAtTheirPlace) {
    // Each case gives the components to place on one object named "P", with references that point
    // back to that same object. The expected text names the missing piece.
    struct Case {
        const char* name;
        const char* components;
        const char* expected;
    } cases[] = {
        {"touch controls without their joystick",
         R"({"$type": "FPSController", "SwipeLook": {"$ref": "P"}, "CrouchButton": {"$ref": "P"}, "JumpButton": {"$ref": "P"}})",
         "Joystick"},
        {"an empty interact button",
         R"({"$type": "Joystick", "_joyBackground": {"$ref": "P"}, "_joyHandle": {"$ref": "P"}}, {"$type": "SwipeLook"},
            {"$type": "CustomButton"}, {"$type": "FPSController", "Joystick": {"$ref": "P"}, "SwipeLook": {"$ref": "P"},
            "CrouchButton": {"$ref": "P"}, "JumpButton": {"$ref": "P"}, "InteractButtons": [{"$ref": "P"}, null]})",
         "InteractButtons[1] is empty"},
        {"a joystick without its knob", R"({"$type": "Joystick", "_joyBackground": {"$ref": "P"}})", "_joyHandle"},
        {"a hold button without its bar", R"({"$type": "HoldableButton", "_duration": 1})", "_slider"},
        {"a button listener without its document", R"({"$type": "ButtonListener"})", "_document"},
        {"a panel button without a button", R"({"$type": "UIEnableButton", "_enablingUI": {"$ref": "P"}})",
         "needs a Button"},
        {"a reward button without a button", R"({"$type": "RewardButton"})", "RewardButton needs a Button"},
        {"a respawn button without a reward button", R"({"$type": "Button"}, {"$type": "PlayerRespawnButton"})",
         "PlayerRespawnButton needs a RewardButton"},
        {"a damage overlay without an image", R"({"$type": "PlayerTakeDamageEffect"})",
         "PlayerTakeDamageEffect needs an Image"},
        {"a HUD without its health label",
         R"({"$type": "GameUI", "PlayerHealthBar": {"$ref": "P"}, "UsableVisual": {"$ref": "P"}, "PickableVisual": {"$ref": "P"}})",
         "PlayerHealthLabel"},
    };
    const Engine::LogCapture quiet;
    for (const Case& c : cases) {
        UITests::TempContent folder;
        Engine::World world;
        world.Module<Engine::ContentLibrary>().SetRoot(folder.Root());
        folder.Write("build.json", R"({"scenes": ["levels/hud.json"]})");
        // The case's text is spliced in after a RectTransform, and the closing string ends the
        // component list, the object, the object list and the scene in that order. A case may
        // therefore hold several components separated by commas.
        folder.Write("levels/hud.json", std::string(R"({"$type": "Scene", "objects": [{"name": "P", "components": [
            {"$type": "RectTransform"}, )") +
                                            c.components + "]}]}");
        const auto operation = world.Module<Engine::SceneManager>().LoadSceneNow("levels/hud.json");
        std::string errors;
        // A load can report several errors, so they are joined and searched. Other errors beside
        // the expected one do not fail the case.
        for (const Engine::ContentError& e : operation->Errors()) errors += e.ToString() + "\n";
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.name << ": " << errors;
        EXPECT_NE(errors.find("levels/hud.json"), std::string::npos) << c.name;
    }
}

}  // namespace
