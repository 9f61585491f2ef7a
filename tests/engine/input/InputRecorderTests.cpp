/*
 * Records a live session to a script file, replays the file in a fresh world and compares all that
 * both worlds saw and traced. A live frame is BeginFrame with the frame's time, a world step in
 * which the feeder supplies the input, then EndFrame; Quit ends the recording. The replay steps
 * with the recorded times, since the snapshots print the clock and the frames differ in length.
 * Another test reads the file between these calls, to show that it is a whole script after each
 * finished frame.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/trace/Trace.h"
#include "engine/visual/Screen.h"

using namespace Engine;

namespace {

// The process id and the test's name keep parallel runs from writing to the same file. Call it
// from inside a test: googletest has no current test elsewhere and returns null.
std::string TempFile(const std::string& name) {
    return ::testing::TempDir() + "velkor_recorder_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Writes down, every frame, everything the game can read of its input.
struct Snapshot : Behaviour {
    // Must be set before the first step, because both methods below write through it unchecked.
    std::ostringstream* out = nullptr;
    void OnApplicationPause(bool paused) override { *out << (paused ? "pause\n" : "resume\n"); }
    void Update() override {
        const World& world = GetWorld();
        const Input& input = GetWorld().Module<Input>();
        std::ostream& o = *out;
        // Nine significant digits tell any two different floats apart, so a small drift in the
        // replay changes the text instead of being rounded away.
        o << std::setprecision(9) << "frame " << world.GetTime().FrameCount() << " t " << world.GetTime().UnscaledTime();
        // Prints three flags after each key's name: held, went down, went up. A key pressed in
        // this frame and still held reads 110, and 100 in the frames after it.
        for (KeyCode key : {KeyCode::W, KeyCode::Space, KeyCode::Mouse0, KeyCode::GamepadSouth})
            o << " " << KeyName(key) << input.GetKey(key) << input.GetKeyDown(key) << input.GetKeyUp(key);
        o << " mouse " << input.MousePosition().x << "," << input.MousePosition().y << " d " << input.MouseDelta().x
          << "," << input.MouseDelta().y << " screen " << GetWorld().Module<Screen>().Width() << "x"
          << GetWorld().Module<Screen>().Height() << " scroll " << input.MouseScroll() << " pad "
          << input.GetGamepadAxis(GamepadAxis::LeftX) << " h " << input.GetAxis("Horizontal");
        // The phase is printed with the finger and its place, so a touch that begins or ends in
        // another frame also changes the text.
        for (int i = 0; i < input.TouchCount(); ++i) {
            const Touch& t = input.GetTouch(i);
            o << " touch " << t.fingerId << "@" << t.position.x << "," << t.position.y << "/"
              << static_cast<int>(t.phase);
        }
        o << "\n";
    }
};

// Hands each poll to a function together with the frame number. Both fields have to be set before
// the first step, as Poll uses them unchecked.
struct Feeder : InputSource {
    std::function<void(Input&, std::int64_t)> feed;
    World* world = nullptr;
    void Poll(Input& input) override { feed(input, world->GetTime().FrameCount()); }
};

// A world with its two text outputs, the trace and the snapshots. The live and the replayed side
// are set up by this one constructor, so a difference between their texts comes from the input and
// not from the settings.
struct Session {
    World world;
    std::ostringstream trace, seen;
    explicit Session(bool mouseAsFinger) {
        world.Module<Trace>().SetOutput(&trace);
        InputAxis horizontal;
        horizontal.name = "Horizontal";
        horizontal.positive = KeyCode::D;
        world.Module<Input>().SetAxes({horizontal});
        world.Module<Input>().SetMouseActsAsFinger(mouseAsFinger);
        world.CreateObject("snapshot").AddComponent<Snapshot>().out = &seen;
    }
};

// What a window would feed: keys, a mouse that also acts as a finger, fingers, a pad, a pause
// that lifts a finger, a lost focus, a debug command, a resize.
void Feed(Input& input, World& world, std::int64_t frame, InputRecorder* recorder) {
    // A frame without a case, such as frame 8, feeds nothing, yet it still has to be recorded with
    // its time.
    switch (frame) {
        case 1:
            input.PressKey(KeyCode::W);
            input.MoveMouseBy({3.5f, -2.0f});
            input.SetMousePosition({640.25f, 300.0f});
            break;
        case 2:
            input.PressKey(KeyCode::Mouse0);  // the mouse's finger goes down with it
            input.FingerDown(1, {100.0f, 120.0f});
            input.SetGamepadAxis(GamepadAxis::LeftX, 0.7f);
            input.Scroll(-1.0f);
            break;
        case 3:
            input.MoveMouseBy({10.0f, 0.0f});
            input.FingerMove(1, {130.0f, 125.5f});
            input.SetAxisOverride("Horizontal", 0.5f);
            input.PressKey(KeyCode::W);  // held already: nothing happens, nothing is written
            break;
        case 4:
            // The lift comes before the pause message, and its reason goes into the trace; the
            // replay has to repeat both in this order.
            input.LiftAllFingers("pause");
            world.SendApplicationPause(true);
            break;
        case 5:
            world.SendApplicationPause(false);
            // Down and up within one frame leave the key not held, so a recording of mere end
            // states would lose the press.
            input.PressKey(KeyCode::Space);
            input.ReleaseKey(KeyCode::Space);
            // Finger 1 went up in frame 4, so this one gives the "focus" lift of the next frame
            // something to lift; the test looks for that reason in the trace.
            input.FingerDown(0, {50.0f, 60.0f});
            break;
        case 6:
            input.LiftAllFingers("focus");
            input.ReleaseKey(KeyCode::W);
            input.ReleaseKey(KeyCode::Mouse0);
            input.SetAxisOverride("Horizontal", std::nullopt);
            // A command does not pass through Input, so the recorder is told of it directly. The
            // trace line below stands for the command's effect, and the replay's own command
            // function writes the same one.
            if (recorder) recorder->CommandRun("Known");
            world.Module<Trace>().Write("test.command", {{"name", "Known"}});
            break;
        case 7:
            world.Module<Screen>().SetSize(800, 600);  // the window resized
            break;
        default:
            break;
    }
}

// A window's frames: no two alike.
float FrameTime(std::int64_t frame) { return 0.011f + 0.0031f * static_cast<float>(frame % 4); }

TEST(InputRecorder, ARecordingReplaysToTheSameInputAndTraceFrameByFrame) {
    for (bool mouseAsFinger : {false, true}) {
        SCOPED_TRACE(mouseAsFinger ? "the mouse acts as a finger" : "the mouse is a mouse");
        const std::string path = TempFile("script.json");
        Session live(mouseAsFinger);
        std::string error;
        auto recorder = InputRecorder::Open(live.world, path, 7, error);
        ASSERT_TRUE(recorder) << error;
        Feeder feeder;
        feeder.world = &live.world;
        // Runs inside Step, where the frame is open and the recorder still exists; it is captured
        // by reference and given up only after the last step.
        feeder.feed = [&](Input& input, std::int64_t frame) { Feed(input, live.world, frame, recorder.get()); };
        live.world.Module<Input>().AddSource(feeder);
        for (std::int64_t frame = 1; frame <= 8; ++frame) {
            // The recorder gets the very time the world is stepped with. Frame 5, for one, takes
            // 0.011 + 0.0031 * 1 = 0.0141 seconds; another value here would shift the replay's
            // clock.
            recorder->BeginFrame(FrameTime(frame));
            live.world.Step(FrameTime(frame));
            recorder->EndFrame();
        }
        // Asked for after the eighth frame was closed, and still the replay must stop after eight
        // steps, neither seven nor nine.
        live.world.RequestQuit();
        recorder->Quit();
        recorder.reset();
        live.world.Quit();

        auto script = LoadInputScript(path, error);
        ASSERT_TRUE(script) << error << "\n" << std::ifstream(path).rdbuf();
        ASSERT_TRUE(script->recorded);
        EXPECT_EQ(script->recorded->seed, 7u);
        EXPECT_EQ(script->LastFrame(), 8);
        ASSERT_EQ(script->frameTimes.size(), 8u);

        Session replay(mouseAsFinger);
        std::vector<std::string> commands;
        // The script is moved into the player, so from here on it is read through player.Script().
        InputScriptPlayer player(replay.world, std::move(*script), [&](std::string_view name) {
            commands.emplace_back(name);
            replay.world.Module<Trace>().Write("test.command", {{"name", std::string(name)}});
            return true;
        });
        replay.world.Module<Input>().AddSource(player);
        std::int64_t frames = 0;
        while (!replay.world.QuitRequested()) {
            // The counter still shows the last frame that ran, so the next is one more: 0 + 1 = 1
            // at the start. The times are looked up by that number, and at() throws if a replay
            // runs past the recording.
            const auto frame = replay.world.GetTime().FrameCount() + 1;
            replay.world.Step(static_cast<float>(player.Script().frameTimes.at(frame)));
            ++frames;
        }
        replay.world.Quit();

        EXPECT_EQ(frames, 8);
        EXPECT_EQ(commands, std::vector<std::string>{"Known"});
        EXPECT_EQ(replay.seen.str(), live.seen.str());
        EXPECT_EQ(replay.trace.str(), live.trace.str());
        // Two traces that both lack the lift would be equal as well, so this makes sure that it
        // was there to compare.
        EXPECT_NE(live.trace.str().find("\"reason\":\"focus\""), std::string::npos) << live.trace.str();
        std::remove(path.c_str());
    }
}

TEST(InputRecorder, EveryWholeFrameLeavesAReadableScriptAndAHalfFrameNothing) {
    const std::string path = TempFile("script.json");
    World world;
    std::string error;
    auto recorder = InputRecorder::Open(world, path, 1, error);
    ASSERT_TRUE(recorder) << error;
    // Reads the file afresh at each call. A failed load is noted and gives an empty script, so the
    // checks after it still run.
    auto load = [&] {
        auto script = LoadInputScript(path, error);
        EXPECT_TRUE(script) << error;
        return script ? *script : InputScript{};
    };
    EXPECT_TRUE(load().steps.empty());  // a script before the first frame, too
    for (int frame = 1; frame <= 3; ++frame) {
        recorder->BeginFrame(1.0f / 60.0f);
        world.Step(1.0f / 60.0f);
        // Pressed after the step but before EndFrame, so it belongs to the frame still open. Each
        // round takes another key, because pressing one that is held already writes nothing.
        world.Module<Input>().PressKey(static_cast<KeyCode>(static_cast<int>(KeyCode::A) + frame));
        // As a crash here would leave it: the frames before, whole.
        EXPECT_EQ(load().LastFrame(), frame - 1);
        recorder->EndFrame();
        const InputScript script = load();
        // Ending the frame is what makes it readable: in round 2 the last frame reads 1 before
        // EndFrame and 2 after it.
        EXPECT_EQ(script.LastFrame(), frame);
        EXPECT_EQ(script.steps.back().action, InputScriptStep::Action::Press);
    }
    std::remove(path.c_str());

    // The folder does not exist, so Open gives no recorder and puts the option and the path into
    // the error.
    EXPECT_FALSE(InputRecorder::Open(world, "/nonexistent-folder/script.json", 1, error));
    EXPECT_NE(error.find("--record /nonexistent-folder/script.json: "), std::string::npos) << error;
}

}  // namespace
