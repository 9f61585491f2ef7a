/*
 * Drives a window with made-up SDL events and checks what reaches the world: minimising pauses,
 * restoring resumes, and a quit event closes the window and requests quit. Pushing an event only
 * queues it; it takes effect in the next Step or in WaitWhileSuspended, so the checks come after
 * one of these.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Window.h"

using namespace Engine;

namespace {

struct Listener : Behaviour {
    std::vector<std::string>* log = nullptr;
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
};

void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    // SDL copies the event into its queue, so the local one may go out of scope here.
    SDL_PushEvent(&e);
}

TEST(Window, MinimisingPausesRestoringResumesAndClosingRequestsQuit) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    World world;
    WindowSettings settings;
    settings.width = 320, settings.height = 200, settings.showOverlay = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(world, settings, error);
    if (!window) GTEST_SKIP() << "no window with OpenGL 3.3 can be had here: " << error;

    std::vector<std::string> log;
    world.CreateObject("listener").AddComponent<Listener>().log = &log;
    world.Step(1.0f / 60.0f);

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);  // already paused: not sent twice
    world.Step(1.0f / 60.0f);
    EXPECT_TRUE(window->Suspended());
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    // No Step comes in between: the wait itself has to take up the restore event, or Suspended
    // would still be true below.
    window->WaitWhileSuspended(100);
    EXPECT_FALSE(window->Suspended());
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);  // restoring a window that is not paused: nothing
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume"}));

    EXPECT_FALSE(world.QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    world.Step(1.0f / 60.0f);
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(world.QuitRequested());
}

}  // namespace
