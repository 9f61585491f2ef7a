// The shell played through the executable as a player would: buttons pressed by name with
// `ui.click`, keys pressed, and the trace and the stored texts read back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/game/HeadlessRun.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using Velkor::Testing::RunResult;

// Puts the process id and the running test's name into the path, so tests run side by side do not
// share files. It reads the current test, so it may be called only while one is running; Store
// calls it on construction and therefore belongs inside a test body.
std::string Base(const std::string& name) {
    return ::testing::TempDir() + "velkor_shell_e2e_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Writes the steps as the JSON file that `--script` takes and returns its path. The stream is a
// temporary that closes at the end of its statement, so the file is complete before the executable
// is started.
std::string Script(const std::string& name, const std::vector<json>& steps) {
    const std::string path = Base(name + ".script.json");
    json script = json::object();
    script["steps"] = steps;
    std::ofstream(path) << script.dump();
    return path;
}
json Click(int frame, const std::string& object) { return {{"frame", frame}, {"do", "ui.click"}, {"object", object}}; }
// A press holds until its release is scripted, so the scripts below pair each press with a
// release, mostly one frame later.
json Key(int frame, const std::string& key, bool down = true) {
    return {{"frame", frame}, {"do", down ? "press" : "release"}, {"key", key}};
}

// Runs the executable to its end and gives back its exit code, output and trace. Passing the same
// store path to several runs carries progress from one to the next.
RunResult Velkor(const std::string& arguments, const std::string& tag, const std::string& store) {
    return Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE, arguments, tag, store);
}

// The frame of the first line of `kind` (with the field `field` equal to `value`) from frame `after`.
int FrameOf(const RunResult& r, const std::string& kind, const std::string& field = {}, const json& value = {}, int after = 0) {
    // `after` itself is excluded: to include frame N, pass N - 1. An empty `field` accepts the
    // first line of the kind; otherwise the lines of that kind must have the field, as nlohmann's
    // const lookup requires an existing key.
    for (const json& line : r.trace)
        if (line["kind"] == kind && line["frame"] > after && (field.empty() || line[field] == value)) return line["frame"];
    // No frame is negative, so -1 means no such line. Two searches that both find nothing compare
    // equal, so a comparison of two results needs a further check that one of them was found.
    return -1;
}

std::vector<std::string> Activated(const RunResult& r) {
    std::vector<std::string> names;
    for (const json& line : r.Of("scene.activate")) names.push_back(line["name"]);
    return names;
}

// A preference file for one test, cleared before and after it, so a run that broke off earlier
// leaves nothing behind for the next.
struct Store {
    std::string path = Base("preferences.sqlite");
    Store() { Clear(); }
    ~Store() { Clear(); }
    void Clear() {
        // SQLite can keep recent commits in the -wal file beside the database, so the companions
        // have to go with it. Removing a file that does not exist is no error here.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    }
    // Opens a connection of the test's own and throws if that fails, which ends the test with the
    // store's message. Callers keep it in a short scope, so that it is closed again before the
    // executable next uses the file.
    Engine::PreferenceStore Open() const {
        auto opened = Engine::PreferenceStore::Open(path);
        if (!opened) throw std::runtime_error(opened.Error());
        return std::move(opened).Value();
    }
};

// The shipped content with a story of two records, and no other: the first, Applied from the start, is played
// in levels/tests/Workshop.json.
struct StoryContent {
    fs::path root = fs::path(::testing::TempDir()) / ("velkor_shell_story_" + std::to_string(getpid()));
    StoryContent() {
        // A folder left by an earlier process with the same id would mix with the copy, so it goes
        // first.
        fs::remove_all(root);
        fs::copy(VELKOR_CONTENT_DIR, root, fs::copy_options::recursive);
        // The shipped test records go; the campaign stays, as the yard's dialogs name its first record.
        fs::remove_all(root / "quests/tests");
        // Record 0 starts in state 4 and names record 1 as the next; record 1 starts in state 1.
        // The test below recognizes untouched progress by these two numbers.
        std::ofstream(root / "quests/Story.json") << R"({"$type": "QuestsCollection", "_quests": [
            {"_id": 0, "_scene": "levels/tests/Workshop.json", "_defaultState": 4, "_nextQuest": {"QuestsCollection": "quests/Story.json", "QuestDataId": 1}},
            {"_id": 1, "_scene": "levels/TrainingYard.json", "_defaultState": 1}]})";
    }
    ~StoryContent() { fs::remove_all(root); }
    // The quotes keep a path with spaces in one piece, and the trailing space lets the next option
    // follow directly.
    std::string Option() const { return "--content \"" + root.string() + "\" "; }
};

