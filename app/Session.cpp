#include "app/Session.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/CommandRegistry.h"
#include "app/DemoScene.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/render/Window.h"
#include "engine/trace/Trace.h"
#include "engine/visual/Camera.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/Renderers.h"
#include "engine/visual/Screen.h"
#include "engine/visual/Visuals.h"

namespace Velkor::App {
namespace {
using namespace Engine;

std::string ContentDir(const CommonOptions& options) {
    return options.contentDir.empty() ? std::string(VELKOR_CONTENT_DIR) : options.contentDir;
}

/// What every run shares: the world, its trace, its input axes, the scene and the commands.
struct Session {
    World world;
    CommandRegistry commands;
    std::unique_ptr<InputScriptPlayer> script;
    std::string scriptPath;

    /// A window, when there is one, has sized the screen already.
    bool Prepare(const CommonOptions& options, const char* mode, nlohmann::json extra, bool windowed,
                 std::ostream& err) {
        world.GetRandom().Seed(options.seed);
        // Headless, a phone is a 1080p screen held sideways, a desktop a 720p window.
        if (options.phone && !windowed) world.Module<Screen>().SetSize(1920, 1080);
        Trace& trace = world.Module<Trace>();
        if (!options.trace.empty()) {
            std::string error;
            if (!trace.OpenFile(options.trace, error)) {
                err << "velkor: " << error << "\n";
                return false;
            }
        }
        nlohmann::json start{{"mode", mode},
                             {"seed", options.seed},
                             {"insideEditor", !options.phone},
                             {"screen", {world.Module<Screen>().Width(), world.Module<Screen>().Height()}}};
        start.update(extra);
        trace.Write("run.start", start);

        // Not backed by a module yet: said out loud, never silently dropped.
        if (!options.scene.empty()) {
            err << "velkor: --scene " << options.scene
                << " is not available yet (scenes do not load from content in this build); using the built-in demo "
                   "scene\n";
            trace.Write("run.unavailable", {{"option", "--scene"}, {"value", options.scene}});
        }
        if (!options.store.empty()) {
            err << "velkor: --store " << options.store
                << " is not available yet (there is no preference store in this build); nothing is saved\n";
            trace.Write("run.unavailable", {{"option", "--store"}, {"value", options.store}});
        }

        const std::string axesPath = ContentDir(options) + "/input/InputAxes.json";
        std::string error;
        auto axes = LoadInputAxes(axesPath, error);
        if (!axes) {
            err << "velkor: " << error << "\n";
            return false;
        }
        world.Module<Input>().SetAxes(std::move(*axes));
        BuildDemoScene(world, commands);
        return true;
    }

    DebugCommandRunner Runner() {
        return [this](std::string_view name) { return commands.Run(name); };
    }

    bool LoadScript(const std::string& path, std::ostream& err) {
        if (path.empty()) return true;
        std::string error;
        auto loaded = LoadInputScript(path, error);
        if (!loaded) {
            err << "velkor: " << error << "\n";
            return false;
        }
        scriptPath = path;
        script = std::make_unique<InputScriptPlayer>(world, std::move(*loaded), Runner());
        world.Module<Input>().AddSource(*script);
        return true;
    }

    bool RunCommands(const std::vector<std::string>& names, std::ostream& err) {
        for (const std::string& name : names)
            if (!commands.Has(name)) {
                std::string known;
                for (const std::string& n : commands.Names()) known += (known.empty() ? "" : ", ") + n;
                err << "velkor: --command " << name << ": there is no debug command of that name (there are: " << known
                    << ")\n";
                return false;
            }
        for (const std::string& name : names) {
            world.Module<Trace>().Write("command", {{"name", name}});
            commands.Run(name);
        }
        return true;
    }

    /// Ends the run: the reason, then quit delivered to every component (both traced).
    void Finish(const std::string& reason, std::int64_t frames) {
        world.Module<Trace>().Write("run.end", {{"reason", reason}, {"frames", frames}});
        world.Quit();
    }

