// The common life of a quest, through a kind that records what the base asks of it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/services/Analytics.h"
#include "engine/trace/Trace.h"
#include "game/quests/QuestBase.h"

using namespace Velkor::QuestSystem;

namespace {

using Calls = std::vector<std::string>;

// Writes the hooks the base calls into a list shared with the fixture, and opens the label setter
// to the tests through Write().
struct Probe final : QuestBase {
    // Must be set before the quest begins, as the hooks use it unchecked.
    Calls* calls = nullptr;
    void Show() override { calls->push_back("show"); }
    void Hide() override { calls->push_back("hide"); }
    void Write(std::string label) { SetLabel(std::move(label)); }

protected:
    void Initialize() override { calls->push_back("initialize"); }
    void Dispose() override { calls->push_back("dispose"); }
};

// Hooks, listeners, analytics and completion handlers all append to one list, so a single
// comparison checks their order across the different sources.
struct QuestBaseTest : ::testing::Test {
    Engine::World world;
    Engine::RecordingAnalytics analytics;
    std::ostringstream traced;
    Calls calls;

    QuestBaseTest() {
        // The analytics event takes its first name from the active scene, which is where "Village"
        // in the expected calls comes from.
        world.SetActiveScene(world.CreateScene("Village", "levels/Village.json", -1));
        world.Module<Engine::Trace>().SetOutput(&traced);
        analytics.OnEvent.Subscribe([this](const Engine::AnalyticsEvent& e) {
            calls.push_back("analytics " + std::string(Engine::ProgressionStatusName(e.status)) + " " + e.names.at(0) +
                            "/" + e.names.at(1));
        });
    }
    // Members are destroyed in reverse order, so the stream goes before the world. Detaching it
    // here keeps the trace from pointing at a dead stream.
    ~QuestBaseTest() override { world.Module<Engine::Trace>().SetOutput(nullptr); }

    Probe& Quest(const std::string& name) {
        Probe& probe = world.CreateObject(name).AddComponent<Probe>();
        probe.calls = &calls;
        probe.Construct(analytics);
        // Starts the quest switched off, so that finding it enabled later shows that Begin() did
        // it.
        probe.SetEnabled(false);
        probe.OnShow.AddListener([this] { calls.push_back("OnShow"); });
        probe.OnHide.AddListener([this] { calls.push_back("OnHide"); });
        probe.OnComplete.AddListener([this] { calls.push_back("OnComplete"); });
        return probe;
    }
    QuestBase::Completed Handler(const std::string& who) {
        // Captures the name by value, because the quest keeps the handler after this function has
        // returned.
        return [this, who](QuestBase& quest) { calls.push_back(who + " heard " + quest.GetGameObject().Name()); };
    }
};

// The quest is hidden and disposed before anyone hears of its completion, and the manager comes
// last, after the OnComplete listeners.
TEST_F(QuestBaseTest, ACompletionEndsTheQuestThenRunsOnCompleteThenTellsTheManager) {
    Probe& well = Quest("Well");
    int labels = 0;
    well.Begin(Handler("manager"), [&] { ++labels; });
    EXPECT_TRUE(well.IsActive());
    EXPECT_TRUE(well.Enabled());
    well.Write("Kill 3 zombies.");
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(well.Label(), "Kill 3 zombies.");
    calls.clear();

    well.Done();
    EXPECT_EQ(calls, (Calls{"hide", "OnHide", "dispose", "analytics Complete Village/Well", "OnComplete",
                            "manager heard Well"}));
    EXPECT_FALSE(well.IsActive());
    EXPECT_FALSE(well.Enabled());
    well.Write("after the end");
    EXPECT_EQ(labels, 1) << "an ended quest no longer reports its label";
    // Parses the whole trace as one JSON value, so this also fails if the quest traced more than
    // one line.
    EXPECT_EQ(nlohmann::json::parse(traced.str())["quest"], "Well");
}

// The second start adds the showing alone. Its handler is dropped, so the completion goes to the
// one given to BeginHidden().
TEST_F(QuestBaseTest, AQuestBegunHiddenIsShownLaterWithoutASecondInitializeAndKeepsItsHandler) {
    Probe& barn = Quest("Barn");
    barn.BeginHidden(Handler("first"));
    EXPECT_EQ(calls, (Calls{"initialize"}));
    EXPECT_TRUE(barn.IsActive());
    barn.Begin(Handler("second"), [] {});
    EXPECT_EQ(calls, (Calls{"initialize", "show", "OnShow"}));
    calls.clear();
    barn.Done();
    EXPECT_EQ(calls.back(), "first heard Barn");
}

// The manager isn't told either: the expected list stops at the analytics event, and the trace
// marks the end as silent.
TEST_F(QuestBaseTest, ASilentEndSendsItsCompleteEventButNoOnComplete) {
    Probe& road = Quest("Road");
    road.BeginHidden(Handler("manager"));
    calls.clear();
    road.SilentEnd();
    EXPECT_EQ(calls, (Calls{"hide", "OnHide", "dispose", "analytics Complete Village/Road"}));
    const auto line = nlohmann::json::parse(traced.str());
    EXPECT_EQ(line["kind"], "quest.end");
    EXPECT_EQ(line["silent"], true);
}

}  // namespace