// Three runs share one store, each starting from what the one before left: the first stores the
// defaults, the second continues twice, and the third begins a new game over progress that the
// test has edited in between. The order of the runs therefore matters.
TEST(ShellEndToEnd, ContinueLoadsTheFirstAppliedRecordTwiceAndNewGameStartsOverKeepingTheSettings) {
    const StoryContent content;
    const Store store;

    // An empty store: the title offers no "Continue". Keys move the focus from "New game" to
    // "Settings" and open it; the pad's east button goes back.
    const RunResult empty = Velkor(content.Option() + "--title --frames 30 --script \"" +
                                       Script("empty", {Click(5, "Boot/Continue"), Key(8, "DownArrow"), Key(9, "DownArrow", false),
                                                        Key(10, "Return"), Key(11, "Return", false), Key(15, "GamepadEast"),
                                                        Key(16, "GamepadEast", false)}) +
                                       "\"",
                                   "empty", store.path);
    ASSERT_EQ(empty.code, 0) << empty.err;
    ASSERT_EQ(empty.Of("script.error").size(), 1u) << "the click found nothing to press: " << empty.text;
    const json title = empty.Of("shell.screen").at(0);
    EXPECT_EQ(title["frame"], 1);
    EXPECT_EQ(title["screen"], "title");
    EXPECT_EQ(title["op"], "open");
    const auto screens = empty.Of("shell.screen");
    // Title opened at frame 1, settings opened at 10 by Return and closed at 15 by the pad. The
    // click on the absent Continue at frame 5 opened nothing.
    ASSERT_EQ(screens.size(), 3u) << empty.text;
    EXPECT_EQ(screens[1]["screen"], "settings");
    EXPECT_EQ(screens[1]["frame"], 10);
    EXPECT_EQ(screens[2]["op"], "close");
    EXPECT_EQ(screens[2]["frame"], 15);
    EXPECT_EQ(Activated(empty), (std::vector<std::string>{"boot"}));
    // The inventory as the first quit stored it is the yardstick for both later runs: it must
    // differ after money was added and be equal again after a new game.
    const std::string defaultInventory = store.Open().GetString("PlayerInventory");
    ASSERT_FALSE(defaultInventory.empty());

    // Progress stored by that quit: Continue takes record 0's level; quit to title and continue
    // again takes the same one, completing nothing.
    const RunResult played = Velkor(content.Option() + "--title --frames 140 --script \"" +
                                     Script("continue", {{{"frame", 3}, {"do", "command"}, {"name", "AddMoney"}}, Click(5, "Boot/Continue"), Key(40, "Escape"), Key(41, "Escape", false),
                                                         Click(50, "Shell/Pause/QuitToTitle"), Click(80, "Boot/Continue")}) +
                                     "\"",
                                 "continue", store.path);
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(Activated(played), (std::vector<std::string>{"boot", "Workshop", "boot", "Workshop"}));
    const auto flows = played.Of("shell.flow");
    // One line for each press that changes the flow: Continue, quit to title, Continue. The first
    // and last name the same record, so the visit in between did not move the story on.
    ASSERT_EQ(flows.size(), 3u) << played.text;
    EXPECT_EQ(flows[0]["quest"], "Story:QuestData:State:0");
    EXPECT_EQ(flows[1]["op"], "quitToTitle");
    EXPECT_EQ(flows[2]["quest"], "Story:QuestData:State:0");
    {
        // This block closes the connection before the next run opens the same file.
        Engine::PreferenceStore s = store.Open();
        // 4 and 1 are the defaults from the story's file: entering the level twice completed
        // nothing.
        EXPECT_EQ(s.GetInt("Story:QuestData:State:0"), 4);
        EXPECT_EQ(s.GetInt("Story:QuestData:State:1"), 1);
        EXPECT_NE(s.GetString("PlayerInventory"), defaultInventory) << "the money is kept";
        // Progress of the old game, and settings that outlive it.
        s.SetString("PlayerLeveling", R"({"_moveSpeedPoints":1,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":400})");
        // Both states are moved off their defaults, 4 to 8 and 1 to 4, so a key that the new game
        // left alone would show in the checks after the run.
        s.SetInt("Story:QuestData:State:0", 8);
        s.SetInt("Story:QuestData:State:1", 4);
        s.SetString("Settings", R"({"fieldOfView":90})");
        ASSERT_TRUE(s.Save().Ok());
    }

    // New game: cancelled first (nothing changes), then confirmed.
    const RunResult fresh = Velkor(content.Option() + "--title --frames 90 --script \"" +
                                    Script("new", {Click(5, "Boot/NewGame"), Click(10, "Shell/Confirm/No"), Click(15, "Boot/NewGame"),
                                                   Click(20, "Shell/Confirm/Yes")}) +
                                    "\"",
                                "new", store.path);
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    const auto saves = fresh.Of("store.save");
    ASSERT_GE(saves.size(), 2u) << fresh.text;
    // The comparison is of arrays, so the order counts: the keys come sorted by name. The
    // campaign's states are among them because its records stay in the copied content, and
    // Settings is absent because it has to survive.
    EXPECT_EQ(saves[0]["deleted"], (json{"Campaign:QuestData:State:0", "Campaign:QuestData:State:1", "Campaign:QuestData:State:2",
                                         "PlayerInventory", "PlayerLeveling",
                                         "Story:QuestData:State:0", "Story:QuestData:State:1"}));
    EXPECT_EQ(saves[0]["frame"], 21) << "deleted at once, the frame after the press";
    EXPECT_LT(FrameOf(fresh, "shell.screen", "op", "close"), 21) << "the cancelled question closed";
    // A new game enters the yard, although the story's Applied record is set in Workshop, where
    // Continue led.
    EXPECT_EQ(Activated(fresh), (std::vector<std::string>{"boot", "TrainingYard"}));
    {
        Engine::PreferenceStore s = store.Open();
        EXPECT_EQ(s.GetString("PlayerLeveling"), R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":0})");
        EXPECT_EQ(s.GetInt("Story:QuestData:State:0"), 4) << "the defaults, not the old game's states";
        EXPECT_EQ(s.GetInt("Story:QuestData:State:1"), 1);
        EXPECT_EQ(s.GetString("Settings"), R"({"fieldOfView":90})");
        EXPECT_EQ(s.GetString("PlayerInventory"), defaultInventory) << "the money went with the old game";
    }
}

