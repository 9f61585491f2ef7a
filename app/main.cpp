// The velkor executable: plays the game in a window or runs it headless.

#include <CLI/CLI.hpp>

#include <cstdio>

#include "engine/core/World.h"

namespace {

int RunHeadless(int frames, double seconds, float dt, bool summary) {
    Engine::World world;
    if (seconds > 0.0) frames = static_cast<int>(seconds / dt + 0.5);
    const int run = world.RunFrames(frames, dt);
    world.Quit();
    if (summary)
        std::printf("There is no game content yet: ran %d frames (%.2f s of game time) of an empty world, then quit.\n",
                    run, world.GetTime().TimeSinceStart());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Velkor: a first-person zombie action game"};
    app.require_subcommand(0, 1);

    int frames = 600;
    double seconds = 0.0;
    float dt = 1.0f / 60.0f;
    bool summary = false;
    CLI::App* run = app.add_subcommand("run", "Run the game headless");
    run->add_option("--frames", frames, "Frames to run")->check(CLI::NonNegativeNumber);
    run->add_option("--seconds", seconds, "Seconds of game time to run (instead of --frames)")
        ->check(CLI::PositiveNumber);
    run->add_option("--dt", dt, "Fixed frame time in seconds")->check(CLI::PositiveNumber);
    run->add_flag("--summary", summary, "Print what happened at the end");

    CLI::App* play = app.add_subcommand("play", "Play the game in a window");

    CLI11_PARSE(app, argc, argv);

    if (*play) {
        std::printf("There is no window yet: running the empty world headless instead.\n");
        return RunHeadless(frames, seconds, dt, true);
    }
    if (*run) return RunHeadless(frames, seconds, dt, summary);
    std::printf("There is no game content yet: running the empty world headless.\n");
    return RunHeadless(frames, seconds, dt, true);
}
