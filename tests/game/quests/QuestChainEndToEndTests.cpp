// The quest chain played by the executable over one store, as a player walks it (no jumps, which
// would earn experience of their own): the camp's road into the village, the well, the barn until
// its door has swung; then, in a second run, the road back to the camp for the next record.

#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/game/HeadlessRun.h"

namespace {

using Velkor::Testing::RunResult;
using Strings = std::vector<std::string>;

// The key is the collection's name, then "QuestData:State:", then the record's _id, so these two
// are records 0 and 1 of the collection QuestTest.
constexpr const char* kRecord0 = "QuestTest:QuestData:State:0";
constexpr const char* kRecord1 = "QuestTest:QuestData:State:1";

// The process id keeps test processes that run side by side from sharing one store. Within a
// process the path stays the same, which lets the second run find what the first one saved.
std::string StorePath() { return ::testing::TempDir() + "velkor_quest_chain_" + std::to_string(getpid()) + ".sqlite"; }

// A fresh store where the chain's first record has been taken up.
void SeedStore(const std::string& path) {
    // A file left behind by an earlier process with the same id would bring its own states along,
    // so it goes before the store is opened.
    std::remove(path.c_str());
    auto store = Engine::PreferenceStore::Open(path);
    ASSERT_TRUE(store) << store.Error();
    // 4 is Applied, the state of a record that is ready to be played. Record 1 is left out on
    // purpose: the first run must report it with its default and without "stored".
    store->SetInt(kRecord0, 4);
    ASSERT_TRUE(store->Save().Ok());
}

// Plays a script in the executable for a fixed number of frames, starting in the camp whatever the
// store holds. The script goes in quotes because it is one argument of a command line. The
// function may share its name with the namespace: a lookup before :: passes over functions.
RunResult Velkor(const std::string& store, const char* script, int frames, const std::string& tag) {
    return Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                        std::string("--scene levels/tests/Camp.json --script \"") + script +
                                            "\" --frames " + std::to_string(frames),
                                        tag, store);
}

// The shipped campaign's records are read and saved beside the test chain's, untouched by it.
bool OfTheCampaign(const nlohmann::json& key) { return key.get<std::string>().rfind("Campaign:", 0) == 0; }

// Joins the names with slashes and leaves out the campaign's, so "Village" and "Well" become
// "Village/Well". The slash depends on the text so far, not on the position, so a skipped first
// name leaves no slash at the front.
std::string Names(const nlohmann::json& names) {
    std::string text;
    for (const auto& name : names)
        if (!OfTheCampaign(name)) text += (text.empty() ? "" : "/") + name.get<std::string>();
    return text;
}

// What the quests did, one line each, in trace order.
Strings QuestStory(const RunResult& run) {
    Strings story;
    for (const auto& line : run.trace) {
        const std::string kind = line["kind"];
        // The campaign is filtered here by its record key, while names in analytics and save lines
        // are filtered one by one in Names().
        if (kind == "quest.states" && OfTheCampaign(line["key"])) continue;
        // "quest.states" and "quest.state" are different kinds. The first tells the value a record
        // starts the run with and whether it came from the store, the second a change from one
        // value to another, written as "4>8".
        if (kind == "quest.states")
            story.push_back("states " + line["key"].get<std::string>() + " " + std::to_string(line["state"].get<int>()) +
                            (line["stored"].get<bool>() ? " stored" : ""));
        else if (kind == "quest.current")
            story.push_back("current " + line["key"].get<std::string>() + " in " + line["scene"].get<std::string>());
        else if (kind == "quest.begin")
            story.push_back("begin " + line["quest"].get<std::string>());
        else if (kind == "quest.state")
            story.push_back("state " + line["key"].get<std::string>() + " " + std::to_string(line["from"].get<int>()) +
                            ">" + std::to_string(line["to"].get<int>()));
        else if (kind == "analytics" && line["event"] == "progression")
            story.push_back(line["status"].get<std::string>() + " " + Names(line["names"]));
        else if (kind == "analytics" && line["event"] == "design")
            story.push_back("design " + Names(line["names"]));
        else if (kind == "log" && line["text"].get<std::string>().rfind("QUESTMANAGER", 0) == 0)
            story.push_back(line["text"]);
        else if (kind == "store.save" && !line["keys"].empty())
            story.push_back("save " + Names(line["keys"]));
    }
    // Trace lines of other kinds add nothing, so the expected lists below stay valid when
    // unrelated systems trace more.
    return story;
}

