/*
 * Carries out scene loads at the end of a frame, or at once through LoadSceneNow. A load by path
 * or by valid index waits in one of two queues; the frame hook then builds every immediate load in
 * full and gives the front background load one step. A scene that is built gets wired, the other
 * loaded scenes are unloaded, and only then is it activated. The operation is shared with the
 * caller and carries progress, errors and the unfinished builder from one frame to the next.
 */
#include "engine/content/SceneManager.h"

#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/Builders.h"
#include "engine/services/Log.h"

namespace Engine {

SceneLoadOperation::SceneLoadOperation() = default;
SceneLoadOperation::~SceneLoadOperation() = default;

SceneIdentity IdentityOf(const Scene& scene) { return {scene.Path(), scene.Name(), scene.BuildIndex()}; }

// An object without a scene gives -1.
int BuildIndexOf(const GameObject& object) { return object.GetScene() ? object.GetScene()->BuildIndex() : -1; }

SceneManager::SceneManager(World& world) : m_world(world), m_library(world.Module<ContentLibrary>()) {
    m_world.AddFrameHook(FrameSlot::EndOfFrame, *this);
}

SceneManager::~SceneManager() {
    m_world.RemoveFrameHook(FrameSlot::EndOfFrame, *this);
    // The world is going away with every scene in it; nothing is to be unloaded one by one.
    for (const auto& operation : m_background)
        if (operation->m_builder) operation->m_builder->Release();
}

int SceneManager::SceneCountInBuildSettings() const { return static_cast<int>(m_library.BuildScenes().size()); }

// The queue and the caller share the operation, so a caller that drops it does not cancel the
// load.
std::shared_ptr<SceneLoadOperation> SceneManager::Request(std::string path, bool background) {
    auto operation = std::make_shared<SceneLoadOperation>();
    operation->m_background = background;
    operation->m_path = std::move(path);
    (background ? m_background : m_now).push_back(operation);
    return operation;
}

std::shared_ptr<SceneLoadOperation> SceneManager::RequestIndex(int buildIndex, bool background) {
    const auto& scenes = m_library.BuildScenes();
    // With three scenes in the list, 0 to 2 are queued, while -1 and 3 fall through to an
    // operation that has already failed. That one enters no queue, and its failure is reported
    // before this call returns.
    if (buildIndex >= 0 && buildIndex < static_cast<int>(scenes.size()))
        return Request(scenes[static_cast<std::size_t>(buildIndex)], background);
    auto operation = std::make_shared<SceneLoadOperation>();
    operation->m_failed = true;
    operation->m_errors.push_back({m_library.DisplayName("build.json"), "", 0, 0,
                                   "there is no scene with build index " + std::to_string(buildIndex)});
    Report(*operation);
    return operation;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadScene(int buildIndex) { return RequestIndex(buildIndex, false); }

std::shared_ptr<SceneLoadOperation> SceneManager::LoadScene(std::string_view path) {
    return Request(std::string(path), false);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view path) {
    return Request(std::string(path), true);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    return RequestIndex(buildIndex, true);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneNow(int buildIndex) {
    std::shared_ptr<SceneLoadOperation> operation = LoadScene(buildIndex);
    // Taken out of the queue again, or the end of the frame would load it a second time. A bad
    // index was never queued, so nothing is removed.
    std::erase(m_now, operation);
    // -1 as a size_t is the largest budget there is, so a single Step may build the whole scene.
    if (!operation->m_failed && Build(*operation, static_cast<std::size_t>(-1))) Activate(*operation);
    return operation;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneNow(std::string_view path) {
    std::shared_ptr<SceneLoadOperation> operation = LoadScene(path);
    std::erase(m_now, operation);
    if (Build(*operation, static_cast<std::size_t>(-1))) Activate(*operation);
    return operation;
}

void SceneManager::RunFrameSlot(FrameSlot slot) {
    if (slot != FrameSlot::EndOfFrame) return;
    // Moved out first, because code run by an activation may ask for another load. That request
    // joins the emptied m_now and waits for the next end of frame.
    const std::vector<std::shared_ptr<SceneLoadOperation>> now = std::move(m_now);
    m_now.clear();
    for (const auto& operation : now)
        if (Build(*operation, static_cast<std::size_t>(-1))) Activate(*operation);
    if (m_background.empty()) return;
    // Copies the pointer: handlers run by Activate may append to m_background and so move its
    // elements.
    const std::shared_ptr<SceneLoadOperation> operation = m_background.front();
    const bool ready = Build(*operation, m_objectsPerFrame);
    // A scene first ready in frame N finds m_readySeen still false and only sets it below; frame N
    // + 1 may activate it. While activation is not allowed, the loads behind it wait too.
    if (ready && operation->m_readySeen && operation->m_allowActivation) Activate(*operation);
    operation->m_readySeen = ready;
    if (operation->m_failed || operation->m_done) m_background.erase(m_background.begin());
}

// Returns true once the whole scene is built. The builder stays on the operation, so each call
// continues where the last one stopped.
bool SceneManager::Build(SceneLoadOperation& operation, std::size_t budget) {
    if (operation.m_failed) return false;
    if (!operation.m_builder)
        operation.m_builder =
            std::make_unique<ContentInternal::SceneBuilder>(m_world, m_library, operation.m_path, true);
    ContentInternal::SceneBuilder& builder = *operation.m_builder;
    // False from Step means failure; work that is merely unfinished shows in IsBuilt.
    if (!builder.IsBuilt() && !builder.Step(budget)) {
        Fail(operation);
        return false;
    }
    // Half built gives 0.45; the last tenth is added by Activate.
    operation.m_progress = 0.9f * builder.Progress();
    return builder.IsBuilt();
}

void SceneManager::Fail(SceneLoadOperation& operation) {
    operation.m_failed = true;
    if (operation.m_builder) {
        // Copied before the reset below, which destroys the builder that holds them.
        const auto& errors = operation.m_builder->Errors();
        operation.m_errors.insert(operation.m_errors.end(), errors.begin(), errors.end());
        operation.m_builder.reset();  // takes the half-built scene with it
    }
    Report(operation);
}

void SceneManager::Report(const SceneLoadOperation& operation) {
    for (const ContentError& error : operation.m_errors) Log::Error("scene load failed: " + error.ToString());
    OnSceneLoadFailed.Raise(operation);
}

// Keeps Activate from unloading a scene that a background load is still filling.
bool SceneManager::IsBeingBuilt(const Scene& scene) const {
    for (const auto& operation : m_background)
        if (operation->m_builder && operation->m_builder->GetScene() == &scene) return true;
    return false;
}

void SceneManager::Activate(SceneLoadOperation& operation) {
    // Once released, the scene outlives its builder and IsBeingBuilt no longer matches it.
    Scene& next = *operation.m_builder->Release();
    operation.m_builder.reset();
    Scene& current = m_world.ActiveScene();
    m_world.SetActiveScene(next);
    if (m_wiring) {
        try {
            m_wiring->WireScene(next);
        } catch (const std::exception& e) {
            operation.m_failed = true;
            operation.m_errors.push_back({m_library.DisplayName(operation.m_path), "", 0, 0,
                                          std::string("the scene could not be wired: ") + e.what()});
            // Unwired while its objects still exist. The old scenes are untouched so far, so
            // restoring the active scene is enough.
            m_wiring->UnwireScene(next);
            m_world.UnloadScene(next);
            m_world.SetActiveScene(current);
            Report(operation);
            return;
        }
    }
    // Collected first, so that m_world.Scenes() is not walked while scenes are being unloaded.
    std::vector<Scene*> old;
    for (const auto& scene : m_world.Scenes())
        if (scene.get() != &next && scene.get() != &m_world.PersistentScene() && !IsBeingBuilt(*scene))
            old.push_back(scene.get());
    for (Scene* scene : old) {
        if (m_wiring) m_wiring->UnwireScene(*scene);
        m_world.UnloadScene(*scene);
    }
    m_world.ActivateScene(next);
    m_world.SetActiveScene(next);
    operation.m_progress = 1.0f;
    operation.m_done = true;
    OnSceneActivated.Raise(next);
}

}  // namespace Engine
