/*
 * Runs the scene controller against a hand-built player and panel selector, and looks up its
 * operations in the type registry. SetUp first builds the base rig, then registers an inventory
 * panel and hands the player and selector to the controller. The rig tests call operations on the
 * controller but read the results from the player's parts and the selector's panels, so they check
 * the effect itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/Player.h"
#include "game/ui/SceneController.h"
#include "tests/game/movement/TouchFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;

namespace {

// The scene controller over the hand-wired player and HUD, beside an inventory panel.
struct Controller : TouchFixture {
    SceneController* scene = nullptr;
    Engine::GameObject* inventory = nullptr;

    void SetUp() override {
        // Has to come first, because Construct below dereferences the player.
        TouchFixture::SetUp();
        inventory = &world.CreateObject("Inventory");
        // Shown() lists the selector's panels only, so the inventory must be registered to appear
        // there.
        selector.AddUI(*inventory);
        scene = &world.CreateObject("Scene Controller").AddComponent<SceneController>();
        scene->Construct(*player, selector);
    }
    // Needs both switches on, so a false result means that at least one of them is off.
    bool Controlled() const { return controller->Enabled() && movement.Enabled; }
    bool HeadShown() const { return player->Head()->GetGameObject().ActiveSelf(); }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (Engine::GameObject* panel : selector.Panels())
            if (panel->ActiveInHierarchy()) names.push_back(panel->Name());
        return names;
    }
};

TEST_F(Controller, ThePlayerOperationsFreezeHideAndRestoreThePlayer) {
    ASSERT_TRUE(Controlled() && HeadShown());
    scene->DisablePlayerController();
    EXPECT_FALSE(Controlled());
    // Freezing leaves the head visible, which sets it apart from DisablePlayer below.
    EXPECT_TRUE(HeadShown());
    scene->EnablePlayerController();
    EXPECT_TRUE(Controlled());

    scene->DisablePlayer();
    EXPECT_FALSE(Controlled());
    EXPECT_FALSE(HeadShown());
    scene->EnablePlayer();
    EXPECT_TRUE(Controlled());
    EXPECT_TRUE(HeadShown());

    health.SetValue(0);
    scene->RevivePlayer();
    EXPECT_FLOAT_EQ(health.Value(), health.MaxValue());
}

TEST_F(Controller, TheScreenOperationsGoThroughTheSwitcher) {
    using Names = std::vector<std::string>;
    scene->EnableUI(inventory);
    EXPECT_EQ(Shown(), (Names{"Inventory"}));
    scene->DisableUI(inventory);
    // Closing the inventory brings the HUD back instead of leaving the screen empty.
    EXPECT_EQ(Shown(), (Names{"HUD"}));
    scene->DisableAll();
    EXPECT_TRUE(Shown().empty());
}

TEST(SceneControllerContent, EveryOperationCanBeCalledFromAnEventList) {
    const Engine::TypeInfo* info = Engine::TypeRegistry::FindByName("SceneController");
    ASSERT_NE(info, nullptr);
    for (const char* name : {"RevivePlayer", "DisablePlayerController", "EnablePlayerController", "DisablePlayer",
                             "EnablePlayer", "EnableUI", "DisableUI", "DisableAll"})
        EXPECT_NE(info->FindMethod(name), nullptr) << name;
}

}  // namespace
