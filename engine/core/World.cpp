/*
 * Keeps the object list, the scenes and the component lifecycle, and drives them all through one
 * frame at a time. Objects enter through creation or cloning and are then activated; activation
 * registers behaviours for the update loops, and destruction takes the same path backwards. The
 * object and behaviour lists are walked while hooks change them, so removal writes null into a
 * slot and compaction closes the gaps later. Each object and registered behaviour stores its own
 * slot number, which must match the list whenever a removal uses it.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"

namespace Engine {
namespace {
// Longest stretch of scaled time one frame may feed to the fixed steps, so that a stall does not
// turn into a burst of physics steps.
constexpr double kMaxFixedCatchUp = 1.0 / 3.0;
}  // namespace

World::World() {
    m_behaviours.reserve(1024);
    m_pendingStart.reserve(256);
    m_destroyQueue.reserve(64);
    m_objects.reserve(1024);
    // Both scenes are marked activated directly because no object exists yet that would need
    // waking. The references stay valid when the second scene is added, since the list holds
    // pointers to separately allocated scenes.
    Scene& untitled = CreateScene("Untitled", "", -1);
    untitled.m_activated = true;
    m_activeScene = &untitled;
    Scene& persistent = CreateScene("DontDestroyOnLoad", "", -1);
    persistent.m_activated = true;
    m_persistentScene = &persistent;
}

World::~World() {
    // Every object goes through OnDisable / OnDestroy before the modules it may use are gone.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        // Only roots are passed on, as each takes its subtree along. The size is read again on
        // every turn, so objects that an OnDestroy hook creates are appended and reached too.
        GameObject* go = m_objects[i];
        if (go && !go->GetTransform().Parent()) DestroyObjectNow(*go);
    }
    for (GameObject* go : m_objects) delete go;  // none left but for safety against hooks
    m_objects.clear();
    while (!m_modules.empty()) m_modules.pop_back();
}

// ---- Scenes -------------------------------------------------------------------------------------

Scene& World::CreateScene(std::string name, std::string path, int buildIndex) {
    // The handle comes from a counter that unloading does not turn back, so a later scene does not
    // take over the handle of one that is gone.
    m_scenes.push_back(std::make_unique<Scene>(std::move(name), std::move(path), buildIndex, m_nextSceneHandle++));
    return *m_scenes.back();
}

void World::ActivateScene(Scene& scene) {
    if (scene.m_activated) return;
    // Set before the loop, so an object that an Awake creates in this scene finds it activated
    // already. Such an object is refreshed by its own creation call, which is why the loop can
    // stop at the count taken beforehand.
    scene.m_activated = true;
    const std::size_t count = m_objects.size();
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* go = m_objects[i];
        if (go && go->GetScene() == &scene && !go->GetTransform().Parent()) go->RefreshActivation();
    }
}

void World::UnloadScene(Scene& scene) {
    ENGINE_ASSERT(&scene != m_persistentScene, "the persistent scene cannot be unloaded");
    scene.m_unloading = true;
    // The roots are gathered first because destroying them runs hooks that may append to the
    // object list, which would invalidate a range loop over it.
    std::vector<GameObject*> roots;
    for (GameObject* go : m_objects)
        if (go && go->GetScene() == &scene && !go->GetTransform().Parent()) roots.push_back(go);
    for (GameObject* root : roots) DestroyObjectNow(*root);
    CompactObjects();
    // The pointer is cleared before the erase below frees the scene it refers to.
    if (m_activeScene == &scene) m_activeScene = nullptr;
    std::erase_if(m_scenes, [&scene](const auto& s) { return s.get() == &scene; });
    if (!m_activeScene) {
        // Fall back to the most recent other scene so that new objects always have a home.
        for (auto it = m_scenes.rbegin(); it != m_scenes.rend(); ++it)
            if (it->get() != m_persistentScene) {
                // With Untitled, the persistent scene, A and B in the list, unloading the active B
                // selects A. Unloading A next skips the persistent scene and selects Untitled.
                m_activeScene = it->get();
                break;
            }
        if (!m_activeScene) m_activeScene = m_persistentScene;
    }
}

void World::DontDestroyOnLoad(GameObject& root) {
    // A child is refused because only the subtree below the given object changes scene; its parent
    // would stay behind in another one.
    ENGINE_ASSERT(!root.GetTransform().Parent(), "DontDestroyOnLoad takes a root object: " + root.Name());
    SetSceneRecursive(root, m_persistentScene);
    // The persistent scene is activated from the start, so an object moved out of a scene still
    // waiting for activation can wake up here.
    root.RefreshActivation();
}

void World::SetSceneRecursive(GameObject& object, Scene* scene) {
    object.m_scene = scene;
    for (Transform* child : object.GetTransform().Children()) SetSceneRecursive(child->GetGameObject(), scene);
}

// ---- Objects ------------------------------------------------------------------------------------

GameObject& World::NewObject(std::string name, Scene* scene) {
    auto* go = new GameObject(*this, std::move(name), scene);
    // The index is the slot the object is about to take. DestroyObjectNow uses it to clear that
    // slot without a search.
    go->m_worldIndex = static_cast<std::uint32_t>(m_objects.size());
    m_objects.push_back(go);
    return *go;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    // A child takes its parent's scene even when that is null, so whatever is created under a
    // template object is a template as well.
    GameObject& go = NewObject(std::move(name), parent ? parent->GetGameObject().GetScene() : m_activeScene);
    if (parent) {
        // Both directions of the link are written before the refresh, so Awake and OnEnable
        // already see the object in its place in the hierarchy.
        go.GetTransform().m_parent = parent;
        parent->m_children.push_back(&go.GetTransform());
    }
    go.RefreshActivation();
    return go;
}

GameObject& World::CreateObjectInScene(std::string name, Scene* scene) {
    GameObject& go = NewObject(std::move(name), scene);
    go.RefreshActivation();
    return go;
}

GameObject& World::CloneTree(const GameObject& original, Scene* scene, CloneMap& map) {
    GameObject& copy = NewObject(original.Name(), scene);
    copy.m_tag = original.m_tag;
    copy.m_layer = original.m_layer;
    copy.m_activeSelf = original.m_activeSelf;
    const Transform& from = original.GetTransform();
    Transform& to = copy.GetTransform();
    to.m_localPosition = from.m_localPosition;
    to.m_localRotation = from.m_localRotation;
    to.m_localScale = from.m_localScale;
    to.m_ignoreParentPose = from.m_ignoreParentPose;
    to.InvalidateWorldPose();
    // The object and its transform are entered separately, since a component may refer to either
    // one.
    map.Add(&original, &copy);
    map.Add(&from, &to);
    // Starts at 1 because the first component is the transform, which the new object already has
    // and whose values were copied above.
    for (std::size_t i = 1; i < original.m_components.size(); ++i) {
        const Component& component = *original.m_components[i];
        // The clone may still refer to parts of the original. InstantiateImpl corrects this once
        // the whole tree has been copied.
        Component& clone = copy.Attach(component.Clone());
        map.Add(&component, &clone);
    }
    for (const Transform* child : from.Children()) {
        GameObject& childCopy = CloneTree(child->GetGameObject(), scene, map);
        childCopy.GetTransform().m_parent = &to;
        to.m_children.push_back(&childCopy.GetTransform());
    }
    return copy;
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

GameObject& World::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    return InstantiateImpl(original, parent, &position, &rotation);
}

GameObject& World::InstantiateImpl(const GameObject& original, Transform* parent, const Vector3* position,
                                   const Quaternion* rotation) {
    Scene* scene = parent ? parent->GetGameObject().GetScene() : m_activeScene;
    CloneMap map;
    // CloneTree only appends, so the copy occupies the slots from here on. With 40 entries in the
    // list and a tree of three objects, these are slots 40 to 42.
    const std::size_t first = m_objects.size();
    // The copy is built held, so that nothing wakes up before its references are in place.
    GameObject& root = CloneTree(original, scene, map);
    root.m_held = true;
    // Remapping waits for the complete map, because a component may refer to an object that is
    // cloned after it.
    for (std::size_t i = first; i < m_objects.size(); ++i)
        for (auto& c : m_objects[i]->m_components) c->RemapReferences(map);
    if (parent) {
        root.GetTransform().m_parent = parent;
        parent->m_children.push_back(&root.GetTransform());
    }
    // The pose is applied after the parent link, so the setters work with the final parent. A null
    // pointer keeps the local values copied from the original.
    if (position) root.GetTransform().SetPosition(*position);
    if (rotation) root.GetTransform().SetRotation(*rotation);
    // Listeners run while the copy is still held, so what they set up is in place before the first
    // Awake.
    OnObjectPrepared.Raise(root);
    root.m_held = false;
    root.RefreshActivation();
    return root;
}

void World::Hold(GameObject& root) {
    root.m_held = true;
    root.RefreshActivation();
}

void World::Release(GameObject& root) {
    root.m_held = false;
    root.RefreshActivation();
}

GameObject* World::Find(std::string_view name) const {
    // The first match in creation order wins. Null slots can be met here when a hook searches
    // during destruction, before the list is compacted.
    for (GameObject* go : m_objects)
        if (go && go->GetScene() && go->ActiveInHierarchy() && go->Name() == name) return go;
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (GameObject* go : m_objects)
        if (go && go->GetScene() && go->ActiveInHierarchy() && go->CompareTag(tag)) return go;
    return nullptr;
}

void World::Destroy(GameObject* object) {
    if (!object || object->m_destroyQueued) return;
    // The flag keeps an object from being queued twice. The queue holds a Ref instead of a plain
    // pointer, so an entry whose target dies earlier can be recognised and skipped.
    object->m_destroyQueued = true;
    m_destroyQueue.emplace_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->m_destroyQueued) return;
    // Code throughout the world reaches an object's parent and children through its transform, so
    // an object cannot go on without one.
    if (component == &component->GetGameObject().GetTransform())
        throw InvalidOperation("the transform of " + component->GetGameObject().Name() +
                               " cannot be destroyed; destroy the object instead");
    component->m_destroyQueued = true;
    m_destroyQueue.emplace_back(component);
}

void World::DestroyImmediate(GameObject& object) {
    DestroyObjectNow(object);
    // Compaction moves later objects to lower slots, so an index or iterator into Objects() must
    // not be kept across this call.
    CompactObjects();
}

void World::CompactObjects() {
    // For example, A, null, C becomes A, C, and the index of C changes from 2 to 1. The nulls must
    // go first, since the renumbering dereferences every entry.
    std::erase(m_objects, nullptr);
    for (std::size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_worldIndex = static_cast<std::uint32_t>(i);
}

void World::DestroyObjectNow(GameObject& object) {
    // OnDisable for the whole subtree first, then OnDestroy, as the object goes away whole. It
    // counts as destroy-queued from its OnDisable on, as at the end of a frame, so that a
    // component can tell going away from being hidden.
    object.m_destroyQueued = true;
    // Holding the root switches off the whole subtree through the normal activation path, which is
    // how OnDisable gets delivered.
    object.m_held = true;
    object.RefreshActivation();
    object.VisitHierarchy(true, [this](const GameObject& go) {
        auto& mutableGo = const_cast<GameObject&>(go);
        mutableGo.m_destroyQueued = true;
        ++mutableGo.m_activationEpoch;
        OnObjectDestroying.Raise(mutableGo);
        // The index and the repeated size check allow an OnDestroy hook to add components. Those
        // that never had their Awake get no OnDestroy.
        for (std::size_t i = 0; i < go.m_components.size(); ++i) {
            Component& c = *go.m_components[i];
            if (c.m_awoken) GuardCall(&c, "OnDestroy", [&c] { c.OnDestroy(); });
        }
        return true;
    });
    // Only the top object is unlinked from its parent's list. The lists inside the subtree are
    // cleared as the recursion below returns.
    if (Transform* parent = object.GetTransform().Parent()) std::erase(parent->m_children, &object.GetTransform());
    object.GetTransform().m_parent = nullptr;
    // Delete bottom-up so no child outlives its parent's pointers.
    auto erase = [this](auto& self, GameObject& go) -> void {
        for (Transform* child : go.GetTransform().m_children) self(self, child->GetGameObject());
        go.GetTransform().m_children.clear();
        // The slot is emptied, not erased, so the stored indices of all other objects stay correct
        // until the caller compacts.
        m_objects[go.m_worldIndex] = nullptr;
        delete &go;
    };
    erase(erase, object);
}

void World::DestroyComponentNow(Component& component) {
    GameObject& owner = component.GetGameObject();
    // Deactivating first gives an enabled behaviour its OnDisable before OnDestroy and takes it
    // out of the update lists, which hold plain pointers.
    DeactivateComponent(component);
    if (component.m_awoken) GuardCall(&component, "OnDestroy", [&component] { component.OnDestroy(); });
    auto& list = owner.m_components;
    // This frees the component, so the reference must not be used afterwards.
    std::erase_if(list, [&component](const auto& c) { return c.get() == &component; });
}

void World::ProcessDestroyQueue() {
    if (m_destroyQueue.empty()) return;
    for (std::size_t i = 0; i < m_destroyQueue.size(); ++i) {  // OnDestroy may queue more
        // If a parent and then its child are queued, destroying the parent deletes the child too,
        // and the child's entry yields null here.
        Object* target = m_destroyQueue[i].Get();
        if (!target) continue;
        // The two Destroy overloads are the only ones filling the queue, so a target that is not
        // an object must be a component.
        if (auto* go = dynamic_cast<GameObject*>(target))
            DestroyObjectNow(*go);
        else
            DestroyComponentNow(*static_cast<Component*>(target));
    }
    m_destroyQueue.clear();
    // One compaction serves the whole queue. Until then the holes keep every index valid for the
    // next entry.
    CompactObjects();
}

// ---- Component lifecycle ------------------------------------------------------------------------

void World::ActivateComponent(Component& component) {
    GameObject& go = component.GetGameObject();
    if (!component.m_awoken) {
        // Marked before the call, so an activation triggered from inside Awake cannot run it a
        // second time.
        component.m_awoken = true;
        GuardCall(&component, "Awake", [&component] { component.Awake(); });
        // Awake may have switched its own object off. OnEnable must then wait for the next
        // activation.
        if (!go.ActiveInHierarchy()) return;
    }
    if (!component.IsBehaviour()) return;
    auto& behaviour = static_cast<Behaviour&>(component);
    // The registered check also covers an Awake that already caused this behaviour to be enabled,
    // so OnEnable is not delivered twice.
    if (!behaviour.m_enabled || behaviour.m_registered) return;
    // Registration comes first so that an OnEnable which disables its own behaviour finds
    // something to undo and gets its OnDisable.
    Register(behaviour);
    GuardCall(&behaviour, "OnEnable", [&behaviour] { behaviour.OnEnable(); });
}

void World::DeactivateComponent(Component& component) {
    if (!component.IsBehaviour()) return;
    auto& behaviour = static_cast<Behaviour&>(component);
    // Being registered is what pairs the two hooks: without an earlier registration there is no
    // OnDisable, and a repeated call ends here.
    if (!behaviour.m_registered) return;
    Unregister(behaviour);
    GuardCall(&behaviour, "OnDisable", [&behaviour] { behaviour.OnDisable(); });
}

void World::Register(Behaviour& behaviour) {
    behaviour.m_registered = true;
    behaviour.m_updateIndex = static_cast<std::uint32_t>(m_behaviours.size());
    m_behaviours.push_back(&behaviour);
    // Start runs once in a behaviour's life, so one that is enabled again after its Start does not
    // queue for it.
    if (!behaviour.m_started) m_pendingStart.push_back(&behaviour);
}

void World::Unregister(Behaviour& behaviour) {
    behaviour.m_registered = false;
    // Leaving a hole keeps a running update loop from skipping the neighbour that would otherwise
    // move into this slot.
    m_behaviours[behaviour.m_updateIndex] = nullptr;
    ++m_behaviourHoles;
    // Even a started one: the update loop may start it first and leave its entry waiting here.
    std::replace(m_pendingStart.begin(), m_pendingStart.end(), &behaviour, static_cast<Behaviour*>(nullptr));
}

void World::CompactBehaviours() {
    // Moving entries during a pass would make it skip or repeat behaviours, so the holes stay
    // until no pass is running.
    if (m_behaviourHoles == 0 || m_iterating != 0) return;
    std::size_t out = 0;
    for (Behaviour* b : m_behaviours) {
        if (!b) continue;
        b->m_updateIndex = static_cast<std::uint32_t>(out);
        // Writing in place works because the write position never passes the read position. With
        // A, null, C, the last entry moves from slot 2 to slot 1 and the list shrinks to two.
        m_behaviours[out++] = b;
    }
    m_behaviours.resize(out);
    m_behaviourHoles = 0;
}

void World::RunStarts() {
    for (std::size_t i = 0; i < m_pendingStart.size(); ++i) {  // Start may enable more
        Behaviour* b = m_pendingStart[i];
        // An entry may be null after a disable, or already started by an update loop that reached
        // the behaviour first.
        if (!b || b->m_started || !b->m_registered) continue;
        b->m_started = true;
        GuardCall(b, "Start", [b] { b->Start(); });
    }
    m_pendingStart.clear();
}

template <class F>
void World::ForEachBehaviour(std::string_view callback, F&& call) {
    CompactBehaviours();
    // A counter, not a flag, so that a pass nested in another does not allow compaction when it
    // ends.
    ++m_iterating;
    const std::size_t count = m_behaviours.size();  // those enabled during the loop wait a frame
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = m_behaviours[i];
        if (!b) continue;
        // A behaviour enabled after RunStarts gets its Start here, right before its first
        // callback. One enabled during Update, for instance, starts in the LateUpdate pass of the
        // same frame.
        if (!b->m_started) {
            b->m_started = true;
            GuardCall(b, "Start", [b] { b->Start(); });
            // Start may have disabled the behaviour, which then must not receive the callback.
            if (!b->m_registered) continue;
        }
        GuardCall(b, callback, [&call, b] { call(*b); });
    }
    --m_iterating;
}

template <class F>
void World::ForEachActiveComponent(F&& call) {
    const std::size_t count = m_objects.size();
    // The first bound leaves out objects created by the calls; the second protects the index if
    // the list is compacted meanwhile.
    for (std::size_t i = 0; i < count && i < m_objects.size(); ++i) {
        // The Ref turns null when a call destroys the object, which ends the inner loop before its
        // component list is touched again.
        Ref<GameObject> go(m_objects[i]);
        if (!go || !go->ActiveInHierarchy()) continue;
        for (std::size_t c = 0; go && c < go->m_components.size(); ++c) call(*go->m_components[c]);
    }
}

// ---- The frame ----------------------------------------------------------------------------------

void World::RunHooks(FrameSlot slot) {
    auto& hooks = m_hooks[static_cast<std::size_t>(slot)];
    // Hooks run in the order they were added to the slot.
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        FrameHook& hook = *hooks[i];
        if (m_probe) m_probe->Enter(slot, hook);
        hook.RunFrameSlot(slot);
        if (m_probe) m_probe->Leave(slot, hook);
    }
}

// Nothing checks for duplicates: a hook added twice to a slot runs twice, and one removal takes
// out both entries.
void World::AddFrameHook(FrameSlot slot, FrameHook& hook) { m_hooks[static_cast<std::size_t>(slot)].push_back(&hook); }

void World::RemoveFrameHook(FrameSlot slot, FrameHook& hook) { std::erase(m_hooks[static_cast<std::size_t>(slot)], &hook); }

void World::Step(float deltaSeconds) {
    if (!(deltaSeconds > 0.0f)) deltaSeconds = 0.0f;  // also catches NaN
    Time& t = m_time;
    ++t.m_frameCount;
    t.m_unscaledDeltaTime = deltaSeconds;
    // Gameplay time follows the scale while unscaled time does not. At a scale of 0.5, a frame of
    // 0.02 seconds advances them by 0.01 and 0.02.
    t.m_deltaTime = deltaSeconds * t.m_timeScale;
    t.m_time += t.m_deltaTime;
    t.m_unscaledTime += deltaSeconds;

    RunHooks(FrameSlot::Input);
    RunStarts();

    // The remainder carries over between frames. With a step of 0.02, a frame of 0.05 scaled
    // seconds runs two steps and leaves 0.01, while a stall of 2 seconds adds only a third of a
    // second, enough for 16 steps.
    t.m_fixedAccumulator += std::min(static_cast<double>(t.m_deltaTime), kMaxFixedCatchUp);
    const double step = t.m_fixedDeltaTime;
    // The small tolerance lets a sum that rounding left just short of a full step still count as
    // one. The step must be above zero for the loop to end.
    while (t.m_fixedAccumulator + 1e-9 >= step) {
        t.m_fixedAccumulator -= step;
        t.m_fixedTime += step;
        t.m_inFixedStep = true;
        RunHooks(FrameSlot::FixedStep);
        ForEachBehaviour("FixedUpdate", [](Behaviour& b) { b.FixedUpdate(); });
        t.m_inFixedStep = false;
    }
    // A step granted by the tolerance can leave a tiny negative remainder, which is dropped here.
    if (t.m_fixedAccumulator < 0.0) t.m_fixedAccumulator = 0.0;

    ForEachBehaviour("Update", [](Behaviour& b) { b.Update(); });
    RunHooks(FrameSlot::Tick);
    RunHooks(FrameSlot::Routines);
    RunHooks(FrameSlot::Animation);
    RunHooks(FrameSlot::Timelines);
    RunHooks(FrameSlot::Tweens);
    ForEachBehaviour("LateUpdate", [](Behaviour& b) { b.LateUpdate(); });
    RunHooks(FrameSlot::LateTick);
    RunHooks(FrameSlot::Audio);
    RunHooks(FrameSlot::Render);
    // Queued objects are destroyed after rendering, so they still take part in the whole frame,
    // and before the last slot, whose hooks find them gone.
    ProcessDestroyQueue();
    RunHooks(FrameSlot::EndOfFrame);
}

int World::RunFrames(int frames, float deltaSeconds) {
    int run = 0;
    // The request is tested between frames, so the frame that makes it still completes. If it
    // comes in the third of ten frames, the result is 3; if it was made earlier, no frame runs.
    while (run < frames && !m_quitRequested) {
        Step(deltaSeconds);
        ++run;
    }
    return run;
}

void World::SendApplicationPause(bool paused) {
    OnApplicationPaused.Raise(paused);
    ForEachActiveComponent([paused](Component& c) {
        GuardCall(&c, "OnApplicationPause", [&c, paused] { c.OnApplicationPause(paused); });
    });
}

void World::Quit() {
    if (m_quit) return;
    // Set before anything is raised, so a listener or component that calls Quit again returns at
    // once.
    m_quit = true;
    OnApplicationQuitting.Raise();
    ForEachActiveComponent([](Component& c) { GuardCall(&c, "OnApplicationQuit", [&c] { c.OnApplicationQuit(); }); });
}

}  // namespace Engine
