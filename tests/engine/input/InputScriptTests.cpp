/*
 * Plays JSON input scripts in a small world and checks what arrives there: key states, pointer
 * events, application messages, commands and trace lines. ScriptRun sets up the world, parses the
 * script and adds the player as an input source; Run then steps until the script quits or the
 * given count is reached. A malformed step is refused while parsing, with its place in the
 * document. A step that is well formed but cannot be carried out becomes a "script.error" line in
 * the trace, and the run goes on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/trace/Trace.h"

using namespace Engine;

namespace {

// A refused script is noted as a failed check and comes back empty, so the test goes on. Text that
// is not JSON at all throws earlier, in nlohmann's parse.
InputScript Parse(const char* json) {
    std::string error;
    auto script = ParseInputScript(nlohmann::json::parse(json), "test.json", error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

// Hears the application messages and what the frame's input says.
struct Listener : Behaviour {
    // Has to be set before the first message or frame, as the methods write through it unchecked.
    std::vector<std::string>* log = nullptr;
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { log->push_back("quit"); }
    void Update() override {
        Input& input = GetWorld().Module<Input>();
        if (input.GetKeyDown(KeyCode::Space))
            log->push_back("space down at " + std::to_string(GetWorld().GetTime().FrameCount()));
        if (input.GetKeyUp(KeyCode::Space))
            log->push_back("space up at " + std::to_string(GetWorld().GetTime().FrameCount()));
    }
};

// Holds one run from its setup to its results, so that two runs in one test share nothing and can
// be compared.
struct ScriptRun {
    World world;
    std::ostringstream trace;
    std::vector<std::string> log;
    std::vector<std::string> commands;
    std::unique_ptr<InputScriptPlayer> player;
    int frames = 0;

    ScriptRun(const char* json, std::uint64_t seed = 1) {
        // Seeded before the first frame, since a command draws from this generator and the number
        // ends up in the trace.
        world.GetRandom().Seed(seed);
        world.Module<Trace>().SetOutput(&trace);
        InputAxis horizontal;
        horizontal.name = "Horizontal";
        horizontal.positive = KeyCode::D;
        world.Module<Input>().SetAxes({horizontal});
        auto& listener = world.CreateObject("listener").AddComponent<Listener>();
        listener.log = &log;
        // The function captures this object, so a ScriptRun has to stay where it was built for as
        // long as its player runs.
        player = std::make_unique<InputScriptPlayer>(world, Parse(json), [this](std::string_view name) {
            commands.emplace_back(name);
            // Written before the result is known, so a refused command also leaves a
            // "test.command" line, followed by its error.
            world.Module<Trace>().Write("test.command", {{"random", world.GetRandom().Range(0, 1000)}});
            // False tells the player that the command failed: "Unknown" is called, then reported
            // as an error.
            return name == "Known";
        });
        world.Module<Input>().AddSource(*player);
    }
    void Run(int count) {
        // Keeps the number of frames really run, which is below the count when the script quits: 8
        // of 100 for the script below.
        frames = world.RunFrames(count, 1.0f / 60.0f);
        world.Quit();
    }
    // The trace holds one JSON object per line; a line that is not JSON makes the parse throw and
    // the test fail.
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(trace.str());
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

// At 1/60 second a frame, the time 0.05 is reached in frame 3, since 3/60 = 0.05. Two steps cannot
// be carried out: the unknown command and the move of finger 3, which was never put down. The
// press in frame 50 lies behind the quit of frame 8, so it is not played and the player is left
// unfinished.
constexpr const char* kScript = R"({"steps": [
    {"frame": 2, "do": "press", "key": "Space"},
    {"time": 0.05, "do": "release", "key": "Space"},
    {"frame": 4, "do": "pause"},
    {"frame": 5, "do": "resume"},
    {"frame": 5, "do": "command", "name": "Known"},
    {"frame": 6, "do": "command", "name": "Unknown"},
    {"frame": 6, "do": "fingerMove", "finger": 3, "position": [1, 2]},
    {"frame": 7, "do": "axis", "name": "Horizontal", "value": 0.25},
    {"frame": 8, "do": "quit"},
    {"frame": 50, "do": "press", "key": "W"}
]})";

TEST(InputScript, PauseResumeAndQuitReachTheComponentsAtTheirFrames) {
    ScriptRun run(kScript);
    run.Run(100);
    EXPECT_EQ(run.frames, 8);  // quit was requested in frame 8; the frame still ran to its end
    EXPECT_EQ(run.log, (std::vector<std::string>{"space down at 2", "space up at 3", "pause", "resume", "quit"}));
    EXPECT_EQ(run.commands, (std::vector<std::string>{"Known", "Unknown"}));
    // D is never pressed, so the 0.25 is the value set in frame 7, which still holds when the run
    // is over.
    EXPECT_FLOAT_EQ(run.world.Module<Input>().GetAxis("Horizontal"), 0.25f);
    EXPECT_FALSE(run.player->Finished());
}

TEST(InputScript, EveryStepAndEveryApplicationMessageIsTracedInFrameOrder) {
    ScriptRun run(kScript);
    run.Run(100);
    std::vector<std::string> kinds;
    for (const nlohmann::json& line : run.Lines()) {
        // Folds a line into text such as "script@2 press". An error line carries its step's "do"
        // too, so it shows which step failed.
        std::string text = line["kind"].get<std::string>() + "@" + std::to_string(line["frame"].get<int>());
        if (line.contains("do")) text += " " + line["do"].get<std::string>();
        kinds.push_back(text);
    }
    const std::vector<std::string> expected{"script@2 press",   "script@3 release",       "script@4 pause",
                                            "app.pause@4",      "script@5 resume",        "app.pause@5",
                                            "script@5 command", "test.command@5",         "script@6 command",
                                            "test.command@6",   "script.error@6 command", "script.error@6 fingerMove",
                                            "script@7 axis",    "script@8 quit",          "app.quit@8"};
    // A step's line comes before what the step causes. The unknown command is traced and then
    // fails, while the finger move that is refused leaves an error line alone.
    EXPECT_EQ(kinds, expected);
    const auto lines = run.Lines();
    // The numbers are places in the list above: 3 is the pause of frame 4, 5 the resume of frame
    // 5, and 11 the refused finger move. A line added or dropped before them shifts all three.
    EXPECT_EQ(lines[3]["paused"], true);
    EXPECT_EQ(lines[5]["paused"], false);
    EXPECT_EQ(lines[11]["message"], "finger 3 is not down");
}

TEST(InputScript, TheSameScriptAndSeedGiveTheSameTraceEveryRun) {
    // Builds a new world for each call, so equal traces come from the script and the seed, not
    // from anything left over.
    auto traceOf = [](std::uint64_t seed) {
        ScriptRun run(kScript, seed);
        run.Run(100);
        return run.trace.str();
    };
    const std::string first = traceOf(5);
    EXPECT_EQ(first, traceOf(5));
    EXPECT_NE(first, traceOf(6));  // the command traces a random number
}

TEST(InputScript, BadStepsAreRejectedWithTheirPlace) {
    struct Case {
        const char* json;
        // Needs to be only a part of the error, so most entries give the place and the first
        // words.
        const char* message;
    } cases[] = {
        {R"({"steps": [{"frame": 1, "do": "jump"}]})", "test.json: /steps/0/do: expected one of \"press\""},
        {R"({"steps": [{"do": "quit"}]})", "/steps/0: expected exactly one of \"frame\" and \"time\""},
        {R"({"steps": [{"frame": 1, "time": 2, "do": "quit"}]})", "/steps/0: expected exactly one of"},
        {R"({"steps": [{"frame": 0, "do": "quit"}]})", "/steps/0/frame: expected a frame number from 1"},
        {R"({"steps": [{"time": -1, "do": "quit"}]})", "/steps/0/time: expected seconds from 0"},
        {R"({"steps": [{"frame": 1, "do": "press", "key": "Spacebar"}]})", "/steps/0/key: expected a key name"},
        {R"({"steps": [{"frame": 1, "do": "press"}]})", "/steps/0: missing \"key\""},
        {R"({"steps": [{"frame": 1, "do": "fingerDown", "finger": 0, "position": [1]}]})",
         "/steps/0/position: expected [x, y]"},
        {R"({"steps": [{"frame": 1, "do": "fingerUp", "position": [1, 2]}]})", "/steps/0: missing \"finger\""},
        {R"({"steps": [{"frame": 1, "do": "gamepadAxis", "axis": "LeftZ", "value": 1}]})", "/steps/0/axis"},
        {R"({"steps": [{"frame": 1, "do": "quit", "when": "now"}]})", "/steps/0/when: unknown field"},
        {R"({"steps": {}})", "/steps: expected an array"},
        // What a recording adds: its header, frame times and the steps only a window feeds.
        {R"({"recorded": {"seed": -1, "screen": [1, 1]}, "steps": []})", "/recorded/seed: expected the run's seed"},
        {R"({"recorded": {"seed": 1, "screen": [0, 720]}, "steps": []})", "/recorded/screen: expected [width, height]"},
        {R"({"recorded": {"seed": 1}, "steps": []})", "/recorded/screen"},
        {R"({"recorded": {"seed": 1, "screen": [1, 1], "by": "me"}, "steps": []})", "/recorded/by: unknown field"},
        {R"({"steps": [{"time": 1, "do": "frameTime", "seconds": 0.01}]})", "/steps/0: a frame time belongs to a"},
        {R"({"steps": [{"frame": 1, "do": "frameTime", "seconds": -0.5}]})", "/steps/0/seconds: expected the frame's"},
        {R"({"steps": [{"frame": 1, "do": "frameTime", "seconds": 2}]})", "/steps/0/seconds"},
        {R"({"steps": [{"frame": 2, "do": "frameTime", "seconds": 0.1}, {"frame": 2, "do": "frameTime", "seconds": 0.1}]})",
         "/steps/1/frame: frame 2 has a frame time already"},
        {R"({"steps": [{"frame": 1, "do": "scroll"}]})", "/steps/0: missing \"amount\""},
        {R"({"steps": [{"frame": 1, "do": "liftFingers"}]})", "/steps/0: missing \"reason\""},
        {R"({"steps": [{"frame": 1, "do": "screen", "size": [800.5, 600]}]})", "/steps/0/size: expected [width, height]"},
        {R"({"steps": [{"frame": 1, "do": "mouseAt", "position": "here"}]})", "/steps/0/position: expected [x, y]"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Each text is valid JSON with wrong content, so the refusal has to come back as an empty
        // result and a filled error, not as an exception from the JSON library.
        EXPECT_FALSE(ParseInputScript(nlohmann::json::parse(c.json), "test.json", error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace

TEST(InputScript, ViewportPositionsDragsAndUIClicksPlayLikeAPlayer) {
    ScriptRun run(R"({"steps": [
        {"frame": 1, "do": "fingerDown", "finger": 0, "viewport": [0.5, 0.5]},
        {"frame": 1, "do": "fingerDrag", "finger": 0, "toViewport": [1, 0.5], "frames": 4},
        {"frame": 2, "do": "ui.click", "object": "Canvas/Ok"},
        {"frame": 3, "do": "ui.click", "element": "missing"},
        {"frame": 3, "do": "fingerDown", "finger": 5, "position": [0, 0]},
        {"frame": 3, "do": "fingerDrag", "finger": 5, "to": [100, 0], "frames": 3},
        {"frame": 4, "do": "fingerUp", "finger": 5}
    ]})");
    Input& input = run.world.Module<Input>();
    std::vector<std::string> events;
    // The connection must be kept in a variable: a temporary would unsubscribe at the end of this
    // statement, before the run. The same holds for the two below.
    auto d = input.OnPointerDown.SubscribeScoped([&](const PointerEvent& e) {
        events.push_back(std::to_string(run.world.GetTime().FrameCount()) + " down" + std::to_string(e.pointerId) + " " +
                         std::to_string(int(e.position.x)));
    });
    auto m = input.OnPointerMove.SubscribeScoped([&](const PointerEvent& e) {
        events.push_back(std::to_string(run.world.GetTime().FrameCount()) + " move" + std::to_string(e.pointerId) + " " +
                         std::to_string(int(e.position.x)));
    });
    auto u = input.OnPointerUp.SubscribeScoped([&](const PointerEvent& e) {
        events.push_back(std::to_string(run.world.GetTime().FrameCount()) + " up" + std::to_string(e.pointerId));
    });
    // Stands in for a user interface: it knows one object and puts it at (300, 200). False means
    // that nothing was found, which the player turns into the "nothing to click" error.
    input.SetClickResolver([](const UIClickRequest& request, Vector2& at) {
        if (request.object != "Canvas/Ok") return false;
        at = {300, 200};
        return true;
    });
    // A drag moves already in the frame it starts in. Finger 0 goes (1280 - 640) / 4 = 160 a
    // frame: 800, 960, 1120, 1280. Finger 5 goes 100 / 3 a frame from frame 3 and is printed
    // without its fraction as 33 and 66; lifted in frame 4, it never gets to 100. The click
    // presses in frame 2 and lets go in frame 3, as pointer 1 beside the finger being dragged.
    run.Run(6);
    // The 1280-pixel-wide default screen: the drag goes 640 → 1280 in four frames.
    EXPECT_EQ(events, (std::vector<std::string>{"1 down0 640", "1 move0 800", "2 move0 960", "2 down1 300",
                                                "3 up1", "3 move0 1120", "3 down5 0", "3 move5 33", "4 move0 1280",
                                                "4 move5 66", "4 up5"}));
    int errors = 0;
    for (const auto& line : run.Lines())
        if (line["kind"] == "script.error") {
            ++errors;
            const std::string message = line["message"];
            EXPECT_TRUE(message.find("nothing to click") != std::string::npos ||
                        message.find("lifted before its drag ended") != std::string::npos)
                << message;
        }
    // One error for the element that is not found and one for finger 5, whose drag had a frame
    // left. The drag of finger 0 and the click on the button add none.
    EXPECT_EQ(errors, 2);
}

TEST(InputScript, APauseLiftsEveryFingerFirstAndAFingerAfterItIsUnknown) {
    ScriptRun run(R"({"steps": [
        {"frame": 1, "do": "fingerDown", "finger": 0, "position": [5, 5]},
        {"frame": 2, "do": "pause"},
        {"frame": 3, "do": "resume"},
        {"frame": 3, "do": "fingerMove", "finger": 0, "position": [6, 6]}
    ]})");
    run.Run(4);
    std::vector<std::string> kinds;
    for (const auto& line : run.Lines()) kinds.push_back(line["kind"]);
    // The script never lifts finger 0 itself, so this line comes from the pause. The trace is
    // written in order, which lets the two positions tell what happened first.
    const auto lifted = std::find(kinds.begin(), kinds.end(), "input.lifted");
    const auto paused = std::find(kinds.begin(), kinds.end(), "app.pause");
    ASSERT_NE(lifted, kinds.end());
    EXPECT_LT(lifted, paused);
    // Resuming does not put the finger back: the move in frame 3 names one that went up in frame
    // 2, and is reported.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "script.error"), kinds.end());
}
