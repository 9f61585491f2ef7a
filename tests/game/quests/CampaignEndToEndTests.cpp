// The yard and the Outskirts played by the executable on copies of the shipped levels in which
// every place a player must walk to stands where he starts: the script only talks, answers, uses
// items and clears zombies, and the levels' quests, dialogs and signals do the rest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/PreferenceStore.h"
#include "tests/game/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Strings = std::vector<std::string>;

json Read(const fs::path& path) { return json::parse(std::ifstream(path)); }
void Write(const fs::path& path, const json& value) { std::ofstream(path) << value.dump(1); }

json& Named(json& objects, const std::string& name) {
    for (json& object : objects)
        if (object.value("name", "") == name) return object;
    throw std::runtime_error("no object \"" + name + "\"");
}

void MoveTo(json& object, json position) {
    object["transform"]["position"] = std::move(position);
    object["transform"]["rotation"] = {0, 180, 0};
}

struct WalkedContent {
    fs::path root = fs::path(::testing::TempDir()) / ("velkor_campaign_" + std::to_string(getpid()));
    /// `streetAtTheStart`: the street's zombies rise a few steps ahead of the player instead.
    explicit WalkedContent(bool streetAtTheStart = false) {
        fs::remove_all(root);
        fs::copy(VELKOR_CONTENT_DIR, root, fs::copy_options::recursive);

        json yard = Read(root / "levels/TrainingYard.json");
        json& quests = Named(yard["objects"], "Yard Quests")["children"];
        MoveTo(Named(quests, "Instructor"), {0, 0, 2.2});
        MoveTo(Named(quests, "Table"), {0, 0, 0});
        Named(quests, "Table")["components"][0]["Center"] = {0, 1, 0};
        MoveTo(Named(quests, "Course"), {0, 0, 0});
        MoveTo(Named(quests, "Radio"), {0, 0, 1.9});  // in front of the sergeant, unusable until its turn
        MoveTo(Named(yard["objects"], "Yard Exit"), {0, 0, 0});
        Write(root / "levels/TrainingYard.json", yard);

        json outskirts = Read(root / "templates/quests/Outskirts.json");
        json& goals = outskirts["root"]["children"];
        MoveTo(Named(goals, "Survivor"), {0, 0, 2.2});
        MoveTo(Named(goals, "Shed"), {0, 0, 0});
        MoveTo(Named(goals, "Depot Road"), {0, 0, 0});
        if (streetAtTheStart) {
            json& points = Named(goals, "Street")["children"][0]["children"];
            for (std::size_t i = 0; i < points.size(); ++i) MoveTo(points[i], {-3.0 + 2.0 * double(i), 0, 6});
        }
        Write(root / "templates/quests/Outskirts.json", outskirts);
    }
    ~WalkedContent() { fs::remove_all(root); }
};

Strings Values(const Velkor::Testing::RunResult& run, const std::string& kind, const std::string& field) {
    Strings values;
    for (const auto& line : run.Of(kind)) values.push_back(line[field].dump());
    return values;
}

TEST(Campaign, TheYardOpensTheOutskirtsWhoseQuestsCompleteTheFirstRecord) {
    const WalkedContent content;
    const std::string store = ::testing::TempDir() + "velkor_campaign_" + std::to_string(getpid()) + ".sqlite";
    fs::remove(store);
    const auto run = Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                                  "--content \"" + content.root.string() + "\" --script \"" +
                                                      VELKOR_CAMPAIGN_SCRIPT + "\" --frames 1000",
                                                  "walked", store);
    ASSERT_EQ(run.code, 0) << run.err;

    // In order, up to the Outskirts' last quest (the level after it may begin its own).
    const Strings ended = Values(run, "quest.end", "quest");
    const Strings expected{"\"Instructor\"", "\"Table\"", "\"Pen\"", "\"Course\"", "\"Radio\"", "\"Ready\"",
                           "\"Survivor\"", "\"Gate Lock\"", "\"Shed\"", "\"Street\"", "\"Depot Road\""};
    ASSERT_GE(ended.size(), expected.size());
    EXPECT_EQ(Strings(ended.begin(), ended.begin() + static_cast<long>(expected.size())), expected);
    // The sergeant's last answer takes the record up; the Outskirts' last quest completes it.
    Strings record;
    for (const auto& line : run.Of("quest.state"))
        if (line["key"] == "Campaign:QuestData:State:0") record.push_back(line["to"].dump());
    EXPECT_EQ(record, (Strings{"4", "8"}));
    Strings scenes;
    for (const auto& line : run.Of("scene.load")) scenes.push_back(line["path"]);
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(Strings(scenes.begin(), scenes.begin() + 3),
              (Strings{"levels/boot.json", "levels/TrainingYard.json", "levels/Outskirts.json"}));

    // Mara's answers wait for her own record at the step after meeting her.
    json offered;
    bool withMara = false;
    for (const auto& line : run.trace) {
        if (line["kind"] == "dialog.open") withMara = line["dialog"] == "dialogs/Survivor.json";
        if (withMara && line["kind"] == "dialog.answers" && offered.is_null()) offered = line["titles"];
    }
    EXPECT_EQ(offered, (json{"What happened here?", "Give me the key."}));
    // Her last answer leaves the player on the upgrade screen, with the yard's level-up to spend.
    bool upgrades = false;
    for (const auto& line : run.Of("ui.screens")) upgrades = upgrades || (line["op"] == "EnableUI" && line["panel"] == "Upgrades");
    EXPECT_TRUE(upgrades);
    // Her key opens the gate and ends its quest; her bandage refills the raised health.
    Strings gate;
    for (const auto& line : run.Of("signal"))
        if (line["key"] == "Outskirts:0:GateUnlocked") gate.push_back(line["receivers"].dump());
    EXPECT_EQ(gate, Strings{"2"});
    ASSERT_EQ(run.Of("buff.start").size(), 1u);
    EXPECT_EQ(run.Of("buff.start")[0]["stats"][2], run.Of("player.health").back()["value"]);
    // The yard's grant is the first level-up, shown before the scene changes.
    bool levelledUp = false;
    for (const auto& line : run.Of("xpview")) levelledUp = levelledUp || (line["level"] == "lvl: 2" && line["shown"] == true);
    EXPECT_TRUE(levelledUp);

    auto saved = Engine::PreferenceStore::Open(store);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(saved->GetInt("Campaign:QuestData:State:0"), 8);
    fs::remove(store);
}

