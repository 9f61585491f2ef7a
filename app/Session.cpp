#include "app/Session.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/DemoScene.h"
#include "app/ProjectServices.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/content/Validation.h"
#include "engine/core/CallbackGuard.h"
#include "engine/core/FileCheck.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/platform/QuitSignals.h"
#include "engine/render/Window.h"
#include "engine/scenes/LayerNames.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/AnalyticsStream.h"
#include "engine/services/DebugCommands.h"
#include "engine/ui/UISystem.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "engine/visual/Camera.h"
#include "engine/visual/CameraRig.h"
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

/// The --scene value that asks for the built-in demo scene.
constexpr const char* kDemoScene = "demo";

/// The reason a run ends with when SIGTERM or SIGINT asked it to quit.
constexpr const char* kSignalReason = "signal";

const char* SignalName(int signal) {
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGINT) return "SIGINT";
    return "unknown";
}

/// SIGTERM and SIGINT ask the run to quit while this lives. Made after SDL started (a window),
/// whose own handlers it would otherwise lose to.
class QuitSignalScope {
public:
    QuitSignalScope() {
        ClearQuitSignal();
        InstallQuitSignalHandlers();
    }
    ~QuitSignalScope() {
        RemoveQuitSignalHandlers();
        ClearQuitSignal();
    }
    QuitSignalScope(const QuitSignalScope&) = delete;
    QuitSignalScope& operator=(const QuitSignalScope&) = delete;
};

/// Whether the loop goes on; a quit signal becomes a quit request, as closing the window does.
bool KeepRunning(World& world) {
    if (QuitSignalReceived()) world.RequestQuit();
    return !world.QuitRequested();
}

/// What every run shares: the world, its trace, its input axes, the services and the scene.
struct Session {
    // Before the world, so that they outlive it: the project container holds them by address, and
    // the save points at quit and the disposables at teardown may still use the store.
    std::unique_ptr<ProjectServices> services;
    AnalyticsStream analytics;  // the SDK's upload queue; outlives the world, whose quit still sends
    World world;
    std::unique_ptr<InputScriptPlayer> script;
    std::string scriptPath;
    std::unique_ptr<InputSource> autoplayer;
    std::string autoplayFailure;
    std::optional<QuitSignalScope> quitSignals;
    // What the trace hears from the services; dropped before the world (and its trace) go, so the
    // trace ends with the quit and what the save points did.
    ScopedConnection logLines;
    ScopedConnection errorLines;
    std::int64_t loggedErrors = 0;
    bool demo = false;  // the built-in demo scene was built
    // Started at the boot scene, the run waits for the first level it loads; a first level that
    // cannot be loaded ends the run, as a bad --scene does.
    ScopedConnection levelActivated;
    ScopedConnection levelFailed;
    bool awaitingFirstLevel = false;
    std::string firstLevelErrors;
    ScopedConnection analyticsEvents;
    ScopedConnection storeSaves;

