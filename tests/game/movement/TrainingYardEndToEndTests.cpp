// The training yard crossed by the velkor executable, headless, with a script that performs every
// move; what happened is read back from the run's trace.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/HeadlessRun.h"

namespace {

using Velkor::Testing::RunResult;

// A headless run of the training yard (build index 1).
RunResult Velkor(const std::string& arguments, const std::string& tag) {
    return ::Velkor::Testing::RunHeadless(VELKOR_EXECUTABLE, "--scene 1 " + arguments, tag);
}

const std::string kScript = "--script \"" VELKOR_YARD_SCRIPT "\" --frames 1440";

TEST(TrainingYard, TheScriptCrossesItTheSameWayEveryRun) {
    const RunResult run = Velkor(kScript, "a");
    ASSERT_EQ(run.code, 0) << run.err;

    std::vector<std::string> states;
    for (const auto& line : run.Of("movement.state")) states.push_back(line["state"]);
    const std::vector<std::string> expected{
        "WalkState",                                  // running from the start
        "JumpState", "WalkState",                     // onto the ledge
        "FallState", "JumpState", "WalkState",        // off its end, a late jump across the gap
        "JumpState", "WallRunState", "FallState",     // along the right wall, over the pit
        "WalkState",                                  // landed on the upper ground
        "JumpState", "WallRunState", "FallState",     // along the left wall
        "WalkState",
        "SlideCrouchState", "CrouchState", "WalkState",  // a slide that ends under the low roof
        "FallState", "WalkState",                     // the high drop
        "FallState", "WalkState",                     // the drop onto the safe pad
        "IdleState", "CrouchState", "IdleState",      // a crouch tap while standing
        "WalkState", "IdleState"};                    // a few steps back, walking
    EXPECT_EQ(states, expected);

    std::vector<std::string> grants;
    for (const auto& line : run.Of("movement.xp")) grants.push_back(line["reason"]);
    EXPECT_EQ(grants, (std::vector<std::string>{"jump", "jump", "jump", "wall run", "jump", "wall run"}));
    ASSERT_FALSE(run.Of("movement.xp").empty());
    EXPECT_EQ(run.Of("movement.xp").back()["total"], 4 * 1 + 2 * 2) << "the shipped XpByJump and XpByWallRun";

    // Only the 10 m drop onto ordinary ground hurts: one step of 5 m beyond the first, 20 points.
    const auto damage = run.Of("player.damage");
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_NEAR(damage[0]["damage"].get<double>(), 20.0, 0.5);
    EXPECT_NEAR(damage[0]["health"].get<double>(), 100.0 - damage[0]["damage"].get<double>(), 1e-3);
    EXPECT_TRUE(run.Of("player.death").empty());

    const auto last = run.Of("movement.state").back()["position"];
    EXPECT_NEAR(last[1].get<double>(), -18.46, 0.02) << "standing on the safe pad, its skin above it";
    EXPECT_GT(last[2].get<double>(), 92.0);

    const RunResult again = Velkor(kScript, "b");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.Of("movement.state"), run.Of("movement.state"));
    EXPECT_EQ(again.Of("player.damage"), run.Of("player.damage"));
}

