#pragma once
// What `velkor run` and `velkor play` are asked to do; every field has the command's default.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
struct ContentError;
class InputSource;
class World;
namespace DI {
class ProjectContext;
}
}  // namespace Engine

namespace Velkor::App {

/// Adds the game's installers to the project context of a run: asset installers (which must
/// outlive the run) and component installers on the context's object. Called once per run, after
/// the platform services' installer was put first and before the project container is installed
/// and wired; the context's object is held inactive meanwhile, so components added to it are
/// injected before they wake. Every installer can request the platform services (see
/// ProjectServices.h). May throw: the run then stops with the error.
using ProjectInstallers = std::function<void(Engine::DI::ProjectContext&)>;

/// Makes the test player of `--autoplay`: an input source over the run's world that calls `fail`
/// with a message when it cannot go on (the run then quits and fails).
using AutoplayFactory = std::function<std::unique_ptr<Engine::InputSource>(
    Engine::World& world, std::function<void(const std::string& message)> fail)>;

/// A check of one level of the build list, loaded and started as a run would have it; it appends
/// what is wrong to `errors` (`velkor validate` runs it after the wiring).
using LevelCheck = std::function<void(Engine::World& world, const std::string& scenePath,
                                      std::vector<Engine::ContentError>& errors)>;

struct CommonOptions {
    std::string scene;       ///< --scene PATH|INDEX|demo; empty: build index 0
    std::string store;       ///< --store FILE; empty: the store in the user's data folder
    std::string trace;       ///< --trace FILE; empty: no trace file
    /// --analytics FILE: the analytics upload queue (appended); empty: beside the store, with the
    /// extension ".analytics.jsonl"
    std::string analytics;
    std::string contentDir;  ///< --content DIR; empty: the built-in default
    std::string script;      ///< --script FILE: an input script played over the run's own input
    bool phone = false;      ///< --phone: run as on a phone ("inside the editor" is false)
    /// --controller Mobile|KeyboardMouse|Joystick: the player's movement controller for this run
    /// (a `PlayerSettings::ControlType` number); inside the editor only.
    std::optional<int> controller;
    std::uint64_t seed = 1;  ///< --seed N
    /// --strict: an error logged anywhere in the run (a caught callback error, a failed load)
    /// ends it with kExitLoggedErrors, after the save points ran.
    bool strict = false;
    /// --audio on|off: open the default sound device; default on for play, off for run.
    std::optional<bool> audio;
    /// --memory MB: the device memory the run reports (a positive whole number); empty: the system's.
    std::optional<int> memory;
    /// --title: show the title screen when the run starts at the boot scene; always in play.
    bool title = false;
    ProjectInstallers projectInstallers;  ///< the game's project installers
};

struct RunOptions : CommonOptions {
    std::optional<std::int64_t> frames;  ///< --frames N
    std::optional<double> seconds;       ///< --seconds S
    double dt = 1.0 / 60.0;              ///< --dt, seconds per frame
    std::vector<std::string> commands;   ///< --command NAME, run before the first frame in order
    bool summary = false;                ///< --summary
    /// --autoplay: the game's route-following test player plays the run (empty: no autoplay).
    AutoplayFactory autoplay;
};

struct PlayOptions : CommonOptions {
    std::string screenshot;    ///< --screenshot FILE
    std::int64_t frames = 30;  ///< --frames N: frames rendered before the screenshot
    /// --camera X,Y,Z,PITCH,YAW: a view that outranks the scene's camera rigs (metres, degrees);
    /// empty: the scene's own.
    std::vector<float> camera;
};

/// The most frames a run or a screenshot is asked for; beyond it counts and times stop being exact.
constexpr std::int64_t kMaxFrames = 1'000'000'000;

/// The frames a headless run stops after: --frames, else --seconds over dt rounded up, else 600.
std::int64_t FramesToRun(const RunOptions& options);
/// False with `error` when --seconds at this --dt would run more than kMaxFrames frames.
bool CheckRunLength(const RunOptions& options, std::string& error);

/// Reads a frame time: "1/60", "0.02" or "2e-2". False with `error` unless in (0, 1] seconds.
bool ParseFrameTime(const std::string& text, double& seconds, std::string& error);
/// "1/60" for 1/60 (when it is one over a whole number), else the shortest decimal text.
std::string FrameTimeText(double seconds);

}  // namespace Velkor::App
