// The showcase's cutscene buttons and web link, on the shipped showcase level.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/timeline/TimelinePlayer.h"
#include "engine/ui/Controls.h"
#include "game/movement/TouchControls.h"
#include "game/ui/CutsceneButtons.h"
#include "tests/game/entities/LevelRun.h"

namespace Velkor {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Showcase : ::testing::Test {
    Testing::LevelRun run{"levels/tests/Showcase.json",
                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    Engine::World& world = run.world;
    Engine::TimelinePlayer* director = nullptr;
    Engine::GameObject* skip = nullptr;
    HoldableButton* hold = nullptr;

    // The first step lets the level start, so the director is already playing when a test begins.
    void SetUp() override {
        world.Step(kDt);
        director = world.Find("Director")->GetComponent<Engine::TimelinePlayer>();
        skip = &At("Skip");
        ASSERT_NE(skip, nullptr);
        hold = skip->GetComponent<HoldableButton>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    /// A child of the cutscene canvas, shown or not.
    Engine::GameObject& At(const char* name) const {
        Engine::Transform* found = world.Find("Cutscene")->GetTransform().Find(name);
        if (!found) throw std::runtime_error(std::string("no ") + name + " on the cutscene canvas");
        return found->GetGameObject();
    }
    Engine::Button& ButtonOf(const char* name) const { return *At(name).GetComponent<Engine::Button>(); }
};

TEST_F(Showcase, TheSkipButtonShowsWhileTheCutscenePlaysAndEveryStopHidesItAgain) {
    ASSERT_TRUE(director->IsPlaying());
    EXPECT_TRUE(skip->ActiveSelf()) << "shown for the flyover that plays from the start";
    // Invokes the event directly, without holding the button. The cutscene does not stop inside
    // the call but in the next step.
    hold->OnHeld.Invoke();
    EXPECT_TRUE(director->IsPlaying()) << "it ends at the next frame";
    world.Step(kDt);
    EXPECT_FALSE(director->IsPlaying());
    EXPECT_FALSE(skip->ActiveSelf());

    hold->OnHeld.Invoke();  // held while nothing plays: nothing
    EXPECT_FALSE(director->IsPlaying());
    EXPECT_FLOAT_EQ(director->Time(), 0.0f);

    // A second play shows it again, and its own end hides it again.
    ButtonOf("Replay").OnClick.Invoke();
    ASSERT_TRUE(director->IsPlaying());
    EXPECT_TRUE(skip->ActiveSelf());
    // 242 frames are just over four seconds, enough for this play to reach its own end.
    Frames(4 * 60 + 2);
    EXPECT_FALSE(director->IsPlaying());
    EXPECT_FALSE(skip->ActiveSelf());

    // Disabled, it hides the button and no longer reacts.
    director->Play();
    ASSERT_TRUE(skip->ActiveSelf());
    // Disabling hides the button at once, with no step in between, while the director plays on.
    world.Find("Director")->GetComponent<TimeLineSkip>()->SetEnabled(false);
    EXPECT_FALSE(skip->ActiveSelf());
    hold->OnHeld.Invoke();
    world.Step(kDt);
    EXPECT_TRUE(director->IsPlaying()) << "its Skip left the held list";
    // Starting again must not show the button either: the disabled component no longer follows the
    // director's starts.
    director->Stop();
    director->Play();
    EXPECT_FALSE(skip->ActiveSelf());
}

TEST_F(Showcase, RewindShowsTheFirstFrameAndADestroyedRewindIsNoLongerCalled) {
    Engine::Transform& flyover = world.Find("Flyover")->GetTransform();
    Frames(120);
    const Engine::Vector3 later = flyover.LocalPosition();
    // The click both sets the time to zero and writes the pose, so the position has changed before
    // any further step.
    ButtonOf("Rewind").OnClick.Invoke();
    EXPECT_FLOAT_EQ(director->Time(), 0.0f);
    EXPECT_NE(flyover.LocalPosition(), later) << "the first frame is written at once";
    const Engine::Vector3 first = flyover.LocalPosition();
    Frames(60);
    ASSERT_NE(flyover.LocalPosition(), first);

    // Only the component is destroyed; the director and the button stay. The step completes the
    // destruction but also advances the time, so the time to compare is read after it.
    world.Destroy(world.Find("Director")->GetComponent<TimeLineReset>());
    world.Step(kDt);
    const float time = director->Time();
    ButtonOf("Rewind").OnClick.Invoke();
    EXPECT_FLOAT_EQ(director->Time(), time);

    Engine::LogCapture log;
    Engine::GameObject& lonely = world.CreateObject("Lonely");
    // This object has no TimelinePlayer to rewind, so the call logs an error that names the
    // component and the object.
    lonely.AddComponent<TimeLineReset>().ResetTime();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "TimeLineReset on \"Lonely\""));
}

TEST_F(Showcase, TheLinkOpensItsAddressThroughTheOpenerAndABadAddressIsAContentError) {
    ButtonOf("Link").OnClick.Invoke();
    EXPECT_EQ(run.project->urlOpener.Opened(), std::vector<std::string>{"https://example.com/"});
    EXPECT_EQ(run.Count("url.open"), 1);

    auto* link = At("Link").GetComponent<HyperLink>();
    // The opener's list still holds the first address, so a size of 1 means the second click added
    // nothing.
    link->SetEnabled(false);
    ButtonOf("Link").OnClick.Invoke();
    EXPECT_EQ(run.project->urlOpener.Opened().size(), 1u) << "a disabled link opens nothing";

    // Two addresses with other schemes and one with none; OnValidate has to reject each by
    // throwing.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "example.com"}) {
        HyperLink wrong;
        wrong._link = bad;
        try {
            wrong.OnValidate();
            ADD_FAILURE() << bad << " passed";
        } catch (const std::invalid_argument& error) {
            // With position 0, rfind can match only at the start, so this checks that the message
            // begins with the field's name.
            EXPECT_EQ(std::string(error.what()).rfind("_link: ", 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace Velkor