// One run in three parts: Escape at 30 pauses and at 60 resumes, with a Space inside the pause; a
// Space at 80 after it; then the pause opened by its button at 120 and a restart at 125.
TEST(ShellEndToEnd, PauseFreezesTimeAndControlWithoutSavingAndRestartReloadsTheLevel) {
    const Store store;
    const RunResult r = Velkor("--scene levels/TrainingYard.json --frames 200 --script \"" +
                                Script("pause", {Key(30, "Escape"), Key(31, "Escape", false), Key(40, "Space"), Key(41, "Space", false),
                                                 Key(60, "Escape"), Key(61, "Escape", false), Key(80, "Space"), Key(81, "Space", false),
                                                 Click(120, "Shell/PauseButton"), Click(125, "Shell/Pause/Restart")}) +
                                "\"",
                            "pause", store.path);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto screens = r.Of("shell.screen");
    ASSERT_GE(screens.size(), 4u) << r.text;
    EXPECT_EQ(screens[0]["op"], "open");
    EXPECT_EQ(screens[0]["timeScale"], 0.0);
    EXPECT_EQ(screens[1]["op"], "close");
    EXPECT_EQ(screens[1]["timeScale"], 1.0);
    // The first jump after frame 30 is the same as the first after 61, so none happened between,
    // where Space went down at 40. Two missing jumps would be equal as well, which the next check
    // rules out by naming frame 80.
    EXPECT_EQ(FrameOf(r, "movement.state", "state", "JumpState", 30), FrameOf(r, "movement.state", "state", "JumpState", 61))
        << "Space while paused does not jump";
    EXPECT_EQ(FrameOf(r, "movement.state", "state", "JumpState", 61), 80) << "and jumps once resumed";
    // FrameOf finds the earliest save, so a save made by either pause or by the restart would show
    // a smaller number than the last frame, 200.
    EXPECT_EQ(FrameOf(r, "store.save"), 200) << "only the quit saves";
    const int restart = FrameOf(r, "shell.flow", "op", "restart");
    ASSERT_GT(restart, 120);
    // The search starts one frame early because `after` is excluded: the level must load in the
    // very frame of the restart.
    EXPECT_EQ(FrameOf(r, "scene.load", "buildIndex", 1, restart - 1), restart);
}

