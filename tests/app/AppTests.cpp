/*
 * Checks how run options are parsed and how whole runs of the app behave, from the exit code down
 * to the trace. A session test fills in a `RunOptions`, passes it through `RunWith` to
 * `RunHeadless`, and compares the returned code, the two text outputs and the trace lines read
 * back by `ReadTrace`. Scripts, traces, stores and content folders go to the temporary folder
 * under names that carry the process id. Runs that name no store share one file there, so they can
 * see what earlier runs of the same process saved.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "app/Options.h"
#include "app/Session.h"
#include "engine/content/SceneManager.h"
#include "engine/di/Contexts.h"
#include "engine/services/AdMediation.h"
#include "engine/services/Analytics.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/services/UrlOpener.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameProject.h"

using namespace Velkor::App;

namespace {

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path, so a reused name overwrites or reopens the earlier file.
std::string TempFile(const std::string& name) {
    return ::testing::TempDir() + "velkor_app_" + std::to_string(getpid()) + "_" + name;
}

std::string Write(const std::string& name, const std::string& text) {
    const std::string path = TempFile(name);
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the path is handed on.
    std::ofstream(path) << text;
    return path;
}

std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    // Each line must be a complete JSON value; a malformed one makes `parse` throw, which fails
    // the calling test. A file that cannot be opened gives an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Covers both notations and their refusals: zero and negative times, a zero or absent divisor,
// trailing letters, empty text and NaN. A whole second is accepted and 2 seconds are not, so the
// upper limit lies between them.
TEST(Options, FrameTimesReadAsFractionsOrDecimals) {
    struct Case {
        const char* text;
        bool ok;
        double seconds;
    } cases[] = {{"1/60", true, 1.0 / 60.0}, {"0.02", true, 0.02}, {"2e-2", true, 0.02}, {"1", true, 1.0},
                 {"1/0", false, 0},          {"0", false, 0},      {"-1/60", false, 0},  {"2", false, 0},
                 {"1/60s", false, 0},        {"", false, 0},       {"nan", false, 0},    {"1/", false, 0}};
    for (const Case& c : cases) {
        double seconds = 0.0;
        std::string error;
        EXPECT_EQ(ParseFrameTime(c.text, seconds, error), c.ok) << c.text;
        // The parsed value is compared only when parsing succeeds; for a refusal the test asks
        // just that the message names the option.
        if (c.ok)
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        else
            EXPECT_NE(error.find("--dt"), std::string::npos);
    }
    // A time that is one over a whole number prints as a fraction. 0.015 is not, since 1 / 0.015
    // is about 66.67, and prints as a decimal.
    EXPECT_EQ(FrameTimeText(1.0 / 60.0), "1/60");
    EXPECT_EQ(FrameTimeText(0.015), "0.015");
}

// The cases sit on both sides of the frame limit: 16666666 s at 60 frames per second is 999999960
// frames and passes, while 16666667 s is 1000000020 and does not. The time 1e-50 is positive as a
// double but lies below the smallest float, so it would become a step of 0.
TEST(Options, RunLengthsThatCannotBeRunExactlyAreRefusedBriefly) {
    struct Case {
        const char* dt;
        double seconds;
        const char* message;  // empty: accepted
    } cases[] = {{"1/60", 1e300, "--seconds: more than 1000000000 frames at 1/60 s per frame"},
                 {"1/60", std::nan(""), "--seconds: expected a positive number of seconds, not nan"},
                 {"1/60", -1.0, "--seconds: expected a positive number of seconds, not -1"},
                 {"1/60", 16666666.0, ""},
                 {"1/60", 16666667.0, "--seconds: more than 1000000000 frames"},
                 {"1e-50", 1.0, "--dt: 1e-50 s per frame is 0 s as a float; give a longer frame time"}};
    for (const Case& c : cases) {
        RunOptions o;
        std::string error;
        // The length is checked only if the frame time parsed, so `error` comes from the first
        // check that refused. The comma sets the seconds just before that check.
        const bool ok = ParseFrameTime(c.dt, o.dt, error) && (o.seconds = c.seconds, CheckRunLength(o, error));
        EXPECT_EQ(ok, std::string(c.message).empty()) << c.dt << " " << c.seconds << ": " << error;
        if (!ok) {
            // Searching backwards from position 0 makes this a prefix test, so a case may give
            // only the start of its message.
            EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
            // Written out in full, 1e300 would take about 300 digits; the bound keeps such numbers
            // out of the message.
            EXPECT_LT(error.size(), 100u) << error;
        }
    }
}

// Without a length the run has 600 frames. Ten seconds must give exactly 600 and not 601, while
// 0.51 s is 30.6 frames and rounds up to 31. A frame count, once set, wins over the seconds still
// in the options.
TEST(Options, TheRunLengthRoundsSecondsUpToWholeFrames) {
    RunOptions o;
    EXPECT_EQ(FramesToRun(o), 600);
    o.seconds = 10.0;
    EXPECT_EQ(FramesToRun(o), 600);
    o.seconds = 0.51;
    EXPECT_EQ(FramesToRun(o), 31);
    o.frames = 5;
    EXPECT_EQ(FramesToRun(o), 5);
}

// A script that turns the demo camera: H locks the cursor, the mouse moves, a box is spawned.
constexpr const char* kScript = R"({"steps": [
    {"frame": 1, "do": "press", "key": "H"},
    {"frame": 2, "do": "release", "key": "H"},
    {"frame": 3, "do": "mouseMove", "delta": [40, -10]},
    {"frame": 4, "do": "command", "name": "SpawnBox"},
    {"time": 0.1, "do": "pause"},
    {"time": 0.15, "do": "resume"},
    {"frame": 20, "do": "fingerDown", "finger": 0, "position": [100, 100]},
    {"frame": 21, "do": "fingerUp", "finger": 0}
]})";

// What a run leaves for a test to check. The code stays -1 until the run has returned.
struct Outcome {
    int code = -1;
    std::string out, err, tracePath;
};

// Every run of a test shares one store file in the temporary folder, never the user's.
Outcome RunWith(RunOptions options, const std::string& name, bool ownTrace = true) {
    Outcome r;
    // With `ownTrace` false the caller's trace path is kept, which lets a test pass a path that
    // must be refused.
    r.tracePath = ownTrace ? TempFile(name + ".jsonl") : options.trace;
    options.trace = r.tracePath;
    // A store chosen by the caller is left alone, so a test can prepare the file beforehand or
    // inspect it afterwards.
    if (options.store.empty()) options.store = TempFile("preferences.sqlite");
    std::ostringstream out, err;
    r.code = RunHeadless(options, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Runs the demo script for 30 frames, enough for its last step at frame 21, and checks the exact
// order of the traced events.
TEST(Session, AScriptedRunEndsWithQuitAndTracesWhatHappened) {
    RunOptions options;
    options.scene = "demo";
    options.script = Write("script.json", kScript);
    options.frames = 30;
    options.summary = true;
    const Outcome r = RunWith(options, "scripted");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    std::vector<std::string> kinds;
    for (const auto& line : ReadTrace(r.tracePath)) kinds.push_back(line["kind"]);
    // Each of the eight steps writes a `script` line, followed by the event it causes, if it has
    // one: the key press moves the cursor lock, but its release and the mouse move add nothing.
    // The pause and the resume both appear as `app.pause`. They are given in seconds and fall at
    // about frames 6 and 9, between the command and the touch.
    const std::vector<std::string> expected{"run.start", "scene.load", "scene.activate", "script",     "demo.cursor",
                                            "script",    "script",     "script",         "demo.spawn", "script",
                                            "app.pause", "script",     "app.pause",      "script",     "ui.pointer",
                                            "script",    "ui.pointer", "run.end",        "app.quit"};
    EXPECT_EQ(kinds, expected);
    EXPECT_NE(r.out.find("frames:  30 at 1/60 s = 0.50 s of game time"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("every step run"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the frame count was reached; application quit delivered"), std::string::npos) << r.out;
}

// Runs the same failing command with and without strict mode. The error is traced and the save
// points run in both; only the exit code and the closing message differ.
TEST(Session, AnErrorCaughtInTheRunIsTracedAndWithStrictFailsItAfterTheSavePoints) {
    for (const bool strict : {false, true}) {
        RunOptions options;
        options.scene = "demo";
        options.frames = 5;
        options.strict = strict;
        options.script = Write("failing.json", R"({"steps": [{"frame": 2, "do": "command", "name": "Jam"}]})");
        // The command exists only as long as its connection. The shared pointer keeps that alive
        // after the installer returns, and copies of the options share it.
        auto keep = std::make_shared<Engine::ScopedConnection>();
        options.projectInstallers = [keep](Engine::DI::ProjectContext& context) {
            Velkor::InstallGameProject(context);
            *keep = context.GetWorld().Module<Engine::DebugCommands>().Add(
                "Jam", [] { throw std::runtime_error("the gears are jammed"); });
        };
        Engine::LogCapture quiet;
        const Outcome r = RunWith(options, "strict");
        EXPECT_EQ(r.code, strict ? kExitLoggedErrors : kExitOk) << r.err;
        if (strict) {
            EXPECT_NE(r.err.find("--strict: 1 error was logged"), std::string::npos) << r.err;
        }
        std::vector<std::string> kinds;
        for (const auto& line : ReadTrace(r.tracePath)) {
            kinds.push_back(line["kind"]);
            // An error thrown by a debug command is traced with the command's name as the object
            // and `DebugCommand` as the component.
            if (line["kind"] == "error") {
                EXPECT_EQ(line["object"], "Jam");
                EXPECT_EQ(line["component"], "DebugCommand");
                EXPECT_EQ(line["message"], "the gears are jammed");
            }
        }
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), "error"), kinds.end());
        // The last line must be the save, so the error neither cut the run short nor skipped the
        // work done at quit.
        EXPECT_EQ(kinds.back(), "store.save") << "the save points ran";
    }
}

// A content folder of the shipped input axes, a boot scene and the level it loads.
std::string ContentWithFirstLevel(const std::string& name, const std::string& level) {
    const std::filesystem::path dir = TempFile(name);
    // The cases of one test reuse the folder name. Without this the second case would fail, as
    // `copy_file` refuses to replace an existing file.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "levels");
    std::filesystem::create_directories(dir / "input");
    std::filesystem::copy_file(std::filesystem::path(VELKOR_CONTENT_DIR) / "input/InputAxes.json",
                               dir / "input/InputAxes.json");
    // The order matters: the boot scene has build index 0, and its loader asks for index 1, the
    // level under test.
    std::ofstream(dir / "build.json") << R"({"scenes": ["levels/boot.json", "levels/level.json"]})";
    std::ofstream(dir / "levels/boot.json") << R"({"$type": "Scene", "objects": [
        {"name": "Boot", "components": [{"$type": "BootLoader", "NextBuildIndex": 1}]}]})";
    std::ofstream(dir / "levels/level.json") << level;
    return dir.string();
}

// Each case breaks the level at another stage: an unknown component type, a context whose
// installer reference is not an installer, and a component with no binding for what it needs. The
// error has to turn up in the error output, the log, the trace and a separate validation of the
// same content.
TEST(Session, AFirstLevelThatCannotBeLoadedEndsTheRunWithItsErrorsAndValidateFindsThemToo) {
    struct Case {
        const char* what;
        const char* level;
        const char* error;
    } cases[] = {
        {"unknown component", R"({"$type": "Scene", "objects": [{"name": "Gate", "components": [{"$type": "Gaet"}]}]})",
         "levels/level.json#/objects/0/components/0"},
        {"context naming no installer", R"({"$type": "Scene", "objects": [
            {"name": "Player", "components": [{"$type": "ObjectContext", "Installers": [{"$ref": "Player", "$component": "Transform"}]}]}]})",
         "Installers/0 (Transform) is not an installer"},
        {"component that nothing wires",
         R"({"$type": "Scene", "objects": [{"name": "Stray", "components": [{"$type": "Player"}]}]})",
         "levels/level.json: the scene could not be wired: nothing binds it here or above"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        // No scene is named, so the run starts at the boot scene and meets the broken level only
        // when that scene loads it.
        options.contentDir = ContentWithFirstLevel("first_level", c.level);
        options.frames = 30;
        options.summary = true;
        Engine::LogCapture quiet;
        const Outcome r = RunWith(options, "first_level");
        EXPECT_EQ(r.code, kExitBadInput) << c.what;
        EXPECT_NE(r.err.find("the first level (levels/level.json) cannot be loaded"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.what << ": " << r.err;
        EXPECT_TRUE(quiet.Contains(Engine::LogLevel::Error, c.error)) << c.what;
        EXPECT_NE(r.out.find("Velkor: scene \"boot\""), std::string::npos) << "the boot scene stayed: " << r.out;
        // The traced parts are joined into the form of the printed error: file, then # and the
        // pointer, then the message. An empty pointer, meaning the file as a whole, adds no # so
        // that the wiring case matches too.
        std::string traced;
        for (const auto& line : ReadTrace(r.tracePath))
            if (line["kind"] == "scene.error")
                traced += line["file"].get<std::string>() +
                          (line["pointer"] == "" ? "" : "#" + line["pointer"].get<std::string>()) + ": " +
                          line["message"].get<std::string>() + "\n";
        EXPECT_NE(traced.find(c.error), std::string::npos) << c.what << ": " << traced;

        std::ostringstream out, err;
        const ProjectInstallers none = [](Engine::DI::ProjectContext&) {};  // wire as a bare project
        // Validation finds the same error without running a frame. The installer given here binds
        // nothing, so the failure does not depend on the game's own bindings.
        EXPECT_EQ(ValidateContent(options.contentDir, out, err, none), kExitBadInput) << c.what;
        EXPECT_NE(err.str().find(c.error), std::string::npos) << c.what << ": " << err.str();
    }
}

// Loads the level at the start and again at frames 2 and 4, so players come and go while the stat
// set stays. Strict mode turns any error logged on the way into a failing exit code.
TEST(Session, TheLevelLoadsAgainTwiceWithThePlayersStatSetOutlivingEachPlayer) {
    RunOptions options;
    options.scene = "levels/TrainingYard.json";
    options.frames = 8;
    options.strict = true;
    options.script = Write("reload.json", R"({"steps": [{"frame": 2, "do": "command", "name": "Reload"},
                                                         {"frame": 4, "do": "command", "name": "Reload"}]})");
    // Held by the installer's closure, so that the `Reload` command is still connected when the
    // script calls it.
    auto keep = std::make_shared<Engine::ScopedConnection>();
    options.projectInstallers = [keep](Engine::DI::ProjectContext& context) {
        Velkor::InstallGameProject(context);
        Engine::World& world = context.GetWorld();
        *keep = world.Module<Engine::DebugCommands>().Add(
            "Reload", [&world] { world.Module<Engine::SceneManager>().LoadScene("levels/TrainingYard.json"); });
    };
    const Outcome r = RunWith(options, "reload");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    int activations = 0;
    for (const auto& line : ReadTrace(r.tracePath)) activations += line["kind"] == "scene.activate" ? 1 : 0;
    // One activation for the start and one for each of the two reloads.
    EXPECT_EQ(activations, 3);
}

// Compares whole trace files as text, so a difference in order, timing or any number fails the
// test.
TEST(Session, TheSameScriptSeedAndFrameTimeGiveTheSameTrace) {
    RunOptions options;
    options.script = Write("replay.json", kScript);
    options.scene = "demo";
    options.frames = 40;
    options.seed = 11;
    auto text = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = text(RunWith(options, "a").tracePath);
    EXPECT_EQ(first, text(RunWith(options, "b").tracePath));
    // A different seed must change the trace; otherwise the equality above could hold merely
    // because the seed never reached the run.
    options.seed = 12;
    EXPECT_NE(first, text(RunWith(options, "c").tracePath));  // the spawned box lands elsewhere
}

// Each case spoils one thing in an otherwise working one-frame demo run. The expected text names
// the file, option or command at fault, so a general failure message would not pass.
TEST(Session, BadInputStopsTheRunWithAMessageThatNamesIt) {
    struct Case {
        const char* what;
        std::function<void(RunOptions&)> set;
        const char* message;
    } cases[] = {
        {"bad script", [](RunOptions& o) { o.script = Write("bad.json", R"({"steps": [{"frame": 1, "do": "fly"}]})"); },
         "_bad.json: /steps/0/do"},
        {"missing script", [](RunOptions& o) { o.script = "no/such/script.json"; },
         "no/such/script.json: no such file"},
        {"script that is a folder", [](RunOptions& o) { o.script = ::testing::TempDir(); },
         ": is a folder, not a file"},
        {"trace that is a folder", [](RunOptions& o) { o.trace = ::testing::TempDir(); },
         "\": is a folder, not a file"},
        {"input axes that are a folder",
         [](RunOptions& o) {
             const std::filesystem::path dir = TempFile("axes_folder");
             // Creates a folder under the very name where the input axes file is expected, so the
             // path exists but cannot be read as a file.
             std::filesystem::create_directories(dir / "input/InputAxes.json");
             o.contentDir = dir.string();
         },
         "input/InputAxes.json: is a folder, not a file"},
        {"unknown command",
         [](RunOptions& o) {
             // `SpawnBox` exists in the demo and `Explode` does not, so the message must pick out
             // the second one and list the names that are available.
             o.commands = {"SpawnBox", "Explode"};
         },
         "--command Explode: there is no debug command of that name (there are: DumpUI, SpawnBox, ToggleSpin)"},
        {"failing command",
         [](RunOptions& o) {
             // The connection lives as long as the options, which outlive the run.
             auto keep = std::make_shared<Engine::ScopedConnection>();
             o.projectInstallers = [keep](Engine::DI::ProjectContext& context) {
                 *keep = context.GetWorld().Module<Engine::DebugCommands>().Add(
                     "AddMoney", [] { throw std::runtime_error("the money item is missing"); });
             };
             o.commands = {"AddMoney"};
         },
         "--command AddMoney: the money item is missing"},
        {"missing content", [](RunOptions& o) { o.contentDir = "no/content"; }, "no/content/input/InputAxes.json"},
        {"scene index past the build list", [](RunOptions& o) { o.scene = "9"; }, "--scene 9 cannot be loaded:\n  "},
        {"scene outside the build list", [](RunOptions& o) { o.scene = "levels/nowhere.json"; },
         "the build list has: levels/boot.json levels/TrainingYard.json levels/Outskirts.json"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.frames = 1;
        options.scene = "demo";
        // Applied after the defaults, so a case can replace the scene or any other option.
        c.set(options);
        // A case that set a trace path keeps it; the others get a trace file of their own.
        const Outcome r = RunWith(options, "bad", options.trace.empty());
        EXPECT_EQ(r.code, kExitBadInput) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

// Calls `Play` directly, because `RunWith` only drives headless runs. The folder must be refused
// with the bad input code and a message that says what is wrong with the path.
TEST(Session, AScreenshotPathThatIsAFolderIsRefusedBeforeAnythingRuns) {
    PlayOptions options;
    options.screenshot = ::testing::TempDir();
    std::ostringstream out, err;
    EXPECT_EQ(Play(options, out, err), kExitBadInput);
    EXPECT_NE(err.str().find(": is a folder, not a file"), std::string::npos) << err.str();
}

// With no scene named, the boot scene loads first and hands over to the training yard. A build
// index or a path goes straight to the level, so `boot` must then be missing from the trace.
TEST(Session, ARunStartsAtTheBootSceneOrAtTheSceneAskedFor) {
    struct Case {
        const char* scene;
        std::vector<std::string> loaded;  // the names of the scenes loaded, in order
        bool phone;                       // the training yard's player needs a desktop controller
        const char* summary;
    } cases[] = {
        {"", {"boot", "TrainingYard"}, false, "scene \"TrainingYard\" (levels/TrainingYard.json, build index 1)"},
        {"1", {"TrainingYard"}, false, "scene \"TrainingYard\" (levels/TrainingYard.json, build index 1)"},
        {"levels/TrainingYard.json", {"TrainingYard"}, false, "scene \"TrainingYard\" (levels/TrainingYard.json, build index 1)"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.frames = 3;
        options.scene = c.scene;
        options.phone = c.phone;
        options.summary = true;
        options.projectInstallers = Velkor::InstallGameProject;  // the levels' installers need the game
        const Outcome r = RunWith(options, "start");
        ASSERT_EQ(r.code, kExitOk) << r.err;
        const auto lines = ReadTrace(r.tracePath);
        // The first trace line records the kind of device: a run that is not a phone counts as
        // inside the editor.
        EXPECT_EQ(lines[0]["insideEditor"], !c.phone);
        std::vector<std::string> loaded, activated;
        for (const auto& line : lines) {
            if (line["kind"] == "scene.load") loaded.push_back(line["name"]);
            if (line["kind"] == "scene.activate") activated.push_back(line["name"]);
        }
        EXPECT_EQ(loaded, c.loaded) << c.scene;
        // Comparing with the same list checks that every loaded scene was also activated, in the
        // same order.
        EXPECT_EQ(activated, c.loaded) << c.scene;
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    }
}

// A file's bytes; a folder has none of its own.
std::string Bytes(const std::string& path) {
    if (std::filesystem::is_directory(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tries a text file that is no database and a folder. Both must stop the run with the store's path
// in the message, and neither may be changed.
TEST(Session, AStoreThatCannotBeOpenedStopsTheRunAndIsLeftAsItWas) {
    const std::string text = Write("notes.txt", "not a preference store\n");
    const std::string folder = TempFile("folder");
    std::filesystem::create_directories(folder);
    for (const std::string& store : {text, folder}) {
        // Taken before the run, so that the comparison afterwards shows any rewriting of the file.
        const std::string before = Bytes(store);
        RunOptions options;
        options.frames = 1;
        options.store = store;
        const Outcome r = RunWith(options, "refused");
        EXPECT_EQ(r.code, kExitBadInput) << store;
        EXPECT_NE(r.err.find("cannot open the preference store \"" + store + "\""), std::string::npos) << r.err;
        EXPECT_EQ(Bytes(store), before) << store;
        // No other test uses this trace name, so a file found here would come from this test's own
        // runs.
        EXPECT_FALSE(std::filesystem::exists(r.tracePath)) << "nothing is written for a run that cannot start";
    }
    // A directory iterator equal to the end iterator means an empty folder: the refused run left
    // no file inside it.
    EXPECT_EQ(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

// A project installer as the game's will be: it asks for every platform service, offers a
// debug command, and has a save point at quit that logs, sends an analytics event and saves.
struct SavePointInstaller final : Engine::Cloneable<SavePointInstaller>, Engine::DI::Installer {
    // Results kept outside the installer, so the test can read them once the run is over. The
    // flags start at the opposite of what the test expects, so they pass only if the installer
    // really set them.
    struct Seen {
        bool installed = false;
        bool insideEditor = true;
        std::string storePath;
    };
    Seen* seen = nullptr;
    Engine::IAnalytics* analytics = nullptr;
    Engine::PreferenceStore* store = nullptr;
    Engine::DebugCommands* commands = nullptr;
    Engine::ScopedConnection addMoney;

    SavePointInstaller() = default;
    // A copy takes over only where to report. Its services come from its own `Construct` and its
    // command from its own `Awake`.
    SavePointInstaller(const SavePointInstaller& other) : Cloneable(other), seen(other.seen) {}

    // Asking for a service is itself part of the test, as in the parameters left unnamed: each
    // must be available for injection. `seen` has to be set before this runs, because it is
    // written here.
    void Construct(Engine::IAnalytics& a, Engine::PreferenceStore& s, Engine::DebugCommands& c,
                   Engine::IDeviceFacts& facts, Engine::IAdMediation&, Engine::IHaptics&, Engine::IUrlOpener&) {
        analytics = &a;
        store = &s;
        commands = &c;
        seen->insideEditor = facts.IsInsideEditor();
        seen->storePath = s.Path().string();
    }
    static inline const Engine::DI::Injectable<SavePointInstaller> Injection{&SavePointInstaller::Construct};

    void InstallBindings(Engine::DI::Container&) override { seen->installed = true; }
    // Uses the services stored by `Construct`, so injection has to come first. The connection is a
    // member, which keeps the command available as long as the installer lives.
    void Awake() override {
        addMoney = commands->Add("AddMoney", [this] {
            store->SetInt("Money", store->GetInt("Money") + 10);
            Engine::Log::Info("money: " + std::to_string(store->GetInt("Money")));
        });
    }
    // Deletes a key the test stored beforehand, so that the save reports both written and deleted
    // keys. The analytics event comes before the save, and the trace must show them in that order.
    void OnApplicationQuit() override {
        analytics->DesignEvent("Demo:Quit");
        store->SetString("PlayerLeveling", "{}");
        store->DeleteKey("Old");
        store->Save();
    }
};

// Follows one run with a game-like installer from the services it receives, through two commands,
// to the save at quit and the file left on disk.
TEST(Session, GameInstallersGetThePlatformServicesAndTheTraceHearsTheirLogAnalyticsAndSaves) {
    const std::string storePath = TempFile("game.sqlite");
    {
        // The inner block closes this store before the run opens the same file. The `Old` key
        // gives the delete at quit something to remove.
        auto store = Engine::PreferenceStore::Open(storePath);
        ASSERT_TRUE(store) << store.Error();
        store->SetInt("Old", 1);
        ASSERT_TRUE(store->Save().Ok());
    }
    SavePointInstaller::Seen seen;
    RunOptions options;
    // Loaded before the commands, so that the tail is theirs; a scene without a level installer,
    // which would need the game's loading screen.
    options.scene = "levels/example.json";
    options.frames = 3;
    options.phone = true;
    options.store = storePath;
    options.commands = {"AddMoney", "AddMoney"};
    options.projectInstallers = [&seen](Engine::DI::ProjectContext& context) {
        auto& installer = context.GetGameObject().AddComponent<SavePointInstaller>();
        // Set right after the component is added, since its `Construct` writes through this
        // pointer.
        installer.seen = &seen;
        context.Installers.emplace_back(&installer);
    };
    const Engine::LogCapture quiet;
    const Outcome r = RunWith(options, "game");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_TRUE(seen.installed);
    EXPECT_FALSE(seen.insideEditor);
    EXPECT_EQ(seen.storePath, storePath);

    std::vector<nlohmann::json> tail;
    for (auto& line : ReadTrace(r.tracePath)) {
        EXPECT_EQ(line["frame"].is_number_integer(), true);
        // Collecting starts at the first command and then takes every line to the end, leaving out
        // the loading before it. Frame and time are removed so that only the content and order are
        // compared.
        if (line["kind"] == "command" || tail.size() > 0) {
            line.erase("frame");
            line.erase("time");
            tail.push_back(line);
        }
    }
    // The balance grows from nothing to 10 and then 20, as a missing key counts as 0. Both writes
    // show up as one `Money` key, because the store is saved only once, at quit.
    const std::vector<nlohmann::json> expected{
        {{"kind", "command"}, {"name", "AddMoney"}},
        {{"kind", "log"}, {"level", "Info"}, {"text", "money: 10"}},
        {{"kind", "command"}, {"name", "AddMoney"}},
        {{"kind", "log"}, {"level", "Info"}, {"text", "money: 20"}},
        {{"kind", "run.end"}, {"reason", "the frame count was reached"}, {"frames", 3}},
        {{"kind", "app.quit"}},
        {{"kind", "analytics"}, {"event", "design"}, {"names", {"Demo:Quit"}}},
        {{"kind", "store.save"}, {"keys", {"Money", "PlayerLeveling"}}, {"deleted", {"Old"}}},
    };
    EXPECT_EQ(tail, expected);

    // The save point wrote the file the run was given.
    auto store = Engine::PreferenceStore::Open(storePath);
    // Opening the file again after the run proves that the values reached the disk and not just
    // the running store.
    ASSERT_TRUE(store) << store.Error();
    EXPECT_EQ(store->GetInt("Money"), 20);
    EXPECT_EQ(store->GetString("PlayerLeveling"), "{}");
    EXPECT_FALSE(store->HasKey("Old"));
}

}  // namespace
