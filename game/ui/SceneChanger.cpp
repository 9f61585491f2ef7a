#include "game/ui/SceneChanger.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/core/AdsInstaller.h"
#include "game/core/GameInstaller.h"
#include "game/progression/PlayerBuffing.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor {
namespace {

void TraceIf(Engine::World& world, std::string_view kind, nlohmann::json fields) {
    Engine::Trace& trace = world.Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write(kind, fields);
}

}  // namespace

void SceneChanger::Reset(Engine::World* world) {
    first = -1;
    _isLoading = false;
    s_world = world;
}

Engine::World& SceneChanger::WorldOrThrow(const char* operation) {
    if (s_world) return *s_world;
    if (SceneLoadProgressView* view = SceneLoadProgressView::Instance) return view->GetWorld();
    throw Engine::InvalidOperation(std::string("SceneChanger.") + operation +
                                   ": no game installer has set up the scene changer");
}

void SceneChanger::ChangeScene(std::string_view path) {
    SceneLoadProgressView* view = SceneLoadProgressView::Instance;
    if (!view)
        throw Engine::InvalidOperation("SceneChanger.ChangeScene(\"" + std::string(path) +
                                       "\"): there is no loading screen; the game installer makes it");
    Engine::World& world = view->GetWorld();
    if (_isLoading) {
        TraceIf(world, "scene.change", {{"path", path}, {"accepted", false}, {"reason", "a change is under way"}});
        return;
    }
    if (world.Module<Engine::ContentLibrary>().BuildIndexOf(path) < 0) {
        Engine::Log::Error("SceneChanger.ChangeScene: \"" + std::string(path) +
                           "\" is not a scene of the build list; the change is refused");
        TraceIf(world, "scene.change", {{"path", path}, {"accepted", false}, {"reason", "not in the build list"}});
        return;
    }
    _isLoading = true;
    TraceIf(world, "scene.change", {{"path", path}, {"accepted", true}});
    Engine::Ref<SceneLoadProgressView> shown(view);
    view->SetLevelName(SceneLoadProgressView::LevelNameOf(path));
    view->Enable(ChangeRoutine(
        std::string(path),
        [shown](float progress) {
            if (SceneLoadProgressView* v = shown.Get()) v->UpdateProgress(progress);
        },
        [] {}));
}

Engine::Routine SceneChanger::ChangeRoutine(std::string path, std::function<void(float)> progress,
                                            std::function<void()> done) {
    // However the routine ends (hiding the view stops it mid-change), later changes must work. A
    // stopped routine is dropped at the next routines slot, possibly after a newer change began:
    // only the latest change speaks for `_isLoading`.
    struct Ending {
        std::string path;
        unsigned change;
        bool ended = false;
        void End(Engine::World& world, const char* outcome) {
            ended = true;
            if (change == s_change) _isLoading = false;
            TraceIf(world, "scene.change.end", {{"path", path}, {"outcome", outcome}});
        }
        ~Ending() {
            if (ended) return;
            if (change == s_change) _isLoading = false;
            // Only a live world is told: at teardown the view (and the routine) go with it.
            if (SceneLoadProgressView* view = SceneLoadProgressView::Instance)
                TraceIf(view->GetWorld(), "scene.change.end", {{"path", path}, {"outcome", "stopped"}});
        }
    };
    const unsigned change = ++s_change;
    Ending ending{path, change};

    Engine::World& world = WorldOrThrow("ChangeScene");
    const std::shared_ptr<Engine::SceneLoadOperation> operation =
        world.Module<Engine::SceneManager>().LoadSceneAsync(path);
    if (PlayerBuffing* buffing = GameInstaller::PlayerBuffing) buffing->RemoveAllBuffs();

    Ads::MainAdsManager* ads = Installers::AdsInstaller::AdsInstance;
    if (ads && ads->IsInterstitialLoaded()) {
        const int old = first++;
        if (old >= 0) {
            operation->SetAllowSceneActivation(false);
            TraceIf(world, "scene.hold", {{"path", path}, {"first", first}});
            // One callback for the end and the failure alike. The facade keeps it and may run it
            // again later (a relayed SDK event): by then it finds the activation allowed already.
            Ads::AdCallback release = [operation, &trace = world.Module<Engine::Trace>()] {
                if (operation->AllowSceneActivation()) return;
                operation->SetAllowSceneActivation(true);
                if (trace.IsRecording()) trace.Write("scene.release", {{"path", operation->Path()}});
            };
            ads->InterstitialShow(release, release);
        }
    }

    const char* outcome = "ready";
    for (;;) {
        if (operation->HasFailed()) {
            // The engine has logged why; the current scene stays and the view must not cover it.
            ending.End(world, "failed");
            if (SceneLoadProgressView* view = SceneLoadProgressView::Instance) view->Disable();
            co_return;
        }
        if (operation->IsDone()) {
            outcome = "done";
            break;
        }
        progress(operation->Progress());
        if (operation->Progress() >= 0.9f) break;
        co_await Engine::NextFrame{};
    }
    done();
    ending.End(world, outcome);

    // Ready is not yet active: a scene that cannot be wired fails at its activation, after this
    // change has ended. Its level installer never hides the view, so the view is hidden here,
    // unless a later change has taken the view over meanwhile.
    while (!operation->IsDone() && !operation->HasFailed()) co_await Engine::NextFrame{};
    if (operation->HasFailed() && change == s_change)
        if (SceneLoadProgressView* view = SceneLoadProgressView::Instance) view->Disable();
}

void SceneChanger::LoadFirstScene() { WorldOrThrow("LoadFirstScene").Module<Engine::SceneManager>().LoadScene(1); }

void SceneChanger::ReloadScene() {
    Engine::World& world = WorldOrThrow("ReloadScene");
    Engine::SceneManager& scenes = world.Module<Engine::SceneManager>();
    const Engine::Scene& active = scenes.ActiveScene();
    if (active.BuildIndex() < 0) {
        Engine::Log::Error("SceneChanger.ReloadScene: the active scene \"" + active.Name() +
                           "\" is not in the build list; nothing is reloaded");
        return;
    }
    scenes.LoadScene(active.BuildIndex());
}

}  // namespace Velkor
