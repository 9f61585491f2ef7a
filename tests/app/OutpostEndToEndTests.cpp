/*
 * Runs the game executable as a child process on scripted input and checks what it leaves behind:
 * the JSON trace, the analytics queue, the preference store and stderr. Play clears the store and
 * queue, starts a run through Velkor and returns the trace text, which the tests parse with Lines,
 * filter with OfKind and match with InOrder. Store and queue keep the same paths from run to run,
 * so a test has to inspect them before it calls Play again. The last test runs the validate
 * command instead, on a deliberately damaged copy of the content.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "EndToEndRun.h"

namespace {

using EndToEnd::Lines;
using EndToEnd::OfKind;
using EndToEnd::Slurp;

std::string Temp(const std::string& name) { return EndToEnd::Temp("velkor_outpost_", name); }

// `code` is the exit code, or -1 when the process did not exit normally; `err` is all of stderr.
struct Result {
    int code;
    std::string err;
};
// The arguments reach the shell as they are, so callers must quote paths themselves.
Result Velkor(const std::string& arguments) {
    const std::string out = Temp("stdout.txt"), err = Temp("stderr.txt");
    const std::string command = "\"" VELKOR_EXECUTABLE "\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
    // std::system returns a wait status, not an exit code, and WEXITSTATUS is meaningful only once
    // WIFEXITED holds.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err)};
}

// A fresh store and queue, then the Outpost for `seconds` with the flare added and `script` played.
std::string Play(const std::string& script, const std::string& trace, int seconds = 14) {
    // An inventory saved by an earlier run would otherwise be present at the start and could make
    // two equal runs differ. Removing a file that does not exist is no error.
    std::filesystem::remove(Temp("store.sqlite"));
    std::filesystem::remove(Temp("queue.jsonl"));
    const Result run = Velkor("run --scene levels/tests/Outpost.json --store \"" + Temp("store.sqlite") +
                              "\" --analytics \"" + Temp("queue.jsonl") + "\" --command AddItem --script \"" VELKOR_SCRIPTS "/" +
                              script + "\" --seconds " + std::to_string(seconds) + " --trace \"" + trace + "\"");
    // ASSERT_EQ needs a void function, so a failed run is recorded here and the trace is still
    // returned.
    EXPECT_EQ(run.code, 0) << run.err;
    return Slurp(trace);
}

// True when `lines` has, in this order, a line matching each of `wanted` (kind and fields).
::testing::AssertionResult InOrder(const std::vector<nlohmann::json>& lines, const std::vector<nlohmann::json>& wanted) {
    // Index of the first wanted entry not yet matched. Unrelated lines are skipped, and one line
    // satisfies at most one entry: for trace A, C, B, wanted A, B succeeds, while wanted B, C
    // fails naming C, because C came before B.
    std::size_t next = 0;
    for (const nlohmann::json& line : lines) {
        // Also keeps `wanted[next]` below from reading past the end.
        if (next == wanted.size()) break;
        bool match = true;
        // Only the wanted fields are compared, so a line may carry more. `contains` must come
        // first, as `[]` on a const object requires the key to exist.
        for (auto it = wanted[next].begin(); it != wanted[next].end(); ++it)
            match = match && line.contains(it.key()) && line[it.key()] == it.value();
        if (match) ++next;
    }
    if (next == wanted.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line " << wanted[next].dump() << " after the ones before it";
}

// `names` is a one-element array, and InOrder compares it whole: an event with a second name would
// not match.
nlohmann::json Design(const char* name) { return {{"kind", "analytics"}, {"event", "design"}, {"names", {name}}}; }

// The queue of the last run holds exactly the trace's analytics lines, stamped alike.
void ExpectQueueHoldsTheTracedAnalytics(const std::vector<nlohmann::json>& lines) {
    std::vector<nlohmann::json> expected;
    for (nlohmann::json line : OfKind(lines, "analytics")) {
        nlohmann::json queued{{"frame", line["frame"]}, {"time", line["time"]}, {"analytics", line["event"]}};
        // Optional fields are copied only when present; `[]` on this mutable copy would insert a
        // null, and the expected entry would then differ from a queue line without the field.
        if (line.contains("status")) queued["status"] = line["status"];
        if (line.contains("names")) queued["names"] = line["names"];
        expected.push_back(queued);
    }
    // Comparing whole vectors also catches missing, extra and reordered entries.
    EXPECT_EQ(Lines(Slurp(Temp("queue.jsonl"))), expected);
}

TEST(Outpost, AFlareOpensTheGateTheCheckPointIsTakenAndTheShaftKills) {
    const std::string trace = Play("Outpost.script.json", Temp("a.jsonl"));
    const std::vector<nlohmann::json> lines = Lines(trace);
    EXPECT_TRUE(InOrder(lines, {
                                   {{"kind", "checkpoint"}, {"name", "Start"}},
                                   {{"kind", "script"}, {"do", "command"}, {"name", "UseItem"}},
                                   {{"kind", "log"}, {"text", "A flare goes up."}},
                                   {{"kind", "signal"}, {"key", "Outpost:2:FlareLit"}, {"receivers", 1}},
                                   Design("Outpost:GateOpened"),
                                   {{"kind", "item.use"}, {"item", "items/Flare.json"}, {"count", 0}},
                                   {{"kind", "checkpoint"}, {"name", "Gate"}},
                                   Design("Outpost:EnteredPit"),
                                   {{"kind", "player.death"}},
                                   Design("Outpost:PlayerDied"),
                               }));
    // InOrder passes over repeated lines, so a second pit event has to be caught by counting.
    int pit = 0;
    for (const nlohmann::json& line : OfKind(lines, "analytics")) pit += line.value("names", nlohmann::json()) == nlohmann::json{"Outpost:EnteredPit"};
    EXPECT_EQ(pit, 1) << "the pit trigger sends once";
    const auto damage = OfKind(lines, "player.damage");
    // Stops the test here, since `back()` on an empty vector is undefined.
    ASSERT_FALSE(damage.empty());
    EXPECT_GE(damage.back()["damage"].get<double>(), 100.0);

    ExpectQueueHoldsTheTracedAnalytics(lines);

    // Must precede the second Play, which deletes this file.
    auto store = Engine::PreferenceStore::Open(Temp("store.sqlite"));
    ASSERT_TRUE(store) << store.Error();
    const std::string inventory = store.Value().GetString("PlayerInventory");
    // Shows that an inventory was really saved; an empty string would pass the next check too.
    EXPECT_NE(inventory.find("\"Slots\""), std::string::npos) << inventory;
    EXPECT_EQ(inventory.find("items/Flare.json"), std::string::npos) << "the flare was used up: " << inventory;

    EXPECT_EQ(Play("Outpost.script.json", Temp("b.jsonl")), trace) << "the same run twice";
}

// E at the closed gate pulls the lever; the player dies in the shaft, waits a second and taps the
// respawn button at the screen's centre, which a tap before the death did not reach.
TEST(Outpost, TheLeverLightsTheLampAndTheRespawnButtonBringsTheDeadPlayerBackAtTheLastCheckPoint) {
    const std::string trace = Play("Outpost.respawn.script.json", Temp("a.jsonl"), 18);
    const std::vector<nlohmann::json> lines = Lines(trace);
    EXPECT_TRUE(InOrder(lines, {
                                   {{"kind", "interact"}, {"object", "Lever"}, {"type", "Usable"}},
                                   {{"kind", "signal"}, {"key", "Outpost:3:LeverPulled"}, {"receivers", 1}},
                                   Design("Outpost:LampLit"),
                                   {{"kind", "signal"}, {"key", "Outpost:2:FlareLit"}},
                                   Design("Outpost:GateOpened"),
                                   {{"kind", "checkpoint"}, {"name", "Gate"}},
                                   {{"kind", "player.death"}},
                                   Design("Outpost:PlayerDied"),
                                   {{"kind", "ui.pointer"}, {"phase", "up"}, {"target", "Respawn Screen/Respawn Button"}},
                                   {{"kind", "reward"}, {"object", "Respawn Button"}},
                                   {{"kind", "player.respawn"}},
                                   {{"kind", "player.revive"}, {"health", 100.0}},
                                   Design("Outpost:PlayerRevived"),
                                   {{"kind", "movement.state"}},
                               }));
    const auto deaths = OfKind(lines, "player.death");
    const auto rewards = OfKind(lines, "reward");
    // The sizes are asserted before `[0]` is used below.
    ASSERT_EQ(deaths.size(), 1u);
    ASSERT_EQ(rewards.size(), 1u) << "the tap before the death did nothing";
    EXPECT_EQ(OfKind(lines, "ads.request").size(), 1u);
    const int died = deaths[0]["frame"], rewarded = rewards[0]["frame"];
    EXPECT_GE(rewarded - died, 60) << "about a second after the death";
    for (const nlohmann::json& line : OfKind(lines, "movement.state")) {
        const int frame = line["frame"];
        // Both bounds are exclusive: with a death at frame 600 and the reward at 660, a state
        // change is refused on frames 601 to 659.
        EXPECT_FALSE(frame > died && frame < rewarded) << "the dead player does not move: " << line.dump();
    }
    const nlohmann::json gate = OfKind(lines, "checkpoint").back();
    const nlohmann::json respawn = OfKind(lines, "player.respawn").at(0);
    EXPECT_EQ(respawn["position"], gate["position"]);
    EXPECT_EQ(respawn["rotation"], gate["rotation"]);
    // InOrder accepted any movement state after the revival; this asks for actual walking.
    int walksAfter = 0;
    for (const nlohmann::json& line : OfKind(lines, "movement.state"))
        walksAfter += line["frame"].get<int>() > rewarded && line["state"] == "WalkState";
    EXPECT_GE(walksAfter, 1) << "in control again";

    ExpectQueueHoldsTheTracedAnalytics(lines);
    EXPECT_EQ(Play("Outpost.respawn.script.json", Temp("b.jsonl"), 18), trace) << "the same run twice";
}

// Play still adds the flare; only the script differs from the first test.
TEST(Outpost, WithoutTheFlareTheGateStaysShut) {
    const std::vector<nlohmann::json> lines = Lines(Play("Outpost.nouse.script.json", Temp("a.jsonl")));
    for (const nlohmann::json& line : OfKind(lines, "checkpoint")) EXPECT_NE(line["name"], "Gate");
    EXPECT_TRUE(OfKind(lines, "player.death").empty());
}

TEST(Outpost, ValidateNamesEveryMistakeWithItsFileAndPointer) {
    const std::filesystem::path root = Temp("content");
    // Leftovers of an interrupted run would make the copy throw, as it does not overwrite existing
    // files.
    std::filesystem::remove_all(root);
    std::filesystem::copy(VELKOR_CONTENT_DIR, root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "signals/more");
    // The same file name in another folder gives two collections named Outpost, so keys such as
    // "Outpost:2:FlareLit" would clash.
    std::filesystem::copy_file(root / "signals/Outpost.json", root / "signals/more/Outpost.json");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // validate reads it.
    std::ofstream(root / "items/Kit.json") << R"({"$type": "BaseItemData", "ID": 8, "ItemTemplate": {"$type": "UsableItem",
        "OnUseAction": {"$type": "NotDeleteAction", "OnUseAction": {"$type": "AddItemAction", "_itemData": "items/Gone.json", "_count": 1}}}})";
    // Not itself expected in the errors; it becomes a mistake through Kit2.json, which refers to
    // it as an item.
    std::ofstream(root / "items/Plain.json") << R"({"$type": "BaseItemData", "ID": 10})";
    std::ofstream(root / "items/Kit2.json") << R"({"$type": "BaseItemData", "ID": 9, "ItemTemplate": {"$type": "UsableItem",
        "OnUseAction": {"$type": "SingleDeleteAction", "OnUseAction": {"$type": "RemoveItemAction", "_itemData": "items/Plain.json", "_count": 1}}}})";
    // Two mistakes in one component, to show that the first does not hide the second. The collider
    // takes index 0, hence `components/1` in the pointers.
    std::ofstream(root / "levels/tests/Broken.json") << R"({"$type": "Scene", "objects": [{"name": "Gate", "components": [
        {"$type": "BoxCollider"},
        {"$type": "SignalReceiver", "identifierReference": {"SignalsCollection": "signals/Outpost.json", "IdentifierId": 7},
         "_onReceive": [{"target": {"$ref": "Gate"}, "method": "Open"}]}]}]})";
    const Result validate = Velkor("validate \"" + root.string() + "\"");
    EXPECT_EQ(validate.code, 1);
    const std::string at = root.generic_string() + "/";
    // Each message must appear in full up to its line end, in whatever order; further messages are
    // not refused.
    for (const std::string& line : {
             at + "items/Kit.json#/ItemTemplate/OnUseAction/OnUseAction/_itemData: asset \"items/Gone.json\" could not be loaded",
             at + "items/Kit2.json#/ItemTemplate/OnUseAction/OnUseAction/_itemData: item items/Plain.json has no "
                  "ItemTemplate: no item can be made of it",
             at + "levels/tests/Broken.json#/objects/0/components/1/identifierReference/IdentifierId: no identifier 7 in "
                  "signals/Outpost.json (it has 2, 3)",
             at + "levels/tests/Broken.json#/objects/0/components/1/_onReceive/0/method: GameObject has no method \"Open\" "
                  "(it has: SetActive)",
             at + "signals/more/Outpost.json: signal collection \"Outpost\" has the name of signals/Outpost.json: their "
                  "identifiers would share keys; rename one file",
         })
        EXPECT_NE(validate.err.find(line + "\n"), std::string::npos) << line << "\nin\n" << validate.err;
    std::filesystem::remove_all(root);
}

}  // namespace
