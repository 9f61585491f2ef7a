#pragma once
/// Scene loading: by build index or by path, at once (at the end of the frame) or in the background
/// (a little every frame), each load replacing the loaded scene.
///
/// A load builds the new scene's objects held inactive, with every field and reference set and
/// `OnValidate` run; then the new scene is wired (`ISceneWiring::WireScene`: its container installs
/// and injects every object, inactive ones included; it is the active scene meanwhile, so objects
/// made while wiring belong to it); then the old scene is torn down (`ISceneWiring::UnwireScene`,
/// then its objects are destroyed); only then is the new one activated, so that `Awake` and
/// `OnEnable` run with every dependency and reference in place. Objects of the persistent scene
/// (`World::DontDestroyOnLoad`) survive every load.
///
/// A load that fails, in its content or in its wiring, changes nothing: the half-built scene goes
/// and the current one stays and plays on. Every error is written to the debug log, with its file,
/// JSON pointer and what was expected, and `OnSceneLoadFailed` is raised.
///
/// All of this happens at the end of the frame (FrameSlot::EndOfFrame), never inside the call that
/// asked for it. Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/core/World.h"
#include "engine/events/Event.h"

namespace Engine {

class ContentLibrary;

namespace ContentInternal {
class SceneBuilder;
}

/// The hook through which the dependency container wires scenes.
class ISceneWiring {
public:
    virtual ~ISceneWiring() = default;
    /// The scene's objects exist, held inactive, fields and references set: install the scene's
    /// bindings and inject every object, inactive ones included. Must not activate anything. An
    /// exception fails the load: the scene is then unwired and unloaded, and the scenes loaded
    /// before it stay as they were.
    virtual void WireScene(Scene& scene) = 0;
    /// The scene is about to be unloaded and its objects still exist: dispose its container.
    virtual void UnwireScene(Scene& scene) = 0;
};

/// One load, shared by the scene manager and whoever asked for it.
class SceneLoadOperation {
public:
    SceneLoadOperation();
    ~SceneLoadOperation();
    SceneLoadOperation(const SceneLoadOperation&) = delete;
    SceneLoadOperation& operator=(const SceneLoadOperation&) = delete;

    /// [0, 1]: 0.9 once the scene is ready to activate, 1 once it is active.
    float Progress() const { return m_progress; }
    /// True once the new scene is the active one.
    bool IsDone() const { return m_done; }
    /// While false, a ready scene waits (progress 0.9, not done). True unless set otherwise.
    bool AllowSceneActivation() const { return m_allowActivation; }
    void SetAllowSceneActivation(bool allow) { m_allowActivation = allow; }
    /// True when the scene could not be loaded; it then never becomes done.
    bool HasFailed() const { return m_failed; }
    const std::vector<ContentError>& Errors() const { return m_errors; }
    /// The scene's path, as asked for or as the build list gives it.
    const std::string& Path() const { return m_path; }

private:
    friend class SceneManager;
    std::string m_path;
    bool m_background = false;
    float m_progress = 0.0f;
    bool m_done = false;
    bool m_allowActivation = true;
    bool m_failed = false;
    bool m_readySeen = false;  // was ready at the end of an earlier frame
    std::vector<ContentError> m_errors;
    std::unique_ptr<ContentInternal::SceneBuilder> m_builder;
};

/// What stays the same when a scene is loaded again (a restart) and tells different scenes apart.
struct SceneIdentity {
    std::string path;
    std::string name;
    int buildIndex = -1;

    friend bool operator==(const SceneIdentity&, const SceneIdentity&) = default;
};
SceneIdentity IdentityOf(const Scene& scene);

/// The build index of the scene an object belongs to; -1 for template objects (and for objects of
/// scenes outside the build list).
int BuildIndexOf(const GameObject& object);

class SceneManager final : public WorldModule, private FrameHook {
public:
    explicit SceneManager(World& world);
    ~SceneManager() override;

    /// The container's hook (may be null: scenes are then activated unwired). Not owned.
    void SetWiring(ISceneWiring* wiring) { m_wiring = wiring; }

    /// Loads the scene at the end of this frame, replacing the loaded one. An index or path outside
    /// the build list fails the operation (it is never done).
    std::shared_ptr<SceneLoadOperation> LoadScene(int buildIndex);
    std::shared_ptr<SceneLoadOperation> LoadScene(std::string_view path);
    /// Loads in the background, a share of the objects every frame. A scene that is ready (built)
    /// at the end of frame N waits there for a frame: it activates at the end of frame N + 1 at
    /// the earliest, and later at the end of the first frame in which its activation is allowed;
    /// until then it reports progress 0.9 and is not done, so whoever polls it once per frame sees
    /// it ready before it activates. Background loads run one after another, in the order asked.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view path);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
    /// Loads now, for start-up and tests: not from inside a frame or a hook of the loaded scene.
    std::shared_ptr<SceneLoadOperation> LoadSceneNow(int buildIndex);
    std::shared_ptr<SceneLoadOperation> LoadSceneNow(std::string_view path);

    /// The scene new objects go to and the game plays in.
    Scene& ActiveScene() const { return m_world.ActiveScene(); }
    /// The number of scenes in the build list.
    int SceneCountInBuildSettings() const;
    /// Objects a background load builds per frame (at least 1; 500 by default).
    void SetObjectsPerFrame(std::size_t count) { m_objectsPerFrame = count > 0 ? count : 1; }

    /// Raised for a scene just activated.
    Event<Scene&> OnSceneActivated;
    /// Raised for a load that failed, after its errors were logged.
    Event<const SceneLoadOperation&> OnSceneLoadFailed;

private:
    void RunFrameSlot(FrameSlot slot) override;
    std::shared_ptr<SceneLoadOperation> Request(std::string path, bool background);
    std::shared_ptr<SceneLoadOperation> RequestIndex(int buildIndex, bool background);
    void Fail(SceneLoadOperation& operation);
    void Report(const SceneLoadOperation& operation);
    bool Build(SceneLoadOperation& operation, std::size_t budget);
    void Activate(SceneLoadOperation& operation);
    bool IsBeingBuilt(const Scene& scene) const;

    World& m_world;
    ContentLibrary& m_library;
    ISceneWiring* m_wiring = nullptr;
    std::vector<std::shared_ptr<SceneLoadOperation>> m_now;
    std::vector<std::shared_ptr<SceneLoadOperation>> m_background;
    std::size_t m_objectsPerFrame = 500;
};

}  // namespace Engine
