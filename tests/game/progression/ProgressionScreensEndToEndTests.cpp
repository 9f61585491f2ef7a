// The Workshop's screens played by the velkor executable, headless: levelling up by jumping,
// planning and applying points, the wheel, the road and back; and the inventory screen pressed
// by fingers. Buttons are pressed by `ui.click`, checks read `DumpUI` lines and the trace.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/game/HeadlessRun.h"

namespace {

using Velkor::Testing::RunResult;

// The process id keeps test processes running side by side from opening the same file.
std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "velkor_screens_" + std::to_string(getpid()) + "_" + name;
}

// Starts from a deleted file and 97 experience, so three jumps worth 1 each reach the 100 that
// level 2 needs. Returns void because the fatal ASSERT checks require it; callers seed again
// before each run, since a run writes its progress back.
void SeedStore(const std::string& path) {
    std::remove(path.c_str());
    auto store = Engine::PreferenceStore::Open(path);
    ASSERT_TRUE(store) << store.Error();
    store->SetString("PlayerLeveling",
                     R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":97})");
    ASSERT_TRUE(store->Save().Ok());
}

// Scene, script and length are fixed here, so runs differ only by seed, store contents and tag.
// The frame count has to cover the last dump read below, at frame 1115.
RunResult Workshop(const std::string& store, int seed, const std::string& tag) {
    return Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE,
                                        "--scene levels/tests/Workshop.json --seed " + std::to_string(seed) +
                                            " --script \"" VELKOR_WORKSHOP_SCRIPT "\" --frames 1200",
                                        tag, store);
}

// The nodes of one `ui.dump` line by path (the last of a path wins; slot views share one).
std::map<std::string, nlohmann::json> Nodes(const nlohmann::json& dump) {
    // A node missing from the dump has no entry, so callers use count() to tell whether something
    // is on screen.
    std::map<std::string, nlohmann::json> nodes;
    for (const auto& canvas : dump["canvases"])
        for (const auto& node : canvas["nodes"]) nodes[node["path"]] = node;
    return nodes;
}

nlohmann::json DumpAt(const RunResult& run, int frame) {
    for (const auto& line : run.Of("ui.dump"))
        if (line["frame"] == frame) return line;
    // Records the failure without ending the test; the empty dump returned next has the canvases
    // array that Nodes loops over.
    ADD_FAILURE() << "no ui.dump at frame " << frame;
    return nlohmann::json::object({{"canvases", nlohmann::json::array()}});
}

// This order gives the vectors in UpgradeScreen their meaning: index 0 is move speed and index 2
// maximum health, the same order as the points in the trace.
const char* const kRows[] = {"Move Speed", "Jump Height", "Max Health", "Fall Resistance"};

// The upgrade screen as seen in a dump: the label, then per row plus and minus on or off and the
// colour of marker 0.
struct UpgradeScreen {
    std::string points;
    std::vector<bool> plus, minus;
    std::vector<nlohmann::json> marker0;
    bool apply = false;
};

UpgradeScreen Upgrades(const nlohmann::json& dump) {
    auto nodes = Nodes(dump);
    UpgradeScreen screen;
    // value() works on JSON objects only, so the dump must have been taken while the upgrade
    // screen was open; a missing node would be null and throw.
    screen.points = nodes["Screens/Upgrades/Points"].value("text", "");
    for (const char* row : kRows) {
        const std::string base = std::string("Screens/Upgrades/") + row;
        screen.plus.push_back(nodes[base + "/Plus"].value("interactable", false));
        screen.minus.push_back(nodes[base + "/Minus"].value("interactable", false));
        screen.marker0.push_back(nodes[base + "/Markers/Marker"]["color"]);
    }
    // Apply is judged by being in the dump at all, unlike plus and minus, which stay on screen and
    // are read by their interactable flag.
    screen.apply = nodes.count("Screens/Upgrades/Apply") > 0;
    return screen;
}

// These are floats widened to double (0.22f becomes 0.2199999988079071), written out in full so
// that exact JSON comparison holds without a tolerance.
const nlohmann::json kNone = {0.2199999988079071, 0.23000000417232513, 0.27000001072883606, 1.0};
const nlohmann::json kApplied = {0.3199999928474426, 0.7799999713897705, 0.3799999952316284, 1.0};
const nlohmann::json kPlanned = {0.9599999785423279, 0.7400000095367432, 0.2199999988079071, 1.0};