TEST(ShellEndToEnd, StoredSettingsHoldBackThePulsesAndWidenTheViewTheRunStillWidens) {
    const Store store;
    {
        Engine::PreferenceStore s = store.Open();
        s.SetString("Settings", R"({"haptics": false, "fieldOfView": 80})");
        ASSERT_TRUE(s.Save().Ok());
    }
    // The yard's crossing, whose high drop pulses heavy with haptics on.
    const RunResult r = Velkor("--scene levels/TrainingYard.json --frames 1440 --script \"" VELKOR_YARD_SCRIPT "\"", "yard", store.path);
    ASSERT_EQ(r.code, 0) << r.err;
    // Shows that the fall really happened; without it, the missing pulses would prove nothing
    // about the setting.
    ASSERT_FALSE(r.Of("player.damage").empty()) << "the drop hurt";
    EXPECT_TRUE(r.Of("haptics").empty()) << r.text;
    const auto runs = r.Of("player.run");
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0]["on"], true);
    // The stored 80 is 20 above the shipped 60, so the running view goes from 70 to 90, and the
    // end of the run returns to 80, not to 60.
    EXPECT_EQ(runs[0]["fov"], 90.0) << "the shipped 60 and 70 both moved up by 20";
    EXPECT_EQ(runs[1]["fov"], 80.0);
}

// One session from title to quit, checked as a single ordered list. J is used twice on purpose: at
// 65 the bindings screen takes it as the new key, and at 90 it has to jump.
TEST(ShellEndToEnd, TitleNewGamePauseSettingsResumeQuit) {
    const Store store;
    const RunResult r =
        Velkor("--title --frames 160 --script \"" +
                Script("whole", {Click(5, "Boot/NewGame"), Key(40, "Escape"), Key(41, "Escape", false), Click(45, "Shell/Pause/Settings"),
                                 Click(50, "Shell/Settings/invertLook/Toggle"), Click(55, "Shell/Settings/fieldOfView/Plus"),
                                 Click(60, "Shell/Settings/Bindings/KeyboardJump.positive/Key"), Key(65, "J"), Key(66, "J", false),
                                 Click(70, "Shell/Settings/Back"), Click(75, "Shell/Pause/Resume"), Key(90, "J"), Key(91, "J", false),
                                 {{"frame", 150}, {"do", "quit"}}}) +
                "\"",
            "whole", store.path);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> story;
    // Reduces the trace to the player's story in the order it was written. Other kinds of line are
    // passed over, so new ones do not disturb the test, but an extra line of a listed kind does.
    for (const json& line : r.trace) {
        const std::string kind = line["kind"];
        if (kind == "shell.screen") story.push_back(std::string(line["screen"]) + " " + std::string(line["op"]));
        if (kind == "shell.setting") story.push_back(std::string(line["name"]) + "=" + line["value"].dump());
        if (kind == "shell.rebind") story.push_back("rebind " + std::string(line["name"]) + " " + std::string(line["key"]));
        if (kind == "shell.flow") story.push_back(line["op"]);
        if (kind == "scene.activate") story.push_back("scene " + std::string(line["name"]));
        if (kind == "movement.state" && line["state"] == "JumpState") story.push_back("jump");
        if (kind == "app.quit") story.push_back("quit");
    }
    // One press of Plus moves the view from 60 to 65. The single jump comes after the pause has
    // closed, so the J that was captured for the binding did not jump as well.
    EXPECT_EQ(story, (std::vector<std::string>{"scene boot", "title open", "newGame", "scene TrainingYard", "title close", "pause open",
                                               "settings open", "invertLook=true", "fieldOfView=65.0", "rebind KeyboardJump J",
                                               "settings close", "pause close", "jump", "quit"}))
        << r.text;
    Engine::PreferenceStore s = Engine::PreferenceStore::Open(store.path).Value();
    const json settings = json::parse(s.GetString("Settings"));
    EXPECT_EQ(settings["invertLook"], true);
    EXPECT_EQ(settings["fieldOfView"], 65.0);
    // Just the slot that was changed is stored; the others keep following the shipped axes.
    EXPECT_EQ(settings["bindings"], (json{{{"name", "KeyboardJump"}, {"slot", "positive"}, {"key", "J"}}}));
    EXPECT_TRUE(s.HasKey("PlayerInventory"));
    EXPECT_TRUE(s.HasKey("PlayerLeveling"));
}

}  // namespace