// What the player sees, hears and feels along the same crossing.
TEST(TrainingYard, TheArmsStepsRunEffectAndSoundsFollowEveryMove) {
    const RunResult run = Velkor(kScript, "presentation");
    ASSERT_EQ(run.code, 0) << run.err;
    auto frame = [](const nlohmann::json& line) { return line["frame"].get<long>(); };
    auto of = [&run](const std::string& kind, const std::string& object) {
        std::vector<nlohmann::json> found;
        for (const auto& line : run.Of(kind))
            if (line["object"] == object) found.push_back(line);
        return found;
    };
    const auto states = run.Of("movement.state");
    const auto arms = of("anim.state", "Arms");
    ASSERT_FALSE(arms.empty());

    // Each movement state that lasts shows its pose on the arms (a crossfade may delay it a little).
    const std::map<std::string, std::string> pose{{"IdleState", "Idle"},     {"WalkState", "Move"},
                                                  {"JumpState", "Jump"},     {"FallState", "Fall"},
                                                  {"CrouchState", "Crouch"}, {"SlideCrouchState", "Slide"},
                                                  {"WallRunState", "WallRun"}};
    for (std::size_t i = 0; i < states.size(); ++i) {
        const long from = frame(states[i]);
        const long until = i + 1 < states.size() ? frame(states[i + 1]) : 1440;
        if (until - from < 20) continue;
        std::string shown = "Idle";
        for (const auto& line : arms)
            if (frame(line) <= from + 19) shown = line["state"];
        EXPECT_EQ(shown, pose.at(states[i]["state"])) << "at frame " << from;
    }

    // The run effect is on from the first walk; the streaks follow once the view is wide.
    const auto runs = run.Of("player.run");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(frame(runs[0]), frame(states[0]));
    EXPECT_EQ(runs[0]["on"], true);
    const auto streaks = run.Of("player.runParticles");
    ASSERT_FALSE(streaks.empty());
    EXPECT_EQ(streaks[0]["playing"], true);
    EXPECT_EQ(frame(streaks[0]), frame(runs[0]) + 60);

    // Steps: every 18 frames while running on the ground, none in the air. The first step after a
    // jump may come when the feet meet a ledge before the jump's time is up, never while rising.
    std::vector<long> steps;
    for (const auto& line : of("audio.play", "Player")) steps.push_back(frame(line));
    ASSERT_GT(steps.size(), 6u);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(steps[i] - steps[i - 1], 18) << "running from the start";
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string state = states[i]["state"];
        const long from = frame(states[i]);
        const long until = i + 1 < states.size() ? frame(states[i + 1]) : 1440;
        const long quiet = state == "JumpState" ? from + 15 : (state == "FallState" || state == "WallRunState") ? until : from;
        for (const long step : steps) EXPECT_FALSE(step > from && step < quiet) << state << " at " << from << ": step at " << step;
    }

    // The wall run's loop plays and stops with each wall run; the high drop pulses heavy.
    std::vector<long> wallRuns, loops, stops;
    for (const auto& line : states)
        if (line["state"] == "WallRunState") wallRuns.push_back(frame(line));
    for (const auto& line : of("audio.play", "Effects"))
        if (line["clip"] == "WallRun") loops.push_back(frame(line));
    for (const auto& line : of("audio.stop", "Effects"))
        if (line["clip"] == "WallRun") stops.push_back(frame(line));
    EXPECT_EQ(wallRuns.size(), 2u);
    EXPECT_EQ(loops, wallRuns);
    ASSERT_EQ(stops.size(), 2u);
    // The yard's damage flash pulses medium for the hurt, then the hard landing pulses heavy.
    const auto haptics = run.Of("haptics");
    ASSERT_EQ(haptics.size(), 2u);
    EXPECT_EQ(haptics[0]["impact"], "Medium");
    EXPECT_EQ(haptics[1]["impact"], "Heavy");
    for (const auto& pulse : haptics) EXPECT_EQ(pulse["frame"], run.Of("player.damage")[0]["frame"]);

    const RunResult again = Velkor(kScript, "presentation-again");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.Of("anim.state"), run.Of("anim.state"));
    EXPECT_EQ(again.Of("audio.play"), run.Of("audio.play"));
}

TEST(TrainingYard, TheControllerIsChosenForTheRunInsideTheEditorOnly) {
    auto controllerLine = [](const RunResult& run) {
        for (const auto& line : run.Of("log"))
            if (line["text"].get<std::string>().rfind("PlayerInstaller:", 0) == 0) return line["text"].get<std::string>();
        return std::string("none");
    };
    const RunResult shipped = Velkor("--frames 2", "shipped");
    ASSERT_EQ(shipped.code, 0) << shipped.err;
    EXPECT_EQ(controllerLine(shipped), "PlayerInstaller: the player moves with KeyboardMouseMovementController");

    const RunResult pad = Velkor("--frames 2 --controller Joystick", "pad");
    ASSERT_EQ(pad.code, 0) << pad.err;
    EXPECT_EQ(controllerLine(pad), "PlayerInstaller: the player moves with JoystickMovementController");

    const RunResult mixed = Velkor("--frames 2 --controller Joystick --phone", "mixed");
    EXPECT_EQ(mixed.code, 1);
    EXPECT_NE(mixed.err.find("with --phone the player always gets the touch controls"), std::string::npos) << mixed.err;

    const RunResult phone = Velkor("--frames 2 --phone", "phone");
    ASSERT_EQ(phone.code, 0) << phone.err;
    EXPECT_EQ(controllerLine(phone), "PlayerInstaller: the player moves with MobileMovementController");
}

}  // namespace
