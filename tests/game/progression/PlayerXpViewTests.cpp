/*
 * Drives the experience HUD with a real leveling record and reads back what the player would see:
 * label texts, slider values, pop-up state and how often the level sound played. The fixture's
 * constructor sets the level requirements and publishes the player's stats; Build then creates the
 * widgets, wires the view to the record and wakes it, so it has to run before the helpers that
 * read the view. Gains go in through ApplyXp and reach the widgets without a step of the world,
 * while the pop-up's animation needs Frames to move on. The last test works on a bare view and
 * needs no world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerLeveling.h"
#include "game/progression/PlayerXpView.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace Velkor;

namespace {

// At this step a quarter-second animation takes 15 frames, which the frame counts in the tests
// below rely on.
constexpr float kFrame = 1.0f / 60.0f;

// The HUD's experience view on a pixel canvas, over a record with requirements 100, 150, 225.
struct XpView : UITests::UIWorld {
    Installers::PlayerLevelingSettings settings;
    StatsSystem::Stats stats;
    PlayerLeveling leveling;
    // These pointers are null until Build and own nothing: the components belong to objects in the
    // world.
    PlayerXpView* view = nullptr;
    Engine::GameObject* popup = nullptr;
    Engine::AudioSource* sound = nullptr;

    // Each requirement is the one before times 1.5: 100, then 100 * 1.5 = 150, then 150 * 1.5 =
    // 225. Level 2 therefore spans totals from 100 up to 250.
    XpView() {
        canvas->SetReferenceResolution({1280, 720});
        settings.FirstLevelRequireXp = 100;
        settings.RequireXpProgression = 1.5f;
        stats.SetMaxHealth(StatsSystem::Stat(100));
        EntitySystem::Player::PlayerStats = &stats;
    }
    // The static pointer refers to a member of this fixture, so it is cleared before that member
    // dies and later tests in the process don't find a dangling address.
    ~XpView() override { EntitySystem::Player::PlayerStats = nullptr; }

    // The starting total is written into the record before Initialize, so it counts as already
    // owned and the view reports no gain for it.
    void Build(int xp, bool withXpLabel = true) {
        leveling._xp = xp;
        leveling.Initialize(settings);
        Engine::GameObject& root = Rect("XpView", {-500, 300}, {300, 80}).GetGameObject();
        root.SetActive(false);  // wired before it wakes, as the container does
        Engine::Slider& slider = Rect("Bar", {0, 0}, {300, 20}, &root).GetGameObject().AddComponent<Engine::Slider>();
        Engine::Text& level = Rect("Level", {0, 30}, {300, 30}, &root).GetGameObject().AddComponent<Engine::Text>();
        popup = &Rect("Popup", {0, -40}, {200, 30}, &root).GetGameObject();
        Engine::Text& popupLabel = popup->AddComponent<Engine::Text>();
        Engine::TweenAnimation& anim = popup->AddComponent<Engine::TweenAnimation>();
        anim.Property = Engine::TweenProperty::LocalScale;
        anim.From = {0.5f, 0.5f, 1, 0};
        anim.To = {1, 1, 1, 0};
        anim.Duration = 0.25f;
        sound = &root.AddComponent<Engine::AudioSource>();
        Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
        library.SetRoot(VELKOR_CONTENT_DIR);
        sound->Clip = library.LoadAsset<Engine::AudioClip>("sounds/LevelUp.wav");
        view = &root.AddComponent<PlayerXpView>();
        view->_slider = &slider;
        view->_levelLabel = &level;
        // Without this label the view's pointer stays null, and Xp() must not be called.
        if (withXpLabel)
            view->_optionsXpLabel =
                &Rect("Xp", {0, 60}, {300, 30}, &root).GetGameObject().AddComponent<Engine::Text>();
        view->_additiveAnim = &anim;
        view->_additiveLabel = &popupLabel;
        view->_levelUpSound = sound;
        view->Initialize(leveling);
        root.SetActive(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    std::string Level() const { return view->_levelLabel->GetText(); }
    std::string Xp() const { return view->_optionsXpLabel->GetText(); }
    std::string PopupText() const { return view->_additiveLabel->GetText(); }
    /// Frames until the pop-up has gone again (at most two seconds).
    int FramesUntilHidden() {
        // A pop-up that never ends makes this return 120, which the caller's upper bound rejects,
        // instead of looping for ever.
        int frames = 0;
        while (view->PopupRunning() && frames < 120) Frames(1), ++frames;
        return frames;
    }
};

TEST_F(XpView, AGainWithinALevelFillsBarTextAndPopUpWithoutASound) {
    Build(140);  // level 2, 40 of 150
    Frames(1);
    EXPECT_EQ(Level(), "lvl: 2");
    EXPECT_EQ(Xp(), "40/150 xp");
    EXPECT_FALSE(popup->ActiveSelf()) << "nothing gained yet";

    // The total becomes 165, which is 65 into level 2. The checks that follow step no frame, so
    // the view has to react inside this call.
    leveling.ApplyXp(25);
    EXPECT_FLOAT_EQ(view->_slider->Value(), 65.0f);
    EXPECT_FLOAT_EQ(view->_slider->MaxValue(), 150.0f);
    EXPECT_EQ(Xp(), "65/150 xp");
    EXPECT_EQ(PopupText(), "+25 xp");
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_EQ(sound->PlayCount(), 0u);

    const int frames = FramesUntilHidden();
    EXPECT_GE(frames, 30) << "forwards, then backwards, a quarter second each";
    EXPECT_LE(frames, 34);
    EXPECT_FALSE(popup->ActiveSelf());
    // RedoXp is the total the next pop-up counts from; it moves to 140 + 25 once the pop-up has
    // finished.
    EXPECT_EQ(view->RedoXp(), 165);
}

TEST_F(XpView, CrossingALevelChangesTheLabelAndPlaysTheSoundOnce) {
    // 95 + 10 = 105 passes the first requirement of 100, and the missing experience label shows
    // that the view works without it.
    Build(95, false);
    Frames(1);
    Engine::LogCapture log;
    leveling.ApplyXp(10);
    EXPECT_EQ(Level(), "lvl: 2");
    EXPECT_EQ(sound->PlayCount(), 1u);
    const auto texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1"), texts.end()) << "the level shown before, as a decimal";
    leveling.ApplyXp(10);
    EXPECT_EQ(sound->PlayCount(), 1u) << "no new level";
}

TEST_F(XpView, GainsWhileThePopUpIsUpAddUpAndRestartIt) {
    Build(0);
    Frames(1);
    leveling.ApplyXp(10);
    // 15 frames forwards and 10 back leave about 5 to go, so the 10 frames stepped after the
    // second gain would outlast an animation that had not restarted.
    Frames(25);  // on its way back
    leveling.ApplyXp(10);
    EXPECT_EQ(PopupText(), "+20 xp");
    EXPECT_TRUE(popup->ActiveSelf());
    Frames(10);  // the first pop-up would have finished by now
    EXPECT_TRUE(view->PopupRunning()) << "restarted";
    // The base stays at 0 while the pop-up runs, which is why the second gain of 10 reads as +20.
    EXPECT_EQ(view->RedoXp(), 0);
    FramesUntilHidden();
    EXPECT_EQ(view->RedoXp(), 20);
    leveling.ApplyXp(5);
    EXPECT_EQ(PopupText(), "+5 xp") << "counted from the finished pop-up";
}

TEST_F(XpView, GainsMadeWhileHiddenPopUpOnReturnWithoutTheLevelSound) {
    Build(0);
    Frames(1);
    view->GetGameObject().SetActive(false);
    leveling.ApplyXp(120);  // level 2 while hidden
    EXPECT_EQ(Level(), "lvl: 1") << "not listening while hidden";
    view->GetGameObject().SetActive(true);
    EXPECT_EQ(Level(), "lvl: 2");
    EXPECT_EQ(PopupText(), "+120 xp");
    EXPECT_TRUE(view->PopupRunning());
    EXPECT_EQ(sound->PlayCount(), 0u);
}

TEST_F(XpView, SpendingPointsRefreshesWithoutAPopUpAndDestroyingSaysGG) {
    Build(100);
    Frames(1);
    leveling.SetPoints(1, 0, 0, 0);
    EXPECT_FALSE(view->PopupRunning());
    EXPECT_EQ(PopupText(), "+0 xp");
    Engine::LogCapture log;
    world.DestroyImmediate(view->GetGameObject());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "gg"));
    // Has no check of its own: a subscription left in the record would call into the destroyed
    // view here.
    leveling.ApplyXp(5);  // no listener left behind
}

TEST(PlayerXpViewContent, ABadFormatIsRefusedNamingItsField) {
    PlayerXpView view;
    view._xpFormat = "{2}/{1}";
    try {
        view.OnValidate();
        // Reached only when nothing was thrown; an exception of another type passes the handler
        // and fails the test too.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("_xpFormat"), std::string::npos) << e.what();
    }
}

}  // namespace
