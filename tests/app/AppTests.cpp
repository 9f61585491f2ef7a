#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Options.h"
#include "app/Session.h"

using namespace Velkor::App;

namespace {

std::string TempFile(const std::string& name) {
    return ::testing::TempDir() + "velkor_app_" + std::to_string(getpid()) + "_" + name;
}

std::string Write(const std::string& name, const std::string& text) {
    const std::string path = TempFile(name);
    std::ofstream(path) << text;
    return path;
}

std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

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
        if (c.ok)
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        else
            EXPECT_NE(error.find("--dt"), std::string::npos);
    }
    EXPECT_EQ(FrameTimeText(1.0 / 60.0), "1/60");
    EXPECT_EQ(FrameTimeText(0.015), "0.015");
}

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

struct Outcome {
    int code = -1;
    std::string out, err, tracePath;
};

Outcome RunWith(RunOptions options, const std::string& name) {
    Outcome r;
    r.tracePath = TempFile(name + ".jsonl");
    options.trace = r.tracePath;
    std::ostringstream out, err;
    r.code = RunHeadless(options, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(Session, AScriptedRunEndsWithQuitAndTracesWhatHappened) {
    RunOptions options;
    options.script = Write("script.json", kScript);
    options.frames = 30;
    options.summary = true;
    const Outcome r = RunWith(options, "scripted");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    std::vector<std::string> kinds;
    for (const auto& line : ReadTrace(r.tracePath)) kinds.push_back(line["kind"]);
    const std::vector<std::string> expected{"run.start", "scene.load", "scene.activate", "script",     "demo.cursor",
                                            "script",    "script",     "script",         "demo.spawn", "script",
                                            "app.pause", "script",     "app.pause",      "script",     "script",
                                            "run.end",   "app.quit"};
    EXPECT_EQ(kinds, expected);
    EXPECT_NE(r.out.find("frames:  30 at 1/60 s = 0.50 s of game time"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("every step run"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the frame count was reached; application quit delivered"), std::string::npos) << r.out;
}

TEST(Session, TheSameScriptSeedAndFrameTimeGiveTheSameTrace) {
    RunOptions options;
    options.script = Write("replay.json", kScript);
    options.frames = 40;
    options.seed = 11;
    auto text = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = text(RunWith(options, "a").tracePath);
    EXPECT_EQ(first, text(RunWith(options, "b").tracePath));
    options.seed = 12;
    EXPECT_NE(first, text(RunWith(options, "c").tracePath));  // the spawned box lands elsewhere
}

TEST(Session, BadInputStopsTheRunWithAMessageThatNamesIt) {
    struct Case {
        const char* what;
        std::function<void(RunOptions&)> set;
        const char* message;
    } cases[] = {
        {"bad script", [](RunOptions& o) { o.script = Write("bad.json", R"({"steps": [{"frame": 1, "do": "fly"}]})"); },
         "_bad.json: /steps/0/do"},
        {"missing script", [](RunOptions& o) { o.script = "no/such/script.json"; },
         "no/such/script.json: cannot be opened"},
        {"unknown command",
         [](RunOptions& o) {
             o.commands = {"SpawnBox", "Explode"};
         },
         "--command Explode: there is no debug command of that name (there are: ToggleSpin, SpawnBox)"},
        {"missing content", [](RunOptions& o) { o.contentDir = "no/content"; }, "no/content/input/InputAxes.json"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.frames = 1;
        c.set(options);
        const Outcome r = RunWith(options, "bad");
        EXPECT_EQ(r.code, kExitBadInput) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST(Session, OptionsWithoutAModuleYetAreReportedNotIgnored) {
    RunOptions options;
    options.frames = 1;
    options.store = "my.store";
    options.scene = "2";
    options.phone = true;
    const Outcome r = RunWith(options, "unavailable");
    ASSERT_EQ(r.code, kExitOk);
    EXPECT_NE(r.err.find("--store my.store is not available yet"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--scene 2 is not available yet"), std::string::npos) << r.err;
    const auto lines = ReadTrace(r.tracePath);
    EXPECT_EQ(lines[0]["insideEditor"], false);
    int unavailable = 0;
    for (const auto& line : lines) unavailable += line["kind"] == "run.unavailable" ? 1 : 0;
    EXPECT_EQ(unavailable, 2);
}

}  // namespace
