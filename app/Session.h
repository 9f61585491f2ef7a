#pragma once
// The two ways of running the game: headless (`velkor run`) and in a window (`velkor play`).

#include <iosfwd>

#include "app/Options.h"

namespace Velkor::App {

/// Exit codes of `velkor`.
enum ExitCode : int {
    kExitOk = 0,
    kExitBadInput = 1,      ///< an option, the script, the input axes or a file that cannot be written
    kExitNoWindow = 3,      ///< a screenshot was asked for but no window with OpenGL could be opened
    kExitLoggedErrors = 4,  ///< --strict, and the run logged an error (it still ran to its end)
    kExitAutoplayFailed = 5,  ///< --autoplay could not follow a level's route (it quit there)
};

/// Checks every file of the content tree at `dir` (empty: the default content folder), prints each
/// error with its file and JSON pointer, and answers kExitOk when there is none, else kExitBadInput.
/// With the game's project installers, a tree without content errors then has every scene of its
/// build list wired as a run would wire it, and every wiring error is reported too; `levelCheck`
/// then looks at each level that loaded.
int ValidateContent(const std::string& dir, std::ostream& out, std::ostream& err,
                    const ProjectInstallers& installers = {}, const LevelCheck& levelCheck = {});

/// Runs headless to the frame count or time (or an earlier quit), then delivers application quit.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

/// Plays in a window until it is closed; with a screenshot file, renders `frames` frames at a
/// fixed 1/60 s, writes the last one as a PNG and quits. Without a window it says why and runs
/// headless instead (a screenshot then fails with kExitNoWindow).
int Play(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace Velkor::App
