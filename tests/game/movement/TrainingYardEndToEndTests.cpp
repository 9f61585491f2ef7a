// The training yard crossed by the velkor executable, headless, with a script that performs every
// move; what happened is read back from the run's trace.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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
    EXPECT_EQ(phone.code, 1);
    EXPECT_NE(phone.err.find("FPSController"), std::string::npos) << phone.err;
    EXPECT_NE(phone.err.find("--controller KeyboardMouse"), std::string::npos) << phone.err;
}

}  // namespace
