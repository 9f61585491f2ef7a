// A quest banner's swap and pop-up, frame by frame, with its tween animation and without one.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/quests/QuestContext.h"

using Velkor::UI::QuestContext;

namespace {

// World time moves only in these steps, so the waits below can be counted in frames.
constexpr float kFrame = 1.0f / 60.0f;
// In frames the delay is 30, the pause 18 and the tween 15. The checks below land a few frames
// before or after these marks, so a change here shifts them along.
constexpr float kDelay = 0.5f, kPause = 0.3f, kTween = 0.25f;

// The parameter: whether the banner has its animation.
struct QuestContextTest : ::testing::TestWithParam<bool> {
    // The world owns the object and its components. The two pointers below are set in SetUp() and
    // are valid only as long as the world lives.
    Engine::World world;
    Engine::GameObject* object = nullptr;
    QuestContext* banner = nullptr;

    void SetUp() override {
        object = &world.CreateObject("Quest");
        // The object stays held while its parts are added and the banner gets its times and texts.
        // It is released when complete, before the first step.
        world.Hold(*object);
        object->AddComponent<Engine::RectTransform>();
        // The animated banner grows from scale 0 to 1 and shrinks back when hidden. The plain one
        // has no tween, so its scale never tells whether it is shown.
        if (GetParam()) {
            auto& tween = object->AddComponent<Engine::TweenAnimation>();
            tween.Property = Engine::TweenProperty::LocalScale;
            tween.From = Engine::Vector4(0.0f);
            tween.To = Engine::Vector4(1.0f);
            tween.Duration = kTween;
        }
        banner = &object->AddComponent<QuestContext>();
        banner->_delayTime = kDelay;
        banner->_pauseTime = kPause;
        banner->SetTitle(&Text("Title"));
        banner->SetLabel(&Text("Label"));
        world.Release(*object);
        world.Step(kFrame);
    }
    // The child starts with a text such as "old Title", so a banner that failed to replace it
    // would show up in Texts().
    Engine::Text& Text(const char* name) {
        Engine::GameObject& child = world.CreateObject(name, &object->GetTransform());
        child.AddComponent<Engine::RectTransform>();
        auto& text = child.AddComponent<Engine::Text>();
        text.SetText(std::string("old ") + name);
        return text;
    }
    // Steps whole frames until the time is reached. The small margin keeps rounding in the summed
    // time from adding a frame: Run(0.5f) makes 30 steps, not 31.
    void Run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
    }
    std::string Texts() const { return banner->Title()->GetText() + " / " + banner->Label()->GetText(); }
    // With an animation the scale shows it; without one it stays as it is.
    float Scale() const { return object->GetTransform().LocalScale().x; }
    static float Shown() { return 1.0f; }
    // Without a tween a hidden banner still has scale 1, so only IsForward() proves the hiding
    // there.
    float Hidden() const { return GetParam() ? 0.0f : 1.0f; }
    // How long the animation holds a routine up.
    float Animation() const { return GetParam() ? kTween + 2 * kFrame : 0.0f; }
};

// Checks a swap at three points: before the delay ends, inside the pause and after the new texts
// are up. The old texts must last through the pause, so the change happens only when the banner is
// about to come back.
TEST_P(QuestContextTest, ASwapWaitsHidesPausesAndShowsTheNewTexts) {
    banner->Show("Well", "Reach the well.");
    Run(1.0f);
    ASSERT_TRUE(banner->IsForward());
    EXPECT_FLOAT_EQ(Scale(), Shown());

    banner->HideAndShow("Barn", "Find the barn.");
    // 28 frames, two short of the delay. The next run ends at frame 32 without the animation and
    // at frame 49 with it, both inside the 18-frame pause.
    Run(kDelay - 2 * kFrame);
    EXPECT_EQ(Texts(), "Well / Reach the well.") << "nothing before the delay";
    EXPECT_TRUE(banner->IsForward());
    Run(4 * kFrame + Animation());
    EXPECT_FALSE(banner->IsForward()) << "hidden for the pause";
    EXPECT_FLOAT_EQ(Scale(), Hidden());
    EXPECT_EQ(Texts(), "Well / Reach the well.");
    Run(kPause + Animation() + 2 * kFrame);
    EXPECT_EQ(Texts(), "Barn / Find the barn.");
    EXPECT_TRUE(banner->IsForward());
    EXPECT_FLOAT_EQ(Scale(), Shown());
}

// IsForward() turns true when the showing starts, not when it ends: two frames after the delay the
// animated banner is still growing.
TEST_P(QuestContextTest, APopUpShowsAfterTheDelayAndHidesAfterThePause) {
    banner->ShowAndHide("Barn", "Find the barn.");
    Run(kDelay + 2 * kFrame);
    EXPECT_EQ(Texts(), "Barn / Find the barn.");
    EXPECT_TRUE(banner->IsForward());
    // One Animation() is for showing and one for hiding, with the pause in between.
    Run(Animation() + kPause + Animation() + 2 * kFrame);
    EXPECT_FALSE(banner->IsForward());
    EXPECT_FLOAT_EQ(Scale(), Hidden());
    EXPECT_EQ(Texts(), "Barn / Find the barn.") << "hiding keeps the texts";
}

// The routine carries the label it was started with, so a label written meanwhile has to replace
// that one as well as the visible text. Otherwise the count would jump back from 2 to 3 zombies
// when the swap ends.
TEST_P(QuestContextTest, ALabelWrittenWhileASwapOrPopUpRunsIsTheOneItEndsWith) {
    banner->HideAndShow("Barn", "Kill 3 zombies.");
    // 12 frames in, the swap is still waiting out its 30-frame delay.
    Run(0.2f);
    banner->SetLabelText("Kill 2 zombies.");
    EXPECT_EQ(banner->Label()->GetText(), "Kill 2 zombies.");
    Run(kDelay + kPause + 2 * Animation() + 0.2f);
    EXPECT_EQ(Texts(), "Barn / Kill 2 zombies.");

    banner->ShowAndHide("Gate", "Kill 5 zombies.");
    // Written before a single frame has passed since the pop-up was asked for.
    banner->SetLabelText("Kill 4 zombies.");
    Run(kDelay + 2 * kFrame);
    EXPECT_EQ(Texts(), "Gate / Kill 4 zombies.");
}

// No frame is stepped here, so what is checked happens inside the calls themselves. A swap still
// has to leave the new texts behind, while a pop-up would be over unseen and so changes only the
// direction.
TEST_P(QuestContextTest, AnInactiveBannerSetsItsTextsAtOnceOrOnlyHides) {
    banner->Initialize();
    EXPECT_FALSE(object->ActiveSelf()) << "Initialize puts the banner away";
    banner->HideAndShow("Well", "Reach the well.");
    EXPECT_EQ(Texts(), "Well / Reach the well.");
    EXPECT_TRUE(banner->IsForward());
    banner->ShowAndHide("Barn", "Find the barn.");
    EXPECT_EQ(Texts(), "Well / Reach the well.");
    EXPECT_FALSE(banner->IsForward());
}

// Runs each test twice, named Plain for false and Animated for true.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutAnimation, QuestContextTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Animated" : "Plain"; });

}  // namespace
