// The velkor executable: plays the game in a window or runs it headless.

#include <CLI/CLI.hpp>
#include <iostream>
#include <limits>
#include <map>
#include <string>

#include "app/Options.h"
#include "app/Session.h"
#include "game/autoplay/RouteChecks.h"
#include "game/autoplay/RoutePlayer.h"
#include "game/core/GameProject.h"
#include "game/core/PlayerInstaller.h"
#include "game/shell/ShellInstaller.h"

using namespace Velkor::App;

namespace {

// Called once for `play` and once for `run`, each time with that command's own struct, so a flag
// given to one never reaches the other. The parser keeps references to the fields and fills them
// during parsing, so the struct must outlive the parse.
void AddCommon(CLI::App& command, CommonOptions& options) {
    command.add_option("--scene", options.scene,
                       "Scene to start in: a build index, a scene path of the build list, or \"demo\" for the built-in "
                       "demo scene (default: build index 0, the boot scene)");
    command.add_option("--store", options.store, "Preference store file (default: in the user's data folder)");
    command.add_option("--trace", options.trace, "Write the run's trace (JSON lines) to this file");
    command.add_option("--analytics", options.analytics,
                       "Append every analytics call (JSON lines) to this file (default: beside the store, "
                       "<store>.analytics.jsonl)");
    command.add_option("--content", options.contentDir, "Content folder (default: the one this build came from)");
    command.add_option("--seed", options.seed, "Seed of the world's random numbers")->capture_default_str();
    command.add_flag("--strict", options.strict,
                     "End with exit code 4 (after saving) when any error was logged during the run");
    command.add_flag("--phone", options.phone, "Run as on a phone (not inside the editor; the mouse acts as a finger)");
    // The parser replaces the name with its number before storing it: Joystick is stored as 2.
    // ChooseProjectInstallers later casts that number to ControlType, so the numbers here must
    // stay in step with that enum.
    const std::map<std::string, int> controllers{{"Mobile", 0}, {"KeyboardMouse", 1}, {"Joystick", 2}};
    command.add_option("--controller", options.controller, "The player's input inside the editor: Mobile, KeyboardMouse or Joystick (default: the settings' choice)")
        ->transform(CLI::CheckedTransformer(controllers));
    const std::map<std::string, bool> onOff{{"on", true}, {"off", false}};
    command.add_option("--audio", options.audio, "Open the sound device: on or off (default: on to play, off to run)")
        ->transform(CLI::CheckedTransformer(onOff));
    // Zero and negative sizes are refused while parsing; the description replaces the raw number
    // range in help and error texts.
    command.add_option("--memory", options.memory, "Megabytes of device memory the run reports (default: the system's)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()).description("a positive whole number of megabytes"));
}

/// The game's project installers, with this run's choice of controller written into the settings
/// before anything is wired. False (with a message) when the options contradict each other.
bool ChooseProjectInstallers(CommonOptions& options, bool title) {
    // Each option is valid alone, so the parser lets the pair through and it has to be caught
    // here. A struct whose command was not given holds neither option and passes.
    if (options.controller && options.phone) {
        std::cerr << "velkor: --controller chooses the input inside the editor; with --phone the player always "
                     "gets the touch controls\n";
        return false;
    }
    // The lambda runs later, when the project context is set up, so it takes copies of the
    // controller and title. A change to options.controller after this point has no effect on the
    // run.
    options.projectInstallers = [controller = options.controller, title](Engine::DI::ProjectContext& context) {
        Velkor::InstallGameProject(context);
        Velkor::Shell::SetTitleAtStart(context, title);
        // Comes after InstallGameProject so that the override has the last word. Without
        // --controller the settings keep their own choice.
        if (controller)
            Velkor::Installers::OverrideControllerType(context, static_cast<Velkor::Installers::PlayerSettings::ControlType>(*controller));
    };
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Velkor: a first-person zombie action game. Without a command it plays."};
    // At most one command is accepted. With none, neither command test below matches and control
    // falls through to Play with the default options.
    app.require_subcommand(0, 1);

    PlayOptions play;
    CLI::App* playCommand = app.add_subcommand("play", "Play in a window (headless when none can be opened)");
    AddCommon(*playCommand, play);
    // The handle is kept so that --frames can require it: `play --frames 10` without --screenshot
    // is a parse error.
    CLI::Option* shot =
        playCommand->add_option("--screenshot", play.screenshot, "Render, write this PNG file and quit");
    playCommand->add_option("--script", play.script, "Input script (JSON) to play in the window, as run does");
    playCommand->add_option("--frames", play.frames, "Frames to render before the screenshot")
        ->check(CLI::Range(std::int64_t{1}, kMaxFrames))
        ->needs(shot)
        ->capture_default_str();
    // Takes exactly five numbers: `--camera 1,2,3,10,90` stands at (1, 2, 3) with pitch 10 and yaw
    // 90.
    playCommand
        ->add_option("--camera", play.camera, "Look from X,Y,Z with PITCH,YAW degrees instead of the scene's camera")
        ->expected(5)
        ->delimiter(',');

    RunOptions run;
    // Kept as text because the parser cannot turn a fraction such as 1/60 into a number;
    // ParseFrameTime does that once `run` is known to be the command.
    std::string dt = "1/60";
    CLI::App* runCommand = app.add_subcommand("run", "Run headless: no window, no audio device");
    AddCommon(*runCommand, run);
    runCommand->add_option("--script", run.script, "Input script (JSON) to play");
    CLI::Option* frames = runCommand->add_option("--frames", run.frames, "Frames to run (default 600)")
                              ->check(CLI::Range(std::int64_t{1}, kMaxFrames));
    // Giving both a frame count and a time is a parse error, so at most one of them sets the
    // length of the run.
    runCommand->add_option("--seconds", run.seconds, "Seconds of game time to run instead of a frame count")
        ->excludes(frames);
    runCommand->add_option("--dt", dt, "Seconds per frame, as 1/60 or 0.02")->capture_default_str();
    runCommand->add_option("--command", run.commands, "Debug command to run before the first frame (repeatable)");
    runCommand->add_flag("--summary", run.summary, "Print what happened at the end");
    bool autoplay = false;
    runCommand->add_flag("--autoplay", autoplay,
                         "Play each level by its route (<level>.route.json) with keyboard and mouse input");
    runCommand->add_flag("--title", run.title, "Start at the title screen (default: straight into the first level)");

    // Stays empty when no folder is named, which ValidateContent takes as the default content
    // folder.
    std::string validateDir;
    CLI::App* validateCommand = app.add_subcommand("validate", "Check a content tree and print every error");
    validateCommand->add_option("dir", validateDir, "Content folder (default: the one this build came from)");

    // On a parse error or a help request this macro returns from main with the parser's own exit
    // code, so the code below sees only options that passed their checks.
    CLI11_PARSE(app, argc, argv);

    // The test player presses keys and moves the mouse: it plays with the keyboard-and-mouse controller.
    if (autoplay) {
        // Leaving --controller out or naming KeyboardMouse (1) is accepted; Mobile (0) and
        // Joystick (2) are refused.
        if (run.phone || (run.controller && *run.controller != 1)) {
            std::cerr << "velkor: --autoplay plays with keyboard and mouse; it takes neither --phone nor another "
                         "--controller\n";
            return kExitBadInput;
        }
        // Must be set before ChooseProjectInstallers, which copies the controller into the
        // installer lambda.
        run.controller = 1;
        // Only a factory is stored here, since no world exists yet. The player is created when the
        // factory is called, and takes over the callback through which it reports a failed route.
        run.autoplay = [](Engine::World& world, std::function<void(const std::string&)> fail) {
            return std::make_unique<Velkor::Autoplay::RoutePlayer>(world, std::move(fail));
        };
    }

    // The game's own project installers: settings, progress and save points, ads.
    // A person playing meets the title; a headless run goes straight to the first level unless asked.
    if (!ChooseProjectInstallers(run, run.title) || !ChooseProjectInstallers(play, true)) return kExitBadInput;

    // Borrows the installers of `run`. As no `run` options were parsed, they carry no controller
    // override and no title screen.
    if (*validateCommand)
        return ValidateContent(validateDir, std::cout, std::cerr, run.projectInstallers,
                               &Velkor::Autoplay::CheckRouteAgainstLevel);

    if (*runCommand) {
        std::string error;
        // The order matters: the frame time is parsed into run.dt first, and a failure there skips
        // the length check, so `error` holds the first problem found.
        if (!ParseFrameTime(dt, run.dt, error) || !CheckRunLength(run, error)) {
            std::cerr << "velkor: " << error << "\n";
            return kExitBadInput;
        }
        return RunHeadless(run, std::cout, std::cerr);
    }
    // Reached by `play` and by a call without any command.
    return Play(play, std::cout, std::cerr);
}
