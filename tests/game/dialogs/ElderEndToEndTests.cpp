// The elder's dialog played by the executable over one fresh store, as a player plays it (no
// jumps): run 1 walks onto his porch, taps through his words and takes the village quest, then
// plays the village; run 2 takes the road back, which loads the camp for the report, and the
// report answer pays and ends the chain.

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

// The store keys of the two quest records' states. The same texts appear as keys in the trace
// lines, so the story and the stored values can be matched.
constexpr const char* kRecord0 = "QuestTest:QuestData:State:0";
constexpr const char* kRecord1 = "QuestTest:QuestData:State:1";

// Runs the executable on the test camp with the given store. The script is wrapped in double
// quotes on the command line, so it must not contain any itself. The function shares its name with
// the namespace, but a name before :: is looked up without regard to functions, so Velkor::Testing
// still resolves.
RunResult Velkor(const std::string& store, const char* script, int frames, const std::string& tag) {
    return Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                        std::string("--scene levels/tests/Camp.json --script \"") + script +
                                            "\" --frames " + std::to_string(frames),
                                        tag, store);
}

// ["Village", "Well"] becomes "Village/Well". An empty list gives an empty text, which is why a
// variant without answers reads "answers " in the story, with its trailing space.
std::string Joined(const nlohmann::json& texts) {
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : "/") + text.get<std::string>();
    return joined;
}

// What the dialog and the quests did, one line each, in trace order.
Strings Story(const RunResult& run) {
    Strings story;
    // Kinds not named below are skipped. The kind is tested before the event and status are read,
    // since indexing a constant JSON object with a key it lacks is not allowed.
    for (const auto& line : run.trace) {
        const std::string kind = line["kind"];
        if (kind == "dialog.open")
            story.push_back("open " + line["dialog"].get<std::string>());
        else if (kind == "dialog.message")
            story.push_back("message " + line["text"].get<std::string>());
        else if (kind == "dialog.answers")
            story.push_back("answers " + Joined(line["titles"]));
        else if (kind == "dialog.answer")
            story.push_back("answer " + line["title"].get<std::string>());
        else if (kind == "quest.current")
            story.push_back("current " + line["key"].get<std::string>());
        else if (kind == "quest.state")
            story.push_back("state " + line["key"].get<std::string>() + " " + std::to_string(line["from"].get<int>()) +
                            ">" + std::to_string(line["to"].get<int>()));
        else if (kind == "analytics" && line["event"] == "progression" && line["status"] == "Complete")
            story.push_back("Complete " + Joined(line["names"]));
    }
    return story;
}

TEST(ElderDialog, TheElderSendsThePlayerToTheVillageAndPaysForTheReportOnTheWayBack) {
    const std::string store = ::testing::TempDir() + "velkor_elder_" + std::to_string(getpid()) + ".sqlite";
    // A failed ASSERT returns before the removal at the end, so a file left by an earlier process
    // with the same number could otherwise supply old progress.
    std::remove(store.c_str());

    const RunResult first = Velkor(store, VELKOR_ELDER_RUN1_SCRIPT, 1050, "run1");
    ASSERT_EQ(first.code, 0) << first.err;
    // Compared whole and in order. The trace writes a variant's answers before the message that
    // brings them, so "answers" precedes "Will you look?". The later "1>8" and "1>4" are the
    // stored states before and after a change.
    EXPECT_EQ(Story(first),
              (Strings{"open dialogs/tests/Elder.json", "message The barn creaks at night.",
                       "answers Any news?/I'll go/Not now", "message Will you look?", "answer I'll go",
                       "current QuestTest:QuestData:State:0", "answers ", "message Take the north road.",
                       "Complete Village/Well", "Complete Village/Barn", "state QuestTest:QuestData:State:0 1>8",
                       "state QuestTest:QuestData:State:1 1>4", "Complete Village"}))
        << "record 1 is Closed and the camp has no manager: no report answer";
    {
        // The inner scope closes this handle before the second run opens the same file.
        auto after = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(after) << after.Error();
        EXPECT_EQ(after->GetInt(kRecord0), 8);
        EXPECT_EQ(after->GetInt(kRecord1), 4);
        EXPECT_NE(after->GetString("PlayerLeveling").find("\"_xp\":50"), std::string::npos) << after->GetString("PlayerLeveling");
    }

    // Uses the store the first run left, so record 1 starts at 4 and the report answer now appears
    // between the other inline ones.
    const RunResult second = Velkor(store, VELKOR_ELDER_RUN2_SCRIPT, 460, "run2");
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(Story(second), (Strings{"current QuestTest:QuestData:State:1", "open dialogs/tests/Elder.json",
                                      "message The barn creaks at night.",
                                      "answers Any news?/I'll go/The barn is clear/Not now", "message Will you look?",
                                      "answer The barn is clear", "Complete Camp/Report",
                                      "state QuestTest:QuestData:State:1 4>8", "Complete Camp", "answers Goodbye",
                                      "message Good. Take this."}));
    {
        auto after = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(after) << after.Error();
        EXPECT_EQ(after->GetInt(kRecord0), 8);
        EXPECT_EQ(after->GetInt(kRecord1), 8);
        // 20 more than the 50 after the first run: what the report added.
        EXPECT_NE(after->GetString("PlayerLeveling").find("\"_xp\":70"), std::string::npos) << after->GetString("PlayerLeveling");
        const auto inventory = nlohmann::json::parse(after->GetString("PlayerInventory"));
        bool paid = false;
        // The coins may sit in any slot. The item is checked to be an object before its fields are
        // read, because a slot need not hold one.
        for (const auto& slot : inventory["Slots"])
            paid = paid || (slot["ItemGroup"] == 2 && slot["Item"].is_object() &&
                            slot["Item"]["ConcreteData"] == "items/Coin.json" && slot["Count"] == 10);
        EXPECT_TRUE(paid) << inventory.dump();
    }
    std::remove(store.c_str());
}

}  // namespace
