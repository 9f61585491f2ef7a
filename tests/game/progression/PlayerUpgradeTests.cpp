/*
 * Drives the upgrade screen with simulated pointer taps and compares its labels, marker colours
 * and buttons with the leveling record behind it. Build sets up the record, assembles an inactive
 * screen, wires it and then opens it; taps change a plan held by the rows, and the record changes
 * once the reward button pays out. The points shown are level × 7 less what is applied and what is
 * planned. Static pointers to settings and stats are shared with the game code, so the fixture
 * sets and clears them.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/LayoutGroups.h"
#include "game/core/GameSettingsInstaller.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerLeveling.h"
#include "game/progression/PlayerUpgrade.h"
#include "game/services/Ads.h"
#include "game/services/RewardButton.h"
#include "game/ui/UISelector.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Velkor;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Engine::Color kNone{0.2f, 0.2f, 0.2f, 1};
const Engine::Color kApplied{0, 1, 0, 1};
const Engine::Color kPlanned{1, 1, 0, 1};

// The upgrade screen on a pixel canvas: four rows of minus, markers and plus, and a reward button
// that applies, over a leveling record whose one level gives seven points.
struct Upgrades : UITests::UIWorld {
    Installers::PlayerLevelingSettings settings;
    StatsSystem::Stats stats;
    PlayerLeveling leveling;
    UISelector selector;
    Ads::MainAdsManager* facade = nullptr;
    PlayerUpgrade* screen = nullptr;
    std::array<PlayerUpgradeSegment*, 4> rows{};

    Upgrades() {
        // Rectangles are given in pixels, which lets Tap use a button's position directly as the
        // pointer position.
        canvas->SetReferenceResolution({1280, 720});
        settings.PointsPerLevel = 7;
        settings.FirstLevelRequireXp = 100;
        settings.RequireXpProgression = 1.5f;
        settings.MaxHealthBonusByPoint = 10;
        // The game code reads these two through static pointers, so they must be set before a
        // screen is built.
        Installers::GameSettingsInstaller::LevelingSettings = &settings;
        stats.SetMaxHealth(StatsSystem::Stat(100));
        EntitySystem::Player::PlayerStats = &stats;
        facade = &world.CreateObject("Ads").AddComponent<Ads::MainAdsManager>();
    }
    ~Upgrades() override {
        // Runs before the members are destroyed, so neither pointer is left aimed at a dead
        // object.
        Installers::GameSettingsInstaller::LevelingSettings = nullptr;
        EntitySystem::Player::PlayerStats = nullptr;
    }

    /// Builds and wires the screen (as the container does, before it wakes) with `cap` per stat.
    void Build(int cap, std::array<int, 4> applied = {}) {
        settings.MaxPoints = cap;
        leveling._moveSpeedPoints = applied[0];
        leveling._jumpHeightPoints = applied[1];
        leveling._maxHealthPoints = applied[2];
        leveling._resistFallDmgPoints = applied[3];
        leveling.Initialize(settings);
        Engine::GameObject& root = Rect("Upgrades", {0, 0}, {1200, 700}).GetGameObject();
        // Kept inactive while components are added, so they do not wake with their references
        // still unset; EnableUI opens it once the wiring is done.
        root.SetActive(false);
        for (int i = 0; i < 4; ++i) {
            // Rows are 100 high and 110 apart, so they do not overlap and a tap reaches one row's
            // button.
            Engine::GameObject& row = Rect("Row " + std::to_string(i), {0, 200.0f - 110.0f * i}, {1000, 100}, &root).GetGameObject();
            PlayerUpgradeSegment& segment = row.AddComponent<PlayerUpgradeSegment>();
            segment._subButton = &MakeButton("Minus", {-450, 0}, {80, 80}, &row);
            segment._addButton = &MakeButton("Plus", {450, 0}, {80, 80}, &row);
            Engine::RectTransform& markers = Rect("Markers", {0, 0}, {700, 50}, &row);
            auto& group = markers.GetGameObject().AddComponent<Engine::HorizontalLayoutGroup>();
            group.ChildControlHeight = false;
            group.ChildControlWidth = false;
            segment._pointsImagesParent = &markers;
            // The template marker: the row shows one marker per point of the cap.
            segment._pointInstance = &Rect("Marker", {0, 0}, {40, 40}, &markers.GetGameObject())
                                          .GetGameObject()
                                          .AddComponent<Engine::Image>();
            segment._noneColor = kNone;
            segment._appliedColor = kApplied;
            segment._applyColor = kPlanned;
            rows[static_cast<std::size_t>(i)] = &segment;
        }
        Engine::Button& apply = MakeButton("Apply", {0, -300}, {200, 60}, &root);
        Ads::RewardButton& reward = apply.GetGameObject().AddComponent<Ads::RewardButton>();
        reward.Construct(*facade);
        screen = &root.AddComponent<PlayerUpgrade>();
        screen->_applyButton = &reward;
        screen->_pointsLabel = &Rect("Points", {0, 300}, {400, 50}, &root).GetGameObject().AddComponent<Engine::Text>();
        screen->_moveSpeed = rows[0];
        screen->_jumpHeight = rows[1];
        screen->_maxHealth = rows[2];
        screen->_resistFallDmg = rows[3];
        // Must come before EnableUI, so the screen already has its record when it wakes.
        screen->Initialize(leveling);
        UISelector::Instance = &selector;
        selector.EnableUI(root);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    // Press and release are each followed by a step, so the UI sees them in separate frames, as a
    // click.
    void Tap(Engine::Button& button) {
        const Engine::Vector3 p = button.GetGameObject().GetTransform().Position();
        Down(0, {p.x, p.y});
        Frames(1);
        Up(0, {p.x, p.y});
        Frames(1);
    }
    void Plus(int row) { Tap(*rows[static_cast<std::size_t>(row)]->_addButton); }
    void Minus(int row) { Tap(*rows[static_cast<std::size_t>(row)]->_subButton); }
    bool PlusOn(int row) const { return rows[static_cast<std::size_t>(row)]->_addButton->Interactable(); }
    bool MinusOn(int row) const { return rows[static_cast<std::size_t>(row)]->_subButton->Interactable(); }
    std::string Points() const { return screen->_pointsLabel->GetText(); }
    bool ApplyShown() const { return screen->_applyButton->GetGameObject().ActiveSelf(); }
    /// The markers of a row as letters: n none, a applied, p planned.
    std::string Markers(int row) const {
        std::string s;
        for (const auto& marker : rows[static_cast<std::size_t>(row)]->PointImages()) {
            const Engine::Color& c = marker->GetColor();
            // Colours are compared exactly with the three given to the row; a question mark shows
            // a marker left in some other colour.
            s += c == kApplied ? 'a' : c == kPlanned ? 'p' : c == kNone ? 'n' : '?';
        }
        return s;
    }
};

TEST_F(Upgrades, ThePlusButtonStopsAtTheCapAndPlanningHidesAndShowsApply) {
    // One level gives 7 points and 4 are applied, hence 3 free. Minus is off because it takes back
    // planned points, not applied ones.
    Build(5, {4, 0, 0, 0});  // 3 free
    EXPECT_EQ(Points(), "points: 3");
    EXPECT_EQ(Markers(0), "aaaan");
    EXPECT_FALSE(ApplyShown());
    EXPECT_FALSE(MinusOn(0));

    Plus(0);
    EXPECT_EQ(Points(), "points: 2");
    // 4 applied + 1 planned = 5, the cap. Two points are still free, so the other rows keep their
    // plus.
    EXPECT_FALSE(PlusOn(0)) << "at the cap";
    EXPECT_TRUE(PlusOn(1));
    EXPECT_TRUE(MinusOn(0));
    EXPECT_EQ(Markers(0), "aaaap");
    EXPECT_TRUE(ApplyShown());
    Plus(0);  // off: the click does nothing
    EXPECT_EQ(rows[0]->AdditivePoints(), 1);

    Minus(0);
    EXPECT_EQ(Points(), "points: 3");
    EXPECT_FALSE(ApplyShown());
    EXPECT_EQ(Markers(0), "aaaan");
}

TEST_F(Upgrades, ApplyingHandsTheTotalsToTheRecordAfterTheReward) {
    Build(10, {1, 1, 0, 0});  // 5 free
    Plus(0);
    Plus(2);
    Plus(2);
    EXPECT_EQ(Points(), "points: 2");
    EXPECT_EQ(Markers(2), "ppnnnnnnnn");

    // The plan reaches the record through the reward button's callback, not through the tap
    // itself.
    Tap(*screen->_applyButton->_button);
    Frames(1);  // the reward comes the frame after the click
    EXPECT_EQ(leveling.MoveSpeedPoints(), 2);
    EXPECT_EQ(leveling.JumpHeightPoints(), 1);
    EXPECT_EQ(leveling.MAXHealthPoints(), 2);
    EXPECT_EQ(leveling.ResistFallDmgPoints(), 0);
    // Two points at 10 each on a base of 100.
    EXPECT_FLOAT_EQ(stats.MaxHealth().Value(), 120.0f);
    EXPECT_EQ(Markers(0), "aannnnnnnn");
    EXPECT_EQ(Markers(2), "aannnnnnnn");
    // Still 2: the planned points became applied ones, 7 − (2 + 1 + 2), so the total spent did not
    // move.
    EXPECT_EQ(Points(), "points: 2");
    EXPECT_FALSE(ApplyShown());
    EXPECT_FALSE(MinusOn(2));
}

TEST_F(Upgrades, ACapOfZeroMakesNoMarkerAndNeverEnablesPlus) {
    // Seven points are free here, so it is the cap alone that keeps plus off, and the template
    // marker is hidden instead of being shown as a point.
    Build(0);
    for (PlayerUpgradeSegment* row : rows) {
        EXPECT_TRUE(row->PointImages().empty());
        EXPECT_FALSE(row->_pointInstance->GetGameObject().ActiveSelf());
        EXPECT_FALSE(row->_addButton->Interactable());
    }
}

TEST_F(Upgrades, ALevelGainedWhileOpenKeepsThePlanAndFreesThePlusButtons) {
    Build(10, {3, 2, 1, 0});  // 1 free
    Plus(3);
    EXPECT_EQ(Points(), "points: 0");
    // Nothing is free any more, so plus goes off in each row although none has reached its cap.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(PlusOn(i)) << i;

    leveling.ApplyXp(100);  // level 2: seven more
    // 14 points at level 2, less 6 applied and 1 still planned.
    EXPECT_EQ(Points(), "points: 7");
    EXPECT_EQ(rows[3]->AdditivePoints(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(PlusOn(i)) << i;

    screen->GetGameObject().SetActive(false);  // closed: it stops listening
    leveling.ApplyXp(250);
    // The record has moved on, but the closed screen's label keeps its old text until it is opened
    // again.
    EXPECT_EQ(Points(), "points: 7");
    screen->GetGameObject().SetActive(true);
    // Level 3 gives 21 points; 6 applied and 1 planned leave 14. Had closing dropped the plan,
    // this would read 15.
    EXPECT_EQ(Points(), "points: 14");
}

TEST_F(Upgrades, AScreenBuiltInANewSceneShowsTheRecordsCountsAndNoPlan) {
    Build(10, {2, 0, 1, 0});
    Plus(1);
    // Immediate destruction, so the old screen is gone before Build assembles the next one in the
    // same world.
    world.DestroyImmediate(screen->GetGameObject());
    // Build overwrites the record's points, so its own current counts are passed back in. They are
    // copied into the array before the call, and the planned point is not among them.
    Build(10, {leveling.MoveSpeedPoints(), leveling.JumpHeightPoints(), leveling.MAXHealthPoints(),
               leveling.ResistFallDmgPoints()});
    EXPECT_EQ(Markers(0), "aannnnnnnn");
    EXPECT_EQ(Markers(1), "nnnnnnnnnn") << "the plan went with the scene";
    EXPECT_EQ(Markers(2), "annnnnnnnn");
    // 7 less the 3 applied; the planned point is free again.
    EXPECT_EQ(Points(), "points: 4");
    EXPECT_EQ(rows[0]->PointImages().size(), 10u);
}

}  // namespace
