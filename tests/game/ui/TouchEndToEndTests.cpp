// The training yard played by touch through the velkor executable, headless as on a phone; what
// happened is read back from the run's trace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/HeadlessRun.h"

namespace {

using Velkor::Testing::RunResult;

// Puts the yard's scene in front of the arguments, so both tests play the same level.
RunResult Velkor(const std::string& arguments, const std::string& tag) {
    return ::Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE, "--scene levels/TrainingYard.json " + arguments, tag);
}

// The script path is quoted so that spaces in it do not split the argument. The 120 frames leave
// room for the pause checked at frame 112.
const std::string kTouch = "--phone --strict --frames 120 --script \"" VELKOR_TOUCH_SCRIPT "\"";

// True if the trace has at least one line for exactly this state, at whatever frame.
bool HasState(const RunResult& run, const std::string& state) {
    for (const auto& line : run.Of("movement.state"))
        if (line["state"] == state) return true;
    return false;
}

// Returns the first node with this path on whichever canvas holds it, or null. The pointer leads
// into the dump, so the dump must outlive it.
const nlohmann::json* Node(const nlohmann::json& dump, const std::string& path) {
    for (const auto& canvas : dump["canvases"])
        for (const auto& node : canvas["nodes"])
            if (node["path"] == path) return &node;
    return nullptr;
}

TEST(TouchControls, TheYardIsPlayedByTouchTheSameWayEveryRun) {
    const RunResult run = Velkor(kTouch, "a");
    ASSERT_EQ(run.code, 0) << run.err;

    // Finger 0 pushes the joystick up by the ring's radius.
    bool fullyUp = false;
    // One line with exactly this value is enough; the joystick may report others on the way up or
    // after release.
    for (const auto& line : run.Of("touch.joystick")) fullyUp = fullyUp || line["value"] == nlohmann::json{0.0, 1.0};
    EXPECT_TRUE(fullyUp);
    EXPECT_TRUE(HasState(run, "WalkState"));

    // Finger 1 drags the look area right by a tenth of the height; the jump tap adds no look line.
    double lookX = 0.0;
    int looksAtTheTap = 0;
    for (const auto& line : run.Of("touch.look")) {
        // Each line holds one move, so the sum is the whole drag, however many frames it was
        // spread over.
        lookX += line["value"][0].get<double>();
        // Frame 10 holds both the jump tap and a move of finger 1, so a second look line there
        // would mean that the tap leaked into the look area.
        if (line["frame"] == 10) ++looksAtTheTap;
    }
    EXPECT_NEAR(lookX, 0.1, 1e-5);
    EXPECT_EQ(looksAtTheTap, 1) << "only finger 1's move";

    std::vector<std::string> jump;
    for (const auto& line : run.Of("touch.button"))
        if (line["button"] == "Jump") jump.push_back(line["event"]);
    // Compares the whole list, so a missing release or a repeated press fails as well.
    EXPECT_EQ(jump, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(HasState(run, "JumpState"));
    EXPECT_TRUE(HasState(run, "CrouchState")) << "the crouch tap";

    // A pause with two fingers down lifts them first: the joystick and the look area let go.
    std::vector<std::string> atThePause;
    bool paused = false;
    for (const auto& line : run.trace) {
        // Takes the lines of the pause frame in trace order and stops after the pause itself, so
        // anything let go too late would be missing from the list.
        if (line["frame"] != 112 || paused) continue;
        const std::string kind = line["kind"];
        if (kind == "input.lifted" || kind == "touch.joystick" || kind == "touch.look" || kind == "app.pause")
            atThePause.push_back(kind);
        paused = kind == "app.pause";
    }
    EXPECT_EQ(atThePause, (std::vector<std::string>{"input.lifted", "touch.joystick", "touch.look", "app.pause"}));

    const auto dumps = run.Of("ui.dump");
    ASSERT_EQ(dumps.size(), 1u);
    const nlohmann::json* label = Node(dumps[0], "HUD/Health/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ((*label)["text"], "100");
    EXPECT_NE(Node(dumps[0], "HUD/TouchControls"), nullptr);
    EXPECT_NE(Node(dumps[0], "HUD/TouchControls/Jump"), nullptr);
    EXPECT_EQ(Node(dumps[0], "HUD/TouchControls/Joystick Area/Ring"), nullptr) << "no finger on the joystick";

    const RunResult again = Velkor(kTouch, "b");
    ASSERT_EQ(again.code, 0) << again.err;
    // Drops the run.start line, the one kind allowed to differ between runs. The rest must match
    // in content and order.
    auto sameRun = [](const RunResult& r) {
        std::vector<nlohmann::json> lines;
        for (const auto& line : r.trace)
            if (line["kind"] != "run.start") lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(sameRun(again), sameRun(run));
}

TEST(TouchControls, WithTheKeyboardTheHUDShowsTheHealthAndNoTouchControls) {
    const RunResult run = Velkor("--frames 1440 --script \"" VELKOR_YARD_SCRIPT "\"", "keys");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto health = run.Of("player.health");
    ASSERT_FALSE(health.empty());
    const auto dumps = run.Of("ui.dump");
    ASSERT_FALSE(dumps.empty());
    // The last dump is compared with the last health line, as both may occur many times in a run
    // this long.
    const nlohmann::json* label = Node(dumps.back(), "HUD/Health/Label");
    ASSERT_NE(label, nullptr);
    // The cast drops the fraction, so a health of 62.5 would have to be shown as 62.
    EXPECT_EQ((*label)["text"], std::to_string(static_cast<int>(health.back()["value"].get<double>())));
    // Without this the comparison above could pass on a label that never changed from full health.
    EXPECT_NE((*label)["text"], "100") << "the high drop hurt";
    EXPECT_EQ(Node(dumps.back(), "HUD/TouchControls"), nullptr);
}

}  // namespace