    /// A window, when there is one, has sized the screen already.
    bool Prepare(const CommonOptions& options, const char* mode, nlohmann::json extra, bool windowed,
                 std::ostream& err) {
        quitSignals.emplace();
        errorLines = Log::OnLine().SubscribeScoped([this](const LogLine& line) {
            if (line.level == LogLevel::Error) ++loggedErrors;
        });
        world.GetRandom().Seed(options.seed);
        // Headless, a phone is a 1080p screen held sideways, a desktop a 720p window.
        if (options.phone && !windowed) world.Module<Screen>().SetSize(1920, 1080);

        // The store first: one that is refused stops the run before anything is written.
        auto store = options.store.empty() ? PreferenceStore::OpenDefault() : PreferenceStore::Open(options.store);
        if (!store) {
            err << "velkor: " << store.Error() << "\n";
            return false;
        }
        services =
            std::make_unique<ProjectServices>(std::move(store).Value(), !options.phone, windowed, options.memory.value_or(0));

        std::filesystem::path queue = options.analytics;
        if (queue.empty()) queue = std::filesystem::path(services->Store().Path()).replace_extension(".analytics.jsonl");
        if (std::string error; !analytics.Open(queue.string(), error)) {
            err << "velkor: " << error << "\n";
            return false;
        }

        Trace& trace = world.Module<Trace>();
        if (!options.trace.empty()) {
            std::string error;
            if (!trace.OpenFile(options.trace, error)) {
                err << "velkor: " << error << "\n";
                return false;
            }
        }
        ConnectTrace(trace);
        nlohmann::json start{{"mode", mode},
                             {"seed", options.seed},
                             {"insideEditor", !options.phone},
                             {"screen", {world.Module<Screen>().Width(), world.Module<Screen>().Height()}},
                             {"store", services->Store().Path().string()},
                             {"analytics", analytics.Path()}};
        const bool audio = options.audio.value_or(std::string_view(mode) == "play");
        start["audio"] = audio ? "on" : "off";
        if (options.memory) start["memory"] = *options.memory;
        start.update(extra);
        trace.Write("run.start", start);
        // A device that cannot open only warns: sounds keep their timing without one.
        if (audio) world.Module<Audio>().Open();

        // Before the project: the player's settings are applied over the shipped axes as it wires.
        const std::string axesPath = ContentDir(options) + "/input/InputAxes.json";
        std::string error;
        auto axes = LoadInputAxes(axesPath, error);
        if (!axes) {
            err << "velkor: " << error << "\n";
            return false;
        }
        world.Module<Input>().SetAxes(std::move(*axes));

        // The game's project installers read their template and assets from the content.
        world.Module<ContentLibrary>().SetRoot(ContentDir(options));
        try {
            InstallProjectContext(world, *services, options.projectInstallers);
        } catch (const std::exception& e) {
            err << "velkor: cannot set up the project container: " << e.what() << "\n";
            return false;
        }

        // A phone's mouse is its finger; the UI is there from the start, so "DumpUI" always is.
        world.Module<Input>().SetMouseActsAsFinger(options.phone);
        world.Module<UISystem>();
        return StartScene(options, err);
    }

    /// The scene the run starts in: --scene (a build index, a scene path of the build list, or
    /// "demo" for the built-in demo scene), else build index 0.
    bool StartScene(const CommonOptions& options, std::ostream& err) {
        if (options.scene == kDemoScene) {
            BuildDemoScene(world);
            demo = true;
            return true;
        }
        world.Module<SceneWiring>();
        if (!ApplyLayerNames(err)) return false;

        SceneManager& scenes = world.Module<SceneManager>();
        std::shared_ptr<SceneLoadOperation> operation;
        const std::string& scene = options.scene;
        const bool isIndex = !scene.empty() && scene.size() < 9 &&
                             std::all_of(scene.begin(), scene.end(), [](char c) { return c >= '0' && c <= '9'; });
        try {
            if (scene.empty())
                operation = scenes.LoadSceneNow(0);
            else if (isIndex)
                operation = scenes.LoadSceneNow(std::stoi(scene));
            else
                operation = scenes.LoadSceneNow(scene);
        } catch (const std::exception& e) {
            err << "velkor: cannot load the scene: " << e.what() << "\n";
            return false;
        }
        if (operation->IsDone()) {
            WatchForTheFirstLevel(scenes);
            return true;
        }
        err << "velkor: " << (scene.empty() ? std::string("the boot scene (build index 0)") : "--scene " + scene)
            << " cannot be loaded:\n";
        for (const ContentError& e : operation->Errors()) err << "  " << e.ToString() << "\n";
        if (!scene.empty() && !isIndex && scenes.SceneCountInBuildSettings() > 0) {
            err << "  the build list has:";
            for (const std::string& path : world.Module<ContentLibrary>().BuildScenes()) err << " " << path;
            err << " (or \"" << kDemoScene << "\" for the built-in demo scene)\n";
        }
        return false;
    }

    void WatchForTheFirstLevel(SceneManager& scenes) {
        if (world.ActiveScene().BuildIndex() != 0) return;
        awaitingFirstLevel = true;
        levelActivated = scenes.OnSceneActivated.SubscribeScoped([this](Scene&) {
            awaitingFirstLevel = false;
            levelActivated.Disconnect();
            levelFailed.Disconnect();
        });
        levelFailed = scenes.OnSceneLoadFailed.SubscribeScoped([this](const SceneLoadOperation& operation) {
            if (!awaitingFirstLevel) return;
            firstLevelErrors = "velkor: the first level (" + operation.Path() + ") cannot be loaded:\n";
            for (const ContentError& e : operation.Errors()) firstLevelErrors += "  " + e.ToString() + "\n";
            world.RequestQuit();
        });
    }

