#pragma once
/// The world: owns scenes, objects, time, random, engine modules, and runs the frame.
///
/// One frame (`Step`), in order:
///  1. input (FrameSlot::Input);
///  2. `Start` of behaviours enabled since the last frame;
///  3. fixed steps as the accumulated scaled time allows: FrameSlot::FixedStep (physics, triggers),
///     then every `FixedUpdate`;
///  4. every `Update`, then FrameSlot::Tick (the containers' tickables);
///  5. FrameSlot::Routines; 6. FrameSlot::Animation, then FrameSlot::Timelines; 7. FrameSlot::Tweens;
///  8. every `LateUpdate`, then FrameSlot::LateTick, then FrameSlot::Audio (sounds hear the
///     frame's final positions);
///  9. FrameSlot::Render;
/// 10. deferred destruction, then FrameSlot::EndOfFrame (pending scene loads and activation).
///
/// Application messages (`SendApplicationPause`, `Quit`) go to every component of every object
/// that is active in the hierarchy, enabled or not.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/events/Event.h"

namespace Engine {

enum class FrameSlot : int {
    Input,
    FixedStep,
    Tick,
    Routines,
    Animation,
    Timelines,
    Tweens,
    LateTick,
    Audio,
    Render,
    EndOfFrame,
    Count
};

/// Work an engine module does at a slot of the frame. It may create and destroy objects (deferred
/// as usual) but must not add or remove frame hooks of the slot it is running in.
class FrameHook {
public:
    virtual ~FrameHook() = default;
    virtual void RunFrameSlot(FrameSlot slot) = 0;
};

/// Told around every frame hook's run, so that a profiler or benchmark can split a frame by
/// module (tell modules apart by `typeid(hook)`).
class FrameProbe {
public:
    virtual ~FrameProbe() = default;
    virtual void Enter(FrameSlot slot, const FrameHook& hook) = 0;
    virtual void Leave(FrameSlot slot, const FrameHook& hook) = 0;
};

/// A per-world engine service (routine scheduler, tween runner, physics world...), made on first
/// use by `World::Module<T>()` with `T(World&)`, destroyed with the world after every object.
class WorldModule {
public:
    virtual ~WorldModule() = default;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& GetTime() { return m_time; }
    const Time& GetTime() const { return m_time; }
    Random& GetRandom() { return m_random; }

    // ---- Scenes -------------------------------------------------------------------------------
    /// A new scene; its objects stay inactive until `ActivateScene`.
    Scene& CreateScene(std::string name, std::string path, int buildIndex);
    /// Activates every root of the scene (Awake / OnEnable run now).
    void ActivateScene(Scene& scene);
    /// Destroys every object of the scene now and forgets it. Not from inside a hook of its objects.
    void UnloadScene(Scene& scene);
    /// The scene new objects go to. The world starts with an activated scene "Untitled".
    Scene& ActiveScene() { return *m_activeScene; }
    void SetActiveScene(Scene& scene) { m_activeScene = &scene; }
    /// The scene whose objects survive scene changes (project context, loading screen).
    Scene& PersistentScene() { return *m_persistentScene; }
    /// Moves a root object (and its subtree) to the persistent scene.
    void DontDestroyOnLoad(GameObject& root);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return m_scenes; }

    // ---- Objects ------------------------------------------------------------------------------
    /// A new object under `parent` (in its scene) or a root of the active scene.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// A new root object of `scene`; a null scene makes a template object (never active).
    GameObject& CreateObjectInScene(std::string name, Scene* scene);
    /// A deep copy of `original` and its subtree; references inside the tree point into the copy.
    /// The copy is wired (OnObjectPrepared) before it is activated.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    /// Raised for the root of every copy made by Instantiate, after the copy is complete and
    /// before it is activated: the container injects here. Listeners must not destroy the copy.
    Event<GameObject&> OnObjectPrepared;
    /// Raised for every object just before it is destroyed (after its OnDisable, before OnDestroy).
    Event<GameObject&> OnObjectDestroying;

    /// Holds an object (and its subtree) inactive while it is built; `Release` activates it.
    void Hold(GameObject& root);
    void Release(GameObject& root);

    /// Destroys at the end of the frame (children with it). Null and repeated calls are harmless.
    void Destroy(GameObject* object);
    /// Destroys a component at the end of the frame; the transform cannot be destroyed.
    void Destroy(Component* component);
    /// Destroys now, delivering OnDisable and OnDestroy. Not for use inside a hook of the object.
    void DestroyImmediate(GameObject& object);

