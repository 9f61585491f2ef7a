// The Depot and the Rooftops played through the executable as the title's "Continue" reaches them:
// a store whose campaign stands at the level, then the player's keys and the debug command that kills
// zombies standing in for the Depot's fights, or the test player on the Rooftops' route. What the levels do is read back from the trace and the store.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/game/HeadlessRun.h"

namespace {

using nlohmann::json;
using Velkor::Testing::RunResult;
using Strings = std::vector<std::string>;

std::string Key(int record) { return "Campaign:QuestData:State:" + std::to_string(record); }

struct Store {
    std::string path = ::testing::TempDir() + "velkor_campaign_levels_" + std::to_string(getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite";
    // The campaign with the records before `record` completed and `record` taken up.
    explicit Store(int record) {
        Remove();
        auto store = Engine::PreferenceStore::Open(path);
        if (!store) throw std::runtime_error(store.Error());
        for (int r = 0; r < record; ++r) store->SetInt(Key(r), 8);
        store->SetInt(Key(record), 4);
        if (!store->Save().Ok()) throw std::runtime_error("the seed store could not be saved");
    }
    ~Store() { Remove(); }
    void Remove() const {
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    }
    int State(int record) const {
        auto store = Engine::PreferenceStore::Open(path);
        return store ? store->GetInt(Key(record)) : -1;
    }
};

RunResult Play(const Store& store, const char* script, int seconds, const std::string& tag, const std::string& more = {}) {
    return Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                        std::string("--title --script \"") + script + "\" --seconds " + std::to_string(seconds) + more,
                                        tag, store.path);
}

Strings Values(const std::vector<json>& lines, const char* field) {
    Strings values;
    for (const json& line : lines) values.push_back(line[field]);
    return values;
}

Strings StateChanges(const RunResult& run) {
    Strings changes;
    for (const json& line : run.Of("quest.state"))
        changes.push_back(line["key"].get<std::string>() + " " + std::to_string(line["from"].get<int>()) + ">" +
                          std::to_string(line["to"].get<int>()));
    return changes;
}

TEST(CampaignLevels, TheDepotRunsItsCutsceneWaveRouletteLeverAndTheOldBaysHordeThenHandsOverToTheRooftops) {
    const Store store(1);
    const RunResult run = Play(store, VELKOR_DEPOT_SCRIPT, 100, "depot");
    ASSERT_EQ(run.code, 0) << run.err;

    EXPECT_EQ(Values(run.Of("quest.end"), "quest"), (Strings{"Gate", "Yard Wave", "Power", "Loading Bay", "Way Out"}));
    EXPECT_EQ(Values(run.Of("signal"), "key"), (Strings{"Depot:1:YardCleared", "Depot:2:PowerOn", "Depot:3:HordeCleared"}));
    EXPECT_EQ(Values(run.Of("ui.screens"), "panel"), (Strings{"Wheel"})) << "the roulette comes up after the yard's wave";
    EXPECT_EQ(Values(run.Of("timeline.play"), "timeline"), (Strings{"timelines/DepotIntro.json"}));

    // The loading bay is the older kind of quest: its entry starts the horde, eight waves of eight
    // from its four corners, all of them killed before the clock ran out.
    int horde = 0;
    for (const json& line : run.Of("spawner.spawn"))
        if (line["spawner"].get<std::string>().rfind("Spawner ", 0) == 0 && line["count"] == 0) ++horde;
    EXPECT_EQ(horde, 8) << "waves begun";
    int legacyCompleted = 0;
    for (const json& line : run.Of("log"))
        if (line["text"] == "quest completed") ++legacyCompleted;
    EXPECT_EQ(legacyCompleted, 2) << "the bay's entry and its horde; the clock never failed it";

    EXPECT_EQ(StateChanges(run), (Strings{Key(1) + " 4>8", Key(2) + " 1>4"}));
    const auto activated = Values(run.Of("scene.activate"), "name");
    ASSERT_FALSE(activated.empty());
    EXPECT_EQ(activated.back(), "Rooftops");
    EXPECT_EQ(store.State(1), 8);
    EXPECT_EQ(store.State(2), 4);
}

// The test player follows the level's route: the jump, the slide, both wall runs, the radio, the end screen's button.
TEST(CampaignLevels, TheRooftopsCourseEndsTheStoryOnTheEndScreenWhichReturnsToTheTitle) {
    const Store store(2);
    const RunResult run = Play(store, VELKOR_ROOFTOPS_SCRIPT, 40, "rooftops", " --autoplay");
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(run.Of("route.end").size(), 1u) << run.text;

    EXPECT_EQ(Values(run.Of("quest.end"), "quest"), (Strings{"First Gap", "Under The Duct", "West Wall", "East Wall", "Radio Mast"}));
    Strings moves;
    for (const json& line : run.Of("movement.state"))
        if (line["state"] == "JumpState" || line["state"] == "SlideCrouchState" || line["state"] == "WallRunState") moves.push_back(line["state"]);
    EXPECT_EQ(moves, (Strings{"JumpState", "SlideCrouchState", "JumpState", "WallRunState", "JumpState", "WallRunState"}))
        << "a wall run is jumped into from the roof's edge";

    EXPECT_EQ(StateChanges(run), (Strings{Key(2) + " 4>8"})) << "the last record completes; nothing follows it";
    EXPECT_EQ(Values(run.Of("signal"), "key"), (Strings{"Rooftops:2:RadioCalled", "Rooftops:1:Rescued"}));
    // Shown, the end screen holds the player where he stands (he ran on before the screen existed).
    const json end = run.Of("quest.end").back();
    for (const json& line : run.Of("movement.state"))
        EXPECT_LE(line["frame"].get<int>(), end["frame"].get<int>() + 1) << line.dump();

    const auto flows = run.Of("shell.flow");
    ASSERT_EQ(flows.size(), 2u) << run.text;
    EXPECT_EQ(flows[1]["op"], "quitToTitle");
    EXPECT_EQ(Values(run.Of("scene.activate"), "name"), (Strings{"boot", "Rooftops", "boot"}));
    EXPECT_EQ(store.State(2), 8);
}

}  // namespace
