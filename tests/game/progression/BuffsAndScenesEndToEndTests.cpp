// Buffs and scene changes played by the velkor executable, headless, from a store with some
// experience: three jumps level the player up, the debug buff runs its six seconds, a change to
// the road clears a buff behind the loading screen, and a second change holds its scene for an
// interstitial while a third, asked for in the same frame, is dropped. Read back from the trace.

#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/game/HeadlessRun.h"
#include "tests/game/progression/BuffTiming.h"

namespace {

using Velkor::Testing::RunResult;

std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "velkor_buffs_" + std::to_string(getpid()) + "_" + name;
}

constexpr const char* kSeeded =
    R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":97})";

void SeedStore(const std::string& path) {
    std::remove(path.c_str());
    auto store = Engine::PreferenceStore::Open(path);
    ASSERT_TRUE(store) << store.Error();
    store->SetString("PlayerLeveling", kSeeded);
    ASSERT_TRUE(store->Save().Ok());
}

RunResult Velkor(const std::string& store, const std::string& tag) {
    return Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                        "--scene levels/tests/Workshop.json --seed 7 --script \"" VELKOR_BUFFS_SCRIPT
                                        "\" --frames 760",
                                        tag, store);
}

// One line of what a change does, for comparing whole sequences: "frame kind detail".
std::string Describe(const nlohmann::json& line) {
    const std::string kind = line["kind"];
    std::string detail;
    if (kind == "scene.change")
        detail = line["path"].get<std::string>() +
                 (line["accepted"].get<bool>() ? "" : " refused: " + line["reason"].get<std::string>());
    else if (kind == "loading.view")
        detail = line["op"].get<std::string>() + " " + line["label"].get<std::string>();
    else if (kind == "buff.start" || kind == "scene.release")
        detail = "";
    else if (kind == "buff.end")
        detail = line["reason"];
    else if (kind == "scene.hold")
        detail = "first " + std::to_string(line["first"].get<int>());
    else if (kind == "scene.change.end")
        detail = line["outcome"];
    else if (kind == "scene.load" || kind == "scene.activate")
        detail = line["name"];
    else if (kind == "ads.request")
        detail = line["type"];
    else
        return {};
    return std::to_string(line["frame"].get<int>()) + " " + kind + (detail.empty() ? "" : " " + detail);
}

std::vector<std::string> Sequence(const RunResult& run, int fromFrame, int toFrame) {
    std::vector<std::string> sequence;
    for (const auto& line : run.trace) {
        const int frame = line["frame"];
        if (frame < fromFrame || frame > toFrame) continue;
        if (std::string text = Describe(line); !text.empty()) sequence.push_back(text);
    }
    return sequence;
}

TEST(BuffsAndScenes, TheScriptedRunLevelsUpBuffsAndChangesScenesTheSameWayTwice) {
    const std::string store = Temp("store.sqlite");
    SeedStore(store);
    const RunResult run = Velkor(store, "a");
    ASSERT_EQ(run.code, 0) << run.err;

    // 1. Three jumps, the third reaching level 2.
    const auto jumps = run.Of("movement.xp");
    ASSERT_EQ(jumps.size(), 3u);
    nlohmann::json levelUp;
    for (const auto& line : run.Of("leveling.update"))
        if (line["frame"] == jumps[2]["frame"]) levelUp = line;
    ASSERT_FALSE(levelUp.is_null()) << "the leveling record is updated at the third jump";
    EXPECT_EQ(levelUp["level"], 2);
    EXPECT_EQ(levelUp["xp"], 100);
    EXPECT_EQ(levelUp["current"], 0);
    EXPECT_EQ(levelUp["required"], 110);
    EXPECT_EQ(levelUp["free"], 2);

    // 2. The debug buff: faster, higher, 20 more health, for six seconds of game time.
    const auto starts = run.Of("buff.start");
    ASSERT_EQ(starts.size(), 2u);
    const int added = starts[0]["frame"];
    EXPECT_EQ(starts[0]["timer"], 6.0);
    EXPECT_EQ(starts[0]["stats"], (nlohmann::json{7.5, 2, 120, 0.1f}));
    const auto ends = run.Of("buff.end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0]["reason"], "expired");
    // The holder ticks in the frame the buff was added, after the command ran.
    EXPECT_EQ(ends[0]["frame"], added + BuffTiming::FramesUntilZero(6.0f, 1.0f / 60.0f) - 1);
    EXPECT_EQ(ends[0]["stats"], (nlohmann::json{5, 1.5, 100, 0}));
    std::vector<std::pair<int, double>> health;
    for (const auto& line : run.Of("player.health")) health.emplace_back(line["frame"], line["value"]);
    ASSERT_GE(health.size(), 2u);
    EXPECT_EQ(health[0], std::make_pair(added, 120.0));
    EXPECT_EQ(health[1], std::make_pair(ends[0]["frame"].get<int>(), 100.0));

    // 3. A buff, then the road: the first change of the run requests no ad.
    EXPECT_EQ(Sequence(run, 620, 621), (std::vector<std::string>{
                                           "620 buff.start",
                                           "620 scene.change levels/tests/Road.json",
                                           "620 loading.view enable 0.0%",
                                           "620 buff.end all",
                                           "620 loading.view progress 0.0%",
                                           "621 loading.view progress 90.0%",
                                           "621 scene.change.end ready",
                                           "621 scene.load Road",
                                           "621 loading.view disable 100.0%",
                                           "621 scene.activate Road",
                                       }));

    // 4. Back to the workshop behind an interstitial; the road again, in the same frame, is dropped.
    EXPECT_EQ(Sequence(run, 700, 701), (std::vector<std::string>{
                                           "700 scene.change levels/tests/Workshop.json",
                                           "700 loading.view enable 0.0%",
                                           "700 scene.hold first 1",
                                           "700 ads.request interstitial",
                                           "700 scene.release",
                                           "700 loading.view progress 0.0%",
                                           "700 scene.change levels/tests/Road.json refused: a change is under way",
                                           "701 loading.view progress 90.0%",
                                           "701 scene.change.end ready",
                                           "701 scene.load Workshop",
                                           "701 loading.view disable 100.0%",
                                           "701 scene.activate Workshop",
                                       }));
    EXPECT_EQ(run.Of("ads.request").size(), 1u);

    // 5. The experience reached the store at quit.
    {
        auto saved = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(saved) << saved.Error();
        EXPECT_EQ(saved->GetString("PlayerLeveling"),
                  R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":100})");
    }

    SeedStore(store);
    const RunResult again = Velkor(store, "b");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.text, run.text) << "the same script, seed and store give the same trace";
    std::remove(store.c_str());
}

}  // namespace