    /// The exit code of a run that went to its end: a first level that could not be loaded is bad
    /// input; with --strict, any error it logged fails it.
    int EndCode(const CommonOptions& options, std::ostream& err) const {
        if (!firstLevelErrors.empty()) {
            err << firstLevelErrors;
            return kExitBadInput;
        }
        if (!autoplayFailure.empty()) {
            err << "velkor: " << autoplayFailure << "\n";
            return kExitAutoplayFailed;
        }
        if (!options.strict || loggedErrors == 0) return kExitOk;
        err << "velkor: --strict: " << loggedErrors << (loggedErrors == 1 ? " error was" : " errors were")
            << " logged during the run\n";
        return kExitLoggedErrors;
    }

    /// Names the physics layers from every layer-name asset of the content (settings/layers.json).
    bool ApplyLayerNames(std::ostream& err) {
        LoadStatus status;
        const std::vector<LayerNames*> all = world.Module<ContentLibrary>().AllAssetsOfType<LayerNames>(&status);
        if (!status.errors.empty()) {
            for (const ContentError& e : status.errors) err << "velkor: " << e.ToString() << "\n";
            return false;
        }
        try {
            for (const LayerNames* names : all) names->ApplyTo(world.Module<Physics>().GetLayers());
        } catch (const std::exception& e) {
            err << "velkor: " << e.what() << "\n";
            return false;
        }
        return true;
    }

    /// Every debug-log line, analytics event and store save goes to the trace as it happens.
    void ConnectTrace(Trace& trace) {
        logLines = Log::OnLine().SubscribeScoped([&trace](const LogLine& line) {
            trace.Write("log", {{"level", LogLevelName(line.level)}, {"text", std::string(line.text)}});
        });
        analyticsEvents = services->Analytics().OnEvent.SubscribeScoped([this, &trace](const AnalyticsEvent& event) {
            analytics.Write(event, world.GetTime().FrameCount(), world.GetTime().TimeSinceStart());
            // The analytics' own JSON form, with its "analytics" key as the trace's "event".
            nlohmann::json fields = nlohmann::json::parse(ToJsonLine(event));
            fields["event"] = std::move(fields["analytics"]);
            fields.erase("analytics");
            trace.Write("analytics", fields);
        });
        storeSaves = services->Store().OnSaved.SubscribeScoped([&trace](const PreferenceSave& save) {
            trace.Write("store.save", {{"keys", save.written}, {"deleted", save.deleted}});
        });
    }