// The wheel's sectors, as authored: each buff's stats on the shipped player after the upgrades
// (speed 5.25, jump 1.5, health 110, resistance 0).
const nlohmann::json kSectorStats[] = {
    {6.824999809265137, 1.5, 110.0, 0.0}, {5.25, 2.0, 110.0, 0.0}, {5.25, 1.5, 135.0, 0.0}, {5.25, 1.5, 110.0, 0.30000001192092896}};

// What a run's spin says about itself: the logged index, the drawn one, the buff started.
void ExpectTheSpinAgrees(const RunResult& run) {
    const auto results = run.Of("roulette.result");
    ASSERT_EQ(results.size(), 1u);
    // The drawn index also selects the expected row of kSectorStats, so that table has to keep the
    // wheel's sector order.
    const int index = results[0]["index"];
    bool logged = false;
    for (const auto& line : run.Of("log"))
        logged = logged || line["text"] == "BuffRoulette::ResultIndex::" + std::to_string(index);
    EXPECT_TRUE(logged);
    const auto ends = run.Of("roulette.end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_LT(std::abs(ends[0]["angle"].get<double>() - results[0]["angle"].get<double>()), 1.0);
    const auto starts = run.Of("buff.start");
    // Other buffs may start later in the run, as the debug buff does; the first one is the
    // wheel's, and it must begin on the frame the wheel stops.
    ASSERT_GE(starts.size(), 1u);
    EXPECT_EQ(starts[0]["frame"], ends[0]["frame"]);
    EXPECT_EQ(starts[0]["stats"], kSectorStats[index]);
}

// Plays the script three times, twice with seed 11 and once with 12. The first trace is checked
// stage by stage, the second must equal it as text, and the third only has to agree with itself
// about its spin.
TEST(ProgressionScreens, TheWorkshopLevelsUpUpgradesSpinsAndTravelsTheSameWayTwice) {
    const std::string store = Temp("store.sqlite");
    SeedStore(store);
    const RunResult run = Workshop(store, 11, "a");
    ASSERT_EQ(run.code, 0) << run.err;

    // 1. The third jump levels up: the view shows it and plays the sound once.
    const auto levelUp = run.Of("leveling.update");
    int levelFrame = -1;
    // Later updates report level 2 as well, so only the first one sets the frame; -1 means it was
    // never reached.
    for (const auto& line : levelUp)
        if (line["level"] == 2 && levelFrame < 0) levelFrame = line["frame"];
    ASSERT_GT(levelFrame, 0);
    int sounds = 0;
    for (const auto& line : run.Of("xpview"))
        if (line["sound"] == true) {
            ++sounds;
            EXPECT_EQ(line["frame"], levelFrame);
            EXPECT_EQ(line["level"], "lvl: 2");
            EXPECT_EQ(line["popup"], "+1 xp");
        }
    EXPECT_EQ(sounds, 1);
    int levelUpSounds = 0;
    // Each comparison adds 0 or 1, so this counts the plays of that one clip among the others.
    for (const auto& line : run.Of("audio.play")) levelUpSounds += line["clip"] == "LevelUp";
    EXPECT_EQ(levelUpSounds, 1);

    // 2. "Upgrades": that panel alone, two points, every plus on, every minus off, no apply.
    const auto screens = run.Of("ui.screens");
    ASSERT_GE(screens.size(), 1u);
    // The braces build a one-element array, so this fails if a second panel is active beside
    // Upgrades.
    EXPECT_EQ(screens[0]["active"], nlohmann::json{"Upgrades"});
    // DumpAt wants the exact frame, so 225 and the other frame numbers below must match those at
    // which the script dumps the screen.
    const UpgradeScreen opened = Upgrades(DumpAt(run, 225));
    EXPECT_EQ(opened.points, "points: 2");
    EXPECT_EQ(opened.plus, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(opened.minus, (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(opened.apply);

    // 3. Plus on move speed and on maximum health: nothing left, those two planned.
    const UpgradeScreen planned = Upgrades(DumpAt(run, 240));
    EXPECT_EQ(planned.points, "points: 0");
    // With no points left plus goes off in all four rows, while minus comes on just where a
    // planned point can be taken back.
    EXPECT_EQ(planned.plus, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(planned.minus, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(planned.marker0, (std::vector<nlohmann::json>{kPlanned, kNone, kPlanned, kNone}));
    EXPECT_TRUE(planned.apply);

    // 4. "Apply": a rewarded request, its reward the next frame, then the record takes the points.
    const auto rewarded = run.Of("ads.request");
    ASSERT_GE(rewarded.size(), 1u);
    EXPECT_EQ(rewarded[0]["type"], "rewarded");
    const int applyFrame = rewarded[0]["frame"].get<int>() + 1;
    std::vector<std::string> applied;
    // Keeps the trace's order and drops log lines, so the comparison below fixes both which events
    // this frame holds and their sequence; an extra event fails it.
    for (const auto& line : run.trace)
        if (line["frame"] == applyFrame && line["kind"] != "log") applied.push_back(line["kind"]);
    EXPECT_EQ(applied, (std::vector<std::string>{"reward", "player.health", "leveling.stats", "leveling.update"}));
    EXPECT_EQ(run.Of("leveling.stats").back()["points"], (nlohmann::json{1, 0, 1, 0}));
    for (const auto& line : run.Of("player.health"))
        if (line["frame"] == applyFrame) {
            // The sector table above takes this 110 as its base health, so the two have to change
            // together.
            EXPECT_EQ(line["value"], 110.0);
        }
    const UpgradeScreen done = Upgrades(DumpAt(run, 260));
    EXPECT_EQ(done.marker0, (std::vector<nlohmann::json>{kApplied, kNone, kApplied, kNone}));
    EXPECT_FALSE(done.apply);

    // 5. "Wheel", "Roll": the spin, its end within a degree, the sector's buff; no roll button.
    ExpectTheSpinAgrees(run);
    EXPECT_EQ(Nodes(DumpAt(run, 500)).count("Screens/Wheel/Roll"), 0u);

    // 6. The buff runs its six seconds; then the debug buff and "Travel".
    const auto ends = run.Of("buff.end");
    ASSERT_GE(ends.size(), 2u);
    EXPECT_EQ(ends[0]["reason"], "expired");
    // The tolerance of 0.02 seconds leaves room for one frame of 1/60, about 0.017.
    EXPECT_NEAR((ends[0]["time"].get<double>() - run.Of("buff.start")[0]["time"].get<double>()), 6.0, 0.02);
    EXPECT_EQ(ends[1]["reason"], "all") << "the change to the road clears the debug buff";

    // 7. The road's "Travel" asks for one interstitial; back in the workshop nothing is planned.
    int interstitials = 0;
    // The reward for Apply was requested through the same trace kind, so the type has to be
    // compared.
    for (const auto& line : run.Of("ads.request")) interstitials += line["type"] == "interstitial";
    EXPECT_EQ(interstitials, 1);
    const auto changes = run.Of("scene.change");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1]["path"], "levels/tests/Workshop.json");
    const UpgradeScreen back = Upgrades(DumpAt(run, 1105));
    EXPECT_EQ(back.points, "points: 0");
    EXPECT_EQ(back.marker0, (std::vector<nlohmann::json>{kApplied, kNone, kApplied, kNone}));
    // Applied points cannot be taken back: minus answers to planned points, and the new scene
    // starts with none.
    EXPECT_EQ(back.minus, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(Nodes(DumpAt(run, 1115)).count("Screens/Wheel/Roll"), 1u) << "a new scene, a new spin";

    // 8. What the store holds after quit.
    {
        // The inner block ends this handle's life before SeedStore deletes the file below.
        auto saved = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(saved) << saved.Error();
        // Compared as text, so the order of the keys matters too. The total is the seeded 97 plus
        // three jumps.
        EXPECT_EQ(saved->GetString("PlayerLeveling"),
                  R"({"_moveSpeedPoints":1,"_jumpHeightPoints":0,"_maxHealthPoints":1,"_resistFallDmgPoints":0,"_xp":100})");
    }

    // The first run left 100 experience and two spent points in the store; without a fresh seed
    // the second would start at level 2 and its trace would differ.
    SeedStore(store);
    const RunResult again = Workshop(store, 11, "b");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.text, run.text) << "the same script, seed and store give the same trace";

    SeedStore(store);
    const RunResult other = Workshop(store, 12, "c");
    ASSERT_EQ(other.code, 0) << other.err;
    // Another seed may land on another sector, so only the agreement between index, angle and buff
    // is checked, not a fixed result.
    ExpectTheSpinAgrees(other);
    std::remove(store.c_str());
}

TEST(ProgressionScreens, TheInventoryScreenSelectsDescribesAndUsesByFinger) {
    const std::string store = Temp("inventory.sqlite");
    // With no store from an earlier run, the counts checked below come from this run alone.
    std::remove(store.c_str());
    const RunResult run = Velkor::Testing::RunHeadless(
        VELKOR_EXECUTABLE,
        "--scene levels/tests/Workshop.json --seed 11 --command AddMoney --script \"" VELKOR_INVENTORY_SCRIPT
        "\" --frames 150",
        "inventory", store);
    ASSERT_EQ(run.code, 0) << run.err;

    // The raw dump is kept beside the map because the slot views share one path, and the map holds
    // only the last of them.
    const nlohmann::json dump = DumpAt(run, 25);
    auto opened = Nodes(dump);
    EXPECT_EQ(opened["Screens/Bar/Coins/Label"]["text"], "Count: 10");
    EXPECT_EQ(opened["Screens/Inventory/Grid/SlotView/Count"]["text"], "") << "the last view: an empty slot";
    int views = 0;
    for (const auto& canvas : dump["canvases"])
        for (const auto& node : canvas["nodes"]) {
            if (node["path"] != "Screens/Inventory/Grid/SlotView/Count") continue;
            // The increment runs for each matching node, so the text is checked on the first view
            // only while the total still counts them all.
            if (views++ == 0) {
                EXPECT_EQ(node["text"], "2/5") << "the first view holds the two tonics";
            }
        }
    EXPECT_EQ(views, 20);

    // One inventory.select line of the trace. The slot stays JSON because it is null when nothing
    // is selected.
    struct Selected {
        int frame;
        nlohmann::json slot;
        bool description, use;
    };
    std::vector<Selected> selections;
    for (const auto& line : run.Of("inventory.select"))
        selections.push_back({line["frame"], line["slot"], line["description"], line["use"]});
    // Exact and fatal, because the checks below address the entries by position.
    ASSERT_EQ(selections.size(), 6u);
    EXPECT_TRUE(selections[0].slot.is_null()) << "opening clears the selection";
    EXPECT_EQ(selections[1].slot, 1) << "the tap on the second view";
    EXPECT_FALSE(selections[1].description || selections[1].use);
    // 60 frames of 1/60 second after frame 40 give 100. Holding selects the slot with its
    // description; letting go selects the same slot again, which closes the description but keeps
    // Use available.
    EXPECT_EQ(selections[2].frame, 100) << "a second after the press at frame 40";
    EXPECT_EQ(selections[2].slot, 0);
    EXPECT_TRUE(selections[2].description && selections[2].use);
    EXPECT_EQ(selections[3].slot, 0) << "the release's click";
    EXPECT_FALSE(selections[3].description);
    EXPECT_TRUE(selections[3].use);
    EXPECT_FALSE(selections[5].use) << "the last tonic used";

    auto held = Nodes(DumpAt(run, 105));
    EXPECT_EQ(held["Screens/Inventory/Context/Title"]["text"], "Tonic");
    // Frame 115 falls after the release, so the description panel has left the dump; by frame 140
    // the last tonic is gone and the Use button with it.
    EXPECT_EQ(Nodes(DumpAt(run, 115)).count("Screens/Inventory/Context"), 0u);
    EXPECT_EQ(Nodes(DumpAt(run, 140)).count("Screens/Inventory/Use"), 0u);

    const auto uses = run.Of("item.use");
    // The two tonics go one at a time, leaving 1 and then 0, and each use must start its buff on
    // the same frame.
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0]["count"], 1);
    EXPECT_EQ(uses[1]["count"], 0);
    const auto buffs = run.Of("buff.start");
    ASSERT_EQ(buffs.size(), 2u);
    EXPECT_EQ(buffs[0]["frame"], uses[0]["frame"]);
    EXPECT_EQ(buffs[1]["frame"], uses[1]["frame"]);

    auto saved = Engine::PreferenceStore::Open(store);
    ASSERT_TRUE(saved) << saved.Error();
    const nlohmann::json inventory = nlohmann::json::parse(saved->GetString("PlayerInventory"));
    int coins = 0, tonics = 0;
    for (const auto& slot : inventory["Slots"]) {
        // Empty slots are saved with a null item, which has no ConcreteData to read.
        if (slot["Item"].is_null()) continue;
        const std::string data = slot["Item"]["ConcreteData"];
        // Items are recognised by their content path and summed over all slots, so the result
        // doesn't depend on which slot holds them.
        coins += data == "items/Coin.json" ? slot["Count"].get<int>() : 0;
        tonics += data == "items/Tonic.json" ? slot["Count"].get<int>() : 0;
    }
    EXPECT_EQ(coins, 10);
    // Using the tonics has to reach the store as well as the screen: a saved stack would show up
    // here as a count above zero.
    EXPECT_EQ(tonics, 0);
    std::remove(store.c_str());
}

}  // namespace