    /// The first component of type T on a scene object (template objects excluded).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const GameObject* go : m_objects) {
            if (!go || !go->GetScene() || (!includeInactive && !go->ActiveInHierarchy())) continue;
            if (T* c = go->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (const GameObject* go : m_objects) {
            if (!go || !go->GetScene() || (!includeInactive && !go->ActiveInHierarchy())) continue;
            go->GetComponents<T>(out);
        }
    }
    /// The first active scene object with this name, or null.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    /// Every live object, in creation order (template objects included).
    const std::vector<GameObject*>& Objects() const { return m_objects; }

    // ---- The frame ----------------------------------------------------------------------------
    /// Runs one frame of `deltaSeconds` unscaled seconds (negative or NaN counts as 0).
    void Step(float deltaSeconds);
    /// Runs `frames` frames of `deltaSeconds` each, stopping early when a quit was requested.
    /// Returns the number of frames run. Does not deliver quit; call `Quit` for that.
    int RunFrames(int frames, float deltaSeconds);
    void SendApplicationPause(bool paused);
    /// Delivers OnApplicationQuit once; later calls do nothing.
    void Quit();
    /// Raised by `SendApplicationPause` and by the first `Quit`, before the components hear of it
    /// (the trace records them here). Listeners must not destroy objects immediately.
    Event<bool> OnApplicationPaused;
    Event<> OnApplicationQuitting;
    bool HasQuit() const { return m_quit; }
    /// The game asks to quit (as closing the window does); the run loop calls `Quit`.
    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }

    // ---- Engine modules -----------------------------------------------------------------------
    template <class T>
    T& Module() {
        if (T* found = FindModule<T>()) return *found;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        m_modules.push_back({&TypeKey<T>::key, std::move(owned)});
        return ref;
    }
    template <class T>
    T* FindModule() const {
        for (const auto& m : m_modules)
            if (m.key == &TypeKey<T>::key) return static_cast<T*>(m.module.get());
        return nullptr;
    }
    void AddFrameHook(FrameSlot slot, FrameHook& hook);
    void RemoveFrameHook(FrameSlot slot, FrameHook& hook);
    /// One probe at most, not owned; null (the default) for none.
    void SetFrameProbe(FrameProbe* probe) { m_probe = probe; }

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;

    template <class T>
    struct TypeKey {
        static constexpr char key = 0;
    };
    struct ModuleEntry {
        const void* key;
        std::unique_ptr<WorldModule> module;
    };

    GameObject& NewObject(std::string name, Scene* scene);
    void ActivateComponent(Component& component);
    void DeactivateComponent(Component& component);
    void Register(Behaviour& behaviour);
    void Unregister(Behaviour& behaviour);
    void RunStarts();
    template <class F>
    void ForEachBehaviour(std::string_view callback, F&& call);
    void CompactBehaviours();
    void RunHooks(FrameSlot slot);
    void ProcessDestroyQueue();
    void DestroyObjectNow(GameObject& object);
    /// Drops the holes destruction left in the object list and renumbers the rest.
    void CompactObjects();
    void DestroyComponentNow(Component& component);
    GameObject& InstantiateImpl(const GameObject& original, Transform* parent, const Vector3* position,
                                const Quaternion* rotation);
    GameObject& CloneTree(const GameObject& original, Scene* scene, CloneMap& map);
    void SetSceneRecursive(GameObject& object, Scene* scene);
    template <class F>
    void ForEachActiveComponent(F&& call);

    Time m_time;
    Random m_random;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    Scene* m_activeScene = nullptr;
    Scene* m_persistentScene = nullptr;
    std::uint32_t m_nextSceneHandle = 1;

    std::vector<GameObject*> m_objects;  // owned; null holes are compacted after destruction
    std::vector<Behaviour*> m_behaviours;
    std::size_t m_behaviourHoles = 0;
    int m_iterating = 0;
    std::vector<Behaviour*> m_pendingStart;
    std::vector<Ref<Object>> m_destroyQueue;

    std::array<std::vector<FrameHook*>, static_cast<std::size_t>(FrameSlot::Count)> m_hooks;
    FrameProbe* m_probe = nullptr;
    std::vector<ModuleEntry> m_modules;
    bool m_quit = false;
    bool m_quitRequested = false;
};

}  // namespace Engine