    /// For scripts and the overlay: false for an unknown name; a command that fails is logged
    /// (and so traced) and the run goes on.
    DebugCommandRunner Runner() {
        return [this](std::string_view name) {
            DebugCommands& commands = world.Module<DebugCommands>();
            if (!commands.Has(name)) return false;
            commands.Run(name);
            return true;
        };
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

    void StartAutoplay(const AutoplayFactory& factory) {
        if (!factory) return;
        autoplayer = factory(world, [this](const std::string& message) {
            if (autoplayFailure.empty()) autoplayFailure = message;
            world.RequestQuit();
        });
        world.Module<Input>().AddSource(*autoplayer);
    }

    /// Runs the --command names in order; every name is checked before any runs.
    bool RunCommands(const std::vector<std::string>& names, std::ostream& err) {
        DebugCommands& commands = world.Module<DebugCommands>();
        for (const std::string& name : names)
            if (!commands.Has(name)) {
                std::string known;
                for (const std::string& n : commands.Names()) known += (known.empty() ? "" : ", ") + n;
                err << "velkor: --command " << name << ": there is no debug command of that name (there are: "
                    << (known.empty() ? "none" : known) << ")\n";
                return false;
            }
        for (const std::string& name : names) {
            world.Module<Trace>().Write("command", {{"name", name}});
            std::string failure;
            const ScopedConnection heard = OnCallbackError().SubscribeScoped(
                [&failure](const CallbackError& e) { failure = std::string(e.message); });
            if (!commands.Run(name)) {
                err << "velkor: --command " << name << ": " << failure << "\n";
                return false;
            }
        }
        return true;
    }

    /// Ends the run: the reason, then quit delivered to every component (both traced). The store
    /// is not saved here: that is the save points' work, during the quit. Answers the reason given.
    std::string Finish(std::string reason, std::int64_t frames) {
        if (!firstLevelErrors.empty()) reason = "the first level could not be loaded";
        if (!autoplayFailure.empty()) reason = "the autoplay failed";
        nlohmann::json fields{{"reason", reason}, {"frames", frames}};
        if (reason == kSignalReason) fields["signal"] = SignalName(QuitSignalNumber());
        world.Module<Trace>().Write("run.end", fields);
        world.Quit();
        return reason;
    }

    void Summary(std::ostream& out, const std::string& reason, const std::string& traceFile, double dt) {
        const Time& time = world.GetTime();
        const Visuals& visuals = world.Module<Visuals>();
        int particles = 0;
        for (const ParticleSystem* p : visuals.ParticleSystems()) particles += p->ParticleCount();
        const Trace& trace = world.Module<Trace>();
        char line[256];
        const Scene& scene = world.ActiveScene();
        if (demo && scene.Path().empty())
            out << "Velkor: the built-in demo scene \"" << scene.Name() << "\".\n";
        else if (scene.Path().empty())
            out << "Velkor: no content scene is active (only \"" << scene.Name() << "\").\n";
        else
            out << "Velkor: scene \"" << scene.Name() << "\" (" << scene.Path() << ", build index "
                << scene.BuildIndex() << ").\n";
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
        if (const NavMesh* mesh = world.Module<Navigation>().GetNavMesh(); mesh)
            out << "  navmesh: baked ("
                << count(static_cast<std::size_t>(world.Module<Navigation>().AgentCount()), "agent", "agents")
                << " on it)\n";
        if (script) {
            out << "  script:  " << scriptPath
                << (script->Finished() ? " (every step run)\n" : " (steps left unrun)\n");
        }
        out << "  store:   " << services->Store().Path().string() << "\n";
        out << "  trace:   " << trace.Total() << " events";
        if (!traceFile.empty()) out << ", written to " << traceFile;
        out << "\n  quit:    " << reason;
        if (reason == kSignalReason) out << " (" << SignalName(QuitSignalNumber()) << ")";
        out << "; application quit delivered\n";
    }
};

std::string EndReason(const World& world, bool closed, const char* limit) {
    if (QuitSignalReceived()) return kSignalReason;
    if (closed) return "the window was closed";
    if (world.QuitRequested()) return "quit was requested";
    return limit;
}

/// A camera rig above every other (the live rig drives the main camera) at --camera's pose.
void PlaceViewpoint(World& world, const std::vector<float>& pose) {
    GameObject& view = world.CreateObject("Viewpoint");
    view.GetTransform().SetPositionAndRotation({pose[0], pose[1], pose[2]}, Math::Euler(pose[3], pose[4], 0.0f));
    auto& rig = view.AddComponent<CameraRig>();
    rig.Priority = 1 << 20;
    if (const Camera* camera = Camera::Main(world)) rig.SetFieldOfView(camera->FieldOfView());
}

int RunLoop(Session& session, const RunOptions& options, std::ostream& out, std::ostream& err) {
    World& world = session.world;
    const std::int64_t frames = FramesToRun(options);
    const auto dt = static_cast<float>(options.dt);
    std::int64_t run = 0;
    while (run < frames && KeepRunning(world)) {
        world.Step(dt);
        ++run;
    }
    const std::string reason = session.Finish(
        EndReason(world, false, options.seconds ? "the time limit was reached" : "the frame count was reached"), run);
    if (options.summary) session.Summary(out, reason, options.trace, options.dt);
    return session.EndCode(options, err);
}

}  // namespace

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    Session session;
    nlohmann::json extra{{"dt", options.dt},
                               {"frames", FramesToRun(options)},
                               {"script", options.script.empty() ? nlohmann::json() : nlohmann::json(options.script)}};
    if (options.autoplay) extra["autoplay"] = true;
    if (!session.Prepare(options, "run", extra, false, err) || !session.LoadScript(options.script, err) ||
        !session.RunCommands(options.commands, err))
        return kExitBadInput;
    session.StartAutoplay(options.autoplay);
    return RunLoop(session, options, out, err);
}