// Follows the two records through the store: 4 and 1 before the first run, 8 and 4 after it, and
// the same 8 and 4 after the second. The last part seeds the store again and repeats the first run
// to show that it is deterministic.
TEST(QuestChain, TwoRunsOnOneStorePlayTheVillageThenLoadTheCampForTheNextRecord) {
    const std::string store = StorePath();
    SeedStore(store);
    const RunResult first = Velkor(store, VELKOR_QUEST_RUN1_SCRIPT, 1100, "run1");
    ASSERT_EQ(first.code, 0) << first.err;
    // Both runs end with this same line. The second run changes no quest state, yet its save still
    // lists both records, because saving writes unchanged states too.
    const std::string saved = "save PlayerInventory/PlayerLeveling/" + std::string(kRecord0) + "/" + kRecord1;
    // The order matters here: a quest's Complete comes before the manager's log line, and the
    // record goes 4>8 and its successor 1>4 before the village as a whole is complete. The current
    // record names the village although the run starts in the camp.
    EXPECT_EQ(QuestStory(first),
              (Strings{"states QuestTest:QuestData:State:0 4 stored", "states QuestTest:QuestData:State:1 1",
                       "current QuestTest:QuestData:State:0 in levels/tests/Village.json", "Start Village", "begin Well",
                       "Complete Village/Well", "QUESTMANAGER: COMPLETED::Well", "begin Barn", "Complete Village/Barn",
                       "QUESTMANAGER: COMPLETED::Barn", "state QuestTest:QuestData:State:0 4>8",
                       "state QuestTest:QuestData:State:1 1>4", "Complete Village", saved}));
    {
        // The braces close this store before the second run opens the same file.
        auto after = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(after) << after.Error();
        EXPECT_EQ(after->GetInt(kRecord0), 8);
        EXPECT_EQ(after->GetInt(kRecord1), 4);
        // The levelling data is stored as text, so the check looks for the one field it needs and
        // leaves the rest of the format open.
        EXPECT_NE(after->GetString("PlayerLeveling").find("\"_xp\":50"), std::string::npos) << after->GetString("PlayerLeveling");
    }

    // The store is not seeded again. Record 0 is now 8, Completed, so the run has to pick record
    // 1, which the first run left at 4. Report begins but does not complete within these 400
    // frames.
    const RunResult second = Velkor(store, VELKOR_QUEST_RUN2_SCRIPT, 400, "run2");
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(QuestStory(second), (Strings{"states QuestTest:QuestData:State:0 8 stored",
                                           "states QuestTest:QuestData:State:1 4 stored",
                                           "current QuestTest:QuestData:State:1 in levels/tests/Camp.json",
                                           "Start Camp", "begin Report", saved}))
        << "the first manager of a run sends no restart";
    {
        // A quest that has only begun must leave both stored states as they were.
        auto after = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(after) << after.Error();
        EXPECT_EQ(after->GetInt(kRecord0), 8);
        EXPECT_EQ(after->GetInt(kRecord1), 4);
    }

    // Seeding deletes the file, so this run starts from the same state as the first. The
    // comparison covers the whole trace text, not just the lines QuestStory() keeps.
    SeedStore(store);
    const RunResult again = Velkor(store, VELKOR_QUEST_RUN1_SCRIPT, 1100, "run1again");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.text, first.text) << "equal stores, equal traces";
    // An ASSERT that fails above returns before this line, and the file then stays until
    // SeedStore() removes it.
    std::remove(store.c_str());
}

}  // namespace