    void Summary(std::ostream& out, const std::string& reason, const std::string& traceFile, double dt) {
        const Time& time = world.GetTime();
        const Visuals& visuals = world.Module<Visuals>();
        int particles = 0;
        for (const ParticleSystem* p : visuals.ParticleSystems()) particles += p->ParticleCount();
        const Trace& trace = world.Module<Trace>();
        char line[256];
        out << "Velkor: the built-in demo scene \"" << world.ActiveScene().Name()
            << "\" (scenes from content come later).\n";
        std::snprintf(line, sizeof line, "  frames:  %lld at %s s = %.2f s of game time\n",
                      static_cast<long long>(time.FrameCount()), FrameTimeText(dt).c_str(), time.TimeSinceStart());
        out << line;
        auto count = [](std::size_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        out << "  objects: " << world.Objects().size() << " ("
            << count(visuals.Renderers().size(), "renderer", "renderers") << ", "
            << count(visuals.Lights().size(), "light", "lights") << ", "
            << count(visuals.Cameras().size(), "camera", "cameras") << ", "
            << count(visuals.ParticleSystems().size(), "particle effect", "particle effects") << " showing "
            << count(static_cast<std::size_t>(particles), "particle", "particles") << ")\n";
        if (script) {
            out << "  script:  " << scriptPath
                << (script->Finished() ? " (every step run)\n" : " (steps left unrun)\n");
        }
        out << "  trace:   " << trace.Total() << " events";
        if (!traceFile.empty()) out << ", written to " << traceFile;
        out << "\n  quit:    " << reason << "; application quit delivered\n";
    }
};

std::string EndReason(const World& world, bool closed, const char* limit) {
    if (closed) return "the window was closed";
    if (world.QuitRequested()) return "quit was requested";
    return limit;
}

int RunLoop(Session& session, const RunOptions& options, std::ostream& out) {
    World& world = session.world;
    const std::int64_t frames = FramesToRun(options);
    const auto dt = static_cast<float>(options.dt);
    std::int64_t run = 0;
    while (run < frames && !world.QuitRequested()) {
        world.Step(dt);
        ++run;
    }
    const std::string reason =
        EndReason(world, false, options.seconds ? "the time limit was reached" : "the frame count was reached");
    session.Finish(reason, run);
    if (options.summary) session.Summary(out, reason, options.trace, options.dt);
    return kExitOk;
}

}  // namespace

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    Session session;
    const nlohmann::json extra{{"dt", options.dt},
                               {"frames", FramesToRun(options)},
                               {"script", options.script.empty() ? nlohmann::json() : nlohmann::json(options.script)}};
    if (!session.Prepare(options, "run", extra, false, err) || !session.LoadScript(options.script, err) ||
        !session.RunCommands(options.commands, err))
        return kExitBadInput;
    return RunLoop(session, options, out);
}

int Play(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    const bool screenshot = !options.screenshot.empty();
    WindowSettings settings;
    settings.mouseAsTouch = options.phone;
    settings.showOverlay = !screenshot;

    // The window decides the screen size, so it opens before the scene is built.
    auto session = std::make_unique<Session>();
    std::string error;
    std::unique_ptr<Window> window = Window::Open(session->world, settings, error);
    if (!window) {
        if (screenshot) {
            err << "velkor: cannot take a screenshot: " << error << "\n";
            return kExitNoWindow;
        }
        err << "velkor: cannot open a window (" << error << "); running headless for 10 seconds instead\n";
        RunOptions fallback;
        static_cast<CommonOptions&>(fallback) = options;
        fallback.summary = true;
        session.reset();
        return RunHeadless(fallback, out, err);
    }
    const nlohmann::json extra{{"window", window->Description()}};
    if (!session->Prepare(options, "play", extra, true, err)) return kExitBadInput;
    window->SetOverlaySeams({[&session] { return session->commands.Names(); }, session->Runner()});
    World& world = session->world;

    if (screenshot) {
        const std::int64_t frames = options.frames > 0 ? options.frames : 1;
        for (std::int64_t i = 1; i <= frames && !world.QuitRequested(); ++i) {
            if (i == frames) window->RequestCapture();
            world.Step(1.0f / 60.0f);
        }
        session->Finish(EndReason(world, window->Closed(), "the screenshot was taken"), world.GetTime().FrameCount());
        if (!window->HasCapture()) {
            err << "velkor: the window closed before the screenshot frame\n";
            return kExitNoWindow;
        }
        if (!WritePng(options.screenshot, window->Capture(), error)) {
            err << "velkor: " << error << "\n";
            return kExitBadInput;
        }
        out << "Wrote " << options.screenshot << " (" << window->Capture().width << "x" << window->Capture().height
            << ", frame " << world.GetTime().FrameCount() << ", " << window->Description() << ")\n";
        return kExitOk;
    }

    // Real time, but never more than a tenth of a second per frame: a stall is not a leap.
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!world.QuitRequested()) {
        if (window->Suspended()) {
            window->WaitWhileSuspended(100);
            last = Clock::now();
            continue;
        }
        const Clock::time_point now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (dt > 0.1) dt = 0.1;
        world.Step(static_cast<float>(dt));
    }
    session->Finish(EndReason(world, window->Closed(), "quit"), world.GetTime().FrameCount());
    return kExitOk;
}

}  // namespace Velkor::App