int Play(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    const bool screenshot = !options.screenshot.empty();
    if (screenshot) {
        if (const std::string problem = CannotWriteFile(options.screenshot); !problem.empty()) {
            err << "velkor: --screenshot " << options.screenshot << ": " << problem << "\n";
            return kExitBadInput;
        }
    }
    WindowSettings settings;
    settings.mouseAsTouch = options.phone;
    settings.showOverlay = !screenshot;

    // The window decides the screen size, so it opens before the scene is built. SIGTERM and
    // SIGINT are the session's (it quits through its save points), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
    const nlohmann::json extra{{"window", window->Description()},
                               {"script", options.script.empty() ? nlohmann::json() : nlohmann::json(options.script)}};
    if (!session->Prepare(options, "play", extra, true, err) || !session->LoadScript(options.script, err))
        return kExitBadInput;
    window->SetOverlaySeams(
        {[&session] { return session->world.Module<DebugCommands>().Names(); }, session->Runner()});
    World& world = session->world;
    if (options.camera.size() == 5) PlaceViewpoint(world, options.camera);

    if (screenshot) {
        const std::int64_t frames = options.frames > 0 ? options.frames : 1;
        for (std::int64_t i = 1; i <= frames && KeepRunning(world); ++i) {
            if (i == frames) window->RequestCapture();
            world.Step(1.0f / 60.0f);
        }
        session->Finish(EndReason(world, window->Closed(), "the screenshot was taken"), world.GetTime().FrameCount());
        if (!session->firstLevelErrors.empty()) return session->EndCode(options, err);
        if (!window->HasCapture()) {
            err << "velkor: the window closed before the screenshot frame\n";
            return kExitNoWindow;
        }
        if (!WritePng(options.screenshot, window->Capture(), error)) {
            err << "velkor: " << error << "\n";
            return kExitBadInput;
        }
        out << "Wrote " << options.screenshot << " (" << window->Capture().width << "x" << window->Capture().height
            << ", frame " << world.GetTime().FrameCount() << ", " << window->Description() << ", "
            << window->LastFrameStats().drawCalls << " draw calls)\n";
        return session->EndCode(options, err);
    }

    // Real time, but never more than a tenth of a second per frame: a stall is not a leap.
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (KeepRunning(world)) {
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
    return session->EndCode(options, err);
}

}  // namespace Velkor::App

namespace Velkor::App {
namespace {

// Wires every scene of the build list as a run would, with the game's project over a scratch
// store, so that what a content check cannot see (a binding nobody makes, an installer that
// refuses) is reported as the load would meet it.
void CheckWiring(const std::string& root, const ProjectInstallers& installers, const LevelCheck& levelCheck,
                 std::vector<Engine::ContentError>& errors) {
    namespace fs = std::filesystem;
    const fs::path store = fs::temp_directory_path() / ("velkor-validate-" + std::to_string(getpid()) + ".sqlite");
    Engine::LogCapture quiet;  // the loads' own log lines would repeat what is printed below
    std::vector<std::string> scenes;
    {
        World world;
        world.Module<ContentLibrary>().SetRoot(root);
        scenes = world.Module<ContentLibrary>().BuildScenes();
    }
    for (const std::string& path : scenes) {
        RunOptions options;
        options.contentDir = root;
        options.store = store.string();
        options.scene = kDemoScene;  // set up the project; the scene is loaded below
        options.projectInstallers = installers;
        std::ostringstream setup;
        {
            Session session;
            if (!session.Prepare(options, "validate", nlohmann::json::object(), false, setup)) {
                errors.push_back({root, "", 0, 0, "the project cannot be set up: " + setup.str()});
                break;
            }
            session.world.Module<SceneWiring>();
            const auto operation = session.world.Module<SceneManager>().LoadSceneNow(path);
            for (const ContentError& e : operation->Errors()) errors.push_back(e);
            if (levelCheck && operation->IsDone() && operation->Errors().empty()) {
                session.world.Step(1.0f / 60.0f);  // the level's starts run: its navigation mesh bakes
                levelCheck(session.world, path, errors);
            }
        }
        std::error_code ignored;
        fs::remove(store, ignored);
        fs::remove(fs::path(store.string() + "-wal"), ignored);
        fs::remove(fs::path(store.string() + "-shm"), ignored);
    }
}

}  // namespace

int ValidateContent(const std::string& dir, std::ostream& out, std::ostream& err, const ProjectInstallers& installers,
                    const LevelCheck& levelCheck) {
    const std::string root = dir.empty() ? std::string(VELKOR_CONTENT_DIR) : dir;
    std::vector<Engine::ContentError> errors;
    bool ok = Engine::ValidateContentTree(root, errors);
    if (ok && installers) {
        CheckWiring(root, installers, levelCheck, errors);
        ok = errors.empty();
    }
    for (const Engine::ContentError& e : errors) err << e.ToString() << "\n";
    if (!ok) {
        err << "velkor: " << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in " << root << "\n";
        return kExitBadInput;
    }
    out << "velkor: the content in " << root << " is valid\n";
    return kExitOk;
}

}  // namespace Velkor::App
