/*
 * Checks how a reward button turns clicks into ad requests and reports the outcome through its two
 * event lists. The fixture wires button, facade and counters by hand, without a container, and
 * steps once so the components are running before a test clicks. A click starts a request at once,
 * but its reward arrives in a later step, so the tests pair Click with Step before reading the
 * counters.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "engine/content/EventListField.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Controls.h"
#include "game/services/Ads.h"
#include "game/services/RewardButton.h"

using namespace Velkor::Ads;

namespace {

// A facade (without an SDK: requests need none) and a reward button on a plain button.
struct RewardFixture : ::testing::Test {
    Engine::World world;
    MainAdsManager* facade = nullptr;
    Engine::Button* button = nullptr;
    RewardButton* reward = nullptr;
    int rewards = 0;
    int failures = 0;

    void SetUp() override {
        facade = &world.CreateObject("Ads").AddComponent<MainAdsManager>();
        Engine::GameObject& object = world.CreateObject("Respawn Button");
        button = &object.AddComponent<Engine::Button>();
        reward = &object.AddComponent<RewardButton>();
        // Stands in for injection: the button gets its facade here, before the first step.
        reward->Construct(*facade);
        reward->OnReward.AddListener(Engine::Callback<void()>([this] { ++rewards; }));
        reward->OnFailedShow.AddListener(Engine::Callback<void()>([this] { ++failures; }));
        Step();
    }
    void Step() { world.Step(1.0f / 60.0f); }
    // Raises the button's event directly, so no pointer, canvas or layout is needed.
    void Click() { button->OnClick.Invoke(); }
};

TEST_F(RewardFixture, EachClickRewardsOnceInTheNextFrameAndNeverFails) {
    Click();
    EXPECT_EQ(rewards, 0) << "the wait lasts at least one frame";
    Step();
    EXPECT_EQ(rewards, 1);
    Step();
    EXPECT_EQ(rewards, 1) << "a request rewards once";

    Click();
    Click();
    Step();
    // 1 from the first click and 2 from this pair: the second click neither replaces nor joins the
    // request still waiting.
    EXPECT_EQ(rewards, 3) << "two clicks run two requests";
    EXPECT_EQ(failures, 0);
}

TEST_F(RewardFixture, EventListsMayRequestAndADisabledButtonIgnoresClicks) {
    Engine::EventList<> list;
    // The call is bound by the method's name, as event lists in content do it, so renaming
    // ShowReward breaks this.
    list.SetPersistentCalls({Engine::BindCall(*reward, "ShowReward")});
    list.Invoke();
    Step();
    EXPECT_EQ(rewards, 1);

    reward->SetEnabled(false);
    Click();
    Step();
    EXPECT_EQ(rewards, 1);
    reward->SetEnabled(true);
    Click();
    Step();
    EXPECT_EQ(rewards, 2) << "enabled again, it listens again, once";
}

TEST_F(RewardFixture, AFailingRewardListenerEndsItsRequestOnlyAndTracesTheReward) {
    Engine::LogCapture log;
    std::ostringstream trace;
    world.Module<Engine::Trace>().SetOutput(&trace);
    bool fail = true;
    reward->OnReward.AddListener(Engine::Callback<void()>([&fail] {
        if (fail) throw Engine::InvalidOperation("Player don't death, what revive?!");
    }));
    Click();
    Step();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Player don't death, what revive?!"));
    fail = false;
    Click();
    Step();
    // Both clicks count, the failing one too, because the counting listener was added in SetUp,
    // ahead of the one that throws.
    EXPECT_EQ(rewards, 2);
    EXPECT_EQ(failures, 0);
    // The stream is a local and dies before the fixture's world, so the trace has to let go of it
    // first.
    world.Module<Engine::Trace>().SetOutput(nullptr);
    EXPECT_NE(trace.str().find(R"("kind":"reward","object":"Respawn Button")"), std::string::npos) << trace.str();
}

}  // namespace