TEST(Campaign, TheStreetsZombiesKillThePlayerAndTheRespawnScreenBringsHimBackAtTheLastCheckPoint) {
    const WalkedContent content(true);
    const std::string store = ::testing::TempDir() + "velkor_campaign_death_" + std::to_string(getpid()) + ".sqlite";
    fs::remove(store);
    {
        auto seeded = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(seeded) << seeded.Error();
        seeded->SetInt("Campaign:QuestData:State:0", 4);  // the yard was played: "Continue" opens the Outskirts
        ASSERT_TRUE(seeded->Save().Ok());
    }
    const auto run = Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                                  "--title --content \"" + content.root.string() + "\" --script \"" +
                                                      VELKOR_CAMPAIGN_DEATH_SCRIPT + "\" --frames 2500",
                                                  "death", store);
    ASSERT_EQ(run.code, 0) << run.err;

    // The zombies are woken by their quest, not told where the player is: they notice him, come
    // and strike until he dies.
    ASSERT_EQ(run.Of("player.death").size(), 1u);
    EXPECT_GE(run.Of("player.damage").size(), 10u);
    const auto respawn = run.Of("player.respawn");
    ASSERT_EQ(respawn.size(), 1u);
    EXPECT_EQ(respawn[0]["position"], run.Of("checkpoint").back()["position"]);
    ASSERT_EQ(run.Of("reward").size(), 1u);
    EXPECT_EQ(run.Of("reward")[0]["frame"], respawn[0]["frame"]);
    ASSERT_EQ(run.Of("player.revive").size(), 1u);
    EXPECT_GT(run.Of("player.revive")[0]["health"], 0);
    fs::remove(store);
}

// The shipped levels, unmoved, played by the test player along their routes: from a fresh store
// the yard's quests and answers take the first record up, and the Outskirts' complete it.
TEST(Campaign, TheTestPlayerFollowsTheYardsAndTheOutskirtsRoutesToTheEndOfTheFirstRecord) {
    const std::string store = ::testing::TempDir() + "velkor_campaign_autoplay_" + std::to_string(getpid()) + ".sqlite";
    fs::remove(store);
    const auto run = Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE, "--autoplay --seconds 150", "autoplay", store);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.Of("route.failed").empty()) << run.err;
    // Each level's last waypoint changes the scene, so a route's end is the next level's start.
    Strings reached;
    for (const auto& line : run.trace)
        if (line["kind"] == "route.start" || line["kind"] == "route.none") reached.push_back(line["level"]);
    ASSERT_GE(reached.size(), 3u);
    EXPECT_EQ(Strings(reached.begin(), reached.begin() + 3),
              (Strings{"levels/TrainingYard.json", "levels/Outskirts.json", "levels/Depot.json"}));
    Strings answers;
    for (const auto& line : run.Of("dialog.answer")) answers.push_back(line["title"]);
    EXPECT_EQ(Strings(answers.begin(), answers.begin() + std::min<long>(5, static_cast<long>(answers.size()))),
              (Strings{"Yes, sergeant.", "I'm ready to go.", "Moving out.", "Give me the key.", "I'll get ready."}));
    auto saved = Engine::PreferenceStore::Open(store);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(saved->GetInt("Campaign:QuestData:State:0"), 8);
    fs::remove(store);
}

}  // namespace
