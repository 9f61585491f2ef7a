/*
 * Hangs containers on the project, scenes and objects, and drives their set-up, ticking and
 * disposal. Trees enter through InstallProject, InstallScene, InjectHierarchy or the OnPrepared
 * handler; each fills a local Wiring through Collect, which makes containers and queues
 * components, and hands it to Finish, which installs, injects and wires. Instantiate passes its
 * settings to OnPrepared through the m_overrides stack, since the world's own copy call sits
 * between them. A project context has to be installed before the first scene, because InstallScene
 * wires the project container and closes it to later installation.
 */
#include "engine/di/Contexts.h"

#include <algorithm>
#include <exception>

#include "engine/core/Scene.h"
#include "engine/services/Log.h"

namespace Engine::DI {
namespace {

// Walks up the parents and prepends each name, so "Gun" under "Hand" under "Player" gives
// "Player/Hand/Gun".
std::string PathOf(const GameObject& object) {
    std::string path = object.Name();
    for (const Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
        path = t->GetGameObject().Name() + "/" + path;
    return path;
}

// Collect leaves these out of injection: they set containers up rather than being served by them.
bool IsContextOrInstaller(Component& component) {
    return dynamic_cast<ObjectContext*>(&component) || dynamic_cast<SceneContext*>(&component) ||
           dynamic_cast<ProjectContext*>(&component) || dynamic_cast<Installer*>(&component);
}

// A copied context starts with the original's references; remapping by the clone map points them
// at the installers of the copy.
void RemapAll(std::vector<Ref<Component>>& refs, const CloneMap& map) {
    for (Ref<Component>& ref : refs) ref = map.Remap(ref);
}

// Logs a failed disposal instead of passing the exception on, so OnDestroying can go on to the
// object's other containers.
void DisposeLogged(Container& container) {
    try {
        container.Dispose();
    } catch (const std::exception& e) {
        Log::Error("tearing down container \"" + container.Name() + "\": " + e.what());
    }
}

// Makes `scene` the active one for the life of the guard, so that new roots go there.
class ActiveSceneGuard {
public:
    ActiveSceneGuard(World& world, Scene* scene) : m_world(world), m_previous(&world.ActiveScene()) {
        // With a null scene the active one stays as it is; the destructor still sets the previous
        // scene again.
        if (scene) world.SetActiveScene(*scene);
    }
    ~ActiveSceneGuard() { m_world.SetActiveScene(*m_previous); }
    ActiveSceneGuard(const ActiveSceneGuard&) = delete;
    ActiveSceneGuard& operator=(const ActiveSceneGuard&) = delete;

private:
    World& m_world;
    Scene* m_previous;
};

World& WorldOf(Container& home, const char* what) {
    World* world = home.GetWorld();
    if (!world)
        throw ResolveError(std::string(what) + " needs a world, and container \"" + home.Name() + "\" has none", "", "",
                           home.Name());
    return *world;
}

}  // namespace

// ---- Context components -------------------------------------------------------------------------

void ProjectContext::RemapReferences(const CloneMap& map) { RemapAll(Installers, map); }
void SceneContext::RemapReferences(const CloneMap& map) { RemapAll(Installers, map); }
void ObjectContext::RemapReferences(const CloneMap& map) { RemapAll(Installers, map); }
SceneContext::~SceneContext() = default;
ObjectContext::~ObjectContext() = default;

// ---- The module ---------------------------------------------------------------------------------

struct Contexts::Wiring {
    struct Pending {
        // Held as a Ref because injecting one component may destroy another that is still queued;
        // Finish skips those.
        Ref<Component> component;
        Container* container;
    };
    std::vector<Container*> toWire;  // already installed (project, scene), wired first
    std::vector<ObjectContext*> newContexts;
    std::vector<Pending> pending;
};

Contexts::Contexts(World& world) : m_world(world) {
    m_world.AddFrameHook(FrameSlot::Tick, *this);
    m_world.AddFrameHook(FrameSlot::LateTick, *this);
    m_prepared = m_world.OnObjectPrepared.SubscribeScoped([this](GameObject& root) { OnPrepared(root); });
    m_destroying = m_world.OnObjectDestroying.SubscribeScoped([this](GameObject& object) { OnDestroying(object); });
}

Contexts::~Contexts() {
    m_world.RemoveFrameHook(FrameSlot::Tick, *this);
    m_world.RemoveFrameHook(FrameSlot::LateTick, *this);
    // Reset here, in the body, so the project container goes while the other members, the event
    // subscriptions among them, still exist.
    m_project.reset();
}

// Only creates the container; it neither installs nor wires it, so bindings can still be added
// until InstallProject or InstallScene does.
Container& Contexts::Project() {
    if (!m_project)
        m_project = std::make_unique<Container>("Project", nullptr,
                                                Container::Place{&m_world, &m_world.PersistentScene(), nullptr});
    return *m_project;
}

void Contexts::InstallAll(Container& container, const std::vector<Ref<Component>>& installers, const Component& owner) {
    // Entries are counted from 1 in these messages: the one OnValidate calls "Installers/0" is
    // "installer 1" here.
    for (std::size_t i = 0; i < installers.size(); ++i) {
        const std::string which =
            owner.TypeName() + " on \"" + PathOf(owner.GetGameObject()) + "\": installer " + std::to_string(i + 1);
        Component* component = installers[i].Get();
        if (!component) throw InvalidOperation(which + " is missing (empty or destroyed)");
        auto* installer = dynamic_cast<Installer*>(component);
        if (!installer) throw InvalidOperation(which + " (" + component->TypeName() + ") is not an installer");
        container.Install(*installer);
    }
}

Container& Contexts::InstallProject(GameObject* contextObject) {
    if (m_projectInstalled) throw InvalidOperation("the project container is installed once per run");
    Container& project = Project();
    // Catches a container that was wired or disposed of through Project() directly, without the
    // installed flag being set.
    if (project.IsWired() || project.IsDisposed())
        throw InvalidOperation("the project container must be installed before any scene");
    // Set before any installer runs, so that a copy with a ProjectContext prepared meanwhile is
    // wired as an ordinary tree instead of coming back here. It stays set if an installer throws,
    // so a second attempt is refused.
    m_projectInstalled = true;
    ProjectContext* context = nullptr;
    if (contextObject) {
        context = contextObject->GetComponent<ProjectContext>();
        if (!context)
            throw InvalidOperation("project context object \"" + contextObject->Name() + "\" has no ProjectContext");
        // Only a root can need the move: a context object with a parent stays where its parent is.
        if (!contextObject->GetTransform().Parent() && contextObject->GetScene() != &m_world.PersistentScene())
            m_world.DontDestroyOnLoad(*contextObject);
        // Remembered so that OnDestroying can tell when to dispose of the project container.
        m_projectObject = contextObject;
    }
    if (context) {
        for (std::size_t i = 0; i < context->AssetInstallers.size(); ++i) {
            Installer* installer = context->AssetInstallers[i];
            if (!installer)
                throw InvalidOperation("ProjectContext: asset installer " + std::to_string(i + 1) + " is missing");
            project.Install(*installer);
        }
        InstallAll(project, context->Installers, *context);
    }
    Wiring wiring;
    // Wired by Finish ahead of the object contexts in the project's own tree, whose containers are
    // its children.
    wiring.toWire.push_back(&project);
    if (contextObject) Collect(wiring, *contextObject, project);
    Finish(wiring);
    return project;
}

Container* Contexts::InstallScene(Scene& scene) {
    if (std::find(m_installedScenes.begin(), m_installedScenes.end(), scene.Handle()) != m_installedScenes.end())
        throw InvalidOperation("scene \"" + scene.Name() + "\" is already installed");
    Container& project = Project();
    if (!project.IsWired()) {
        // Wiring an uninstalled project here ends the chance to configure it: a later
        // InstallProject throws.
        m_projectInstalled = true;
        project.Wire();
    }

    // Collected before any scene installer runs, so objects that installers create are not in this
    // list.
    std::vector<GameObject*> roots;
    std::vector<SceneContext*> found;
    for (GameObject* go : m_world.Objects()) {
        if (!go || go->GetScene() != &scene) continue;
        if (!go->GetTransform().Parent()) roots.push_back(go);
        if (auto* context = go->GetComponent<SceneContext>()) found.push_back(context);
    }
    // Checked before the handle is recorded, so this failure does not mark the scene as installed.
    if (found.size() > 1)
        throw InvalidOperation("scene \"" + scene.Name() + "\" has " + std::to_string(found.size()) +
                               " SceneContext components; it may have one");
    // Recorded before the installers run; if one throws, the scene still counts as installed.
    m_installedScenes.push_back(scene.Handle());

    Wiring wiring;
    Container* sceneContainer = nullptr;
    if (!found.empty()) {
        SceneContext& context = *found.front();
        context.m_container =
            std::make_unique<Container>("Scene " + scene.Name(), &project, Container::Place{&m_world, &scene, nullptr});
        sceneContainer = context.m_container.get();
        // Drops references to contexts that have been destroyed, so the list does not grow with
        // each scene loaded.
        std::erase_if(m_sceneContexts, [](const Ref<SceneContext>& ref) { return !ref; });
        // Registered before its installers run, so that SceneContainer already finds it for
        // objects they instantiate into this scene.
        m_sceneContexts.emplace_back(&context);
        InstallAll(*sceneContainer, context.Installers, context);
        wiring.toWire.push_back(sceneContainer);
    }
    for (GameObject* root : roots) Collect(wiring, *root, sceneContainer ? *sceneContainer : project);
    Finish(wiring);
    return sceneContainer;
}

// Searches from the parent upwards and leaves out the root's own context, because Collect deals
// with that one and needs the container around it.
Container& Contexts::OuterContainer(const GameObject& root) {
    if (const Transform* parent = root.GetTransform().Parent()) return NearestContainer(parent->GetGameObject());
    if (root.GetScene())
        if (Container* scene = SceneContainer(*root.GetScene())) return *scene;
    return Project();
}

// A second call on the same tree would keep the existing object containers and not run their
// installers again, but would pass every queued component to InjectComponent once more.
void Contexts::InjectHierarchy(GameObject& root) {
    Wiring wiring;
    Collect(wiring, root, OuterContainer(root));
    Finish(wiring);
}

Container& Contexts::NearestContainer(const GameObject& object) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        const ObjectContext* context = t->GetGameObject().GetComponent<ObjectContext>();
        // A context without a container, or with a disposed one, is passed over and the search
        // goes on with the next ancestor.
        if (context && context->m_container && !context->m_container->IsDisposed()) return *context->m_container;
    }
    if (object.GetScene())
        if (Container* scene = SceneContainer(*object.GetScene())) return *scene;
    return Project();
}

Container* Contexts::SceneContainer(const Scene& scene) const {
    for (const Ref<SceneContext>& ref : m_sceneContexts) {
        const SceneContext* context = ref.Get();
        if (context && context->GetGameObject().GetScene() == &scene && context->m_container &&
            !context->m_container->IsDisposed())
            return context->m_container.get();
    }
    return nullptr;
}

GameObject& Contexts::Instantiate(const GameObject& original, Container& container, InstantiateOptions options) {
    // The name and installer are moved out of the options, but the parent is left in place for the
    // call below.
    m_overrides.push_back({&container, options.inactive, std::move(options.install), std::move(options.name), false});
    // Pops the entry on return and on a throw alike; a leftover unused entry would be applied to
    // the next unrelated copy.
    struct Pop {
        std::vector<Override>& overrides;
        ~Pop() { overrides.pop_back(); }
    } pop{m_overrides};
    return m_world.Instantiate(original, options.parent);
}

// ---- Wiring trees -------------------------------------------------------------------------------

void Contexts::Collect(Wiring& wiring, GameObject& object, Container& current) {
    Container* here = &current;
    if (ObjectContext* context = object.GetComponent<ObjectContext>()) {
        // A context that already has a container keeps it and is not listed as new, so its
        // installers do not run twice.
        if (!context->m_container) {
            context->m_container = std::make_unique<Container>("Object " + PathOf(object), &current,
                                                               Container::Place{&m_world, object.GetScene(), &object});
            // Added before the children are visited, so outer contexts precede inner ones and
            // Finish installs and wires them in that order.
            wiring.newContexts.push_back(context);
        }
        here = context->m_container.get();
    }
    // The object's own components go to its own context's container, not to the one outside. With
    // a context on "Player", components on both "Player" and its child "Gun" use the Player
    // container.
    for (const auto& component : object.Components()) {
        if (IsContextOrInstaller(*component) || !Internal::FindInjection(*component)) continue;
        wiring.pending.push_back({Ref<Component>(component.get()), here});
    }
    for (const Transform* child : object.GetTransform().Children()) Collect(wiring, child->GetGameObject(), *here);
}

void Contexts::Finish(Wiring& wiring) {
    // All new containers are configured before the first injection, so no component resolves from
    // one whose installers have yet to run. For a scene holding A with B inside, both with
    // contexts: install A, B; inject all; wire the scene, A, B.
    for (ObjectContext* context : wiring.newContexts) {
        InstallAll(*context->m_container, context->Installers, *context);
        if (context->m_install) context->m_install(*context->m_container);
    }
    for (const Wiring::Pending& pending : wiring.pending)
        if (Component* component = pending.component.Get()) pending.container->InjectComponent(*component);
    for (Container* container : wiring.toWire) container->Wire();
    for (ObjectContext* context : wiring.newContexts) context->m_container->Wire();
}

void Contexts::OnPrepared(GameObject& root) {
    // The copy made by our own Instantiate is the first one prepared after it was asked for.
    Override* given = nullptr;
    // The used flag matters for nesting: objects instantiated while this copy is being wired find
    // the entry spent and are wired by their own surroundings.
    if (!m_overrides.empty() && !m_overrides.back().used) {
        given = &m_overrides.back();
        given->used = true;
    }
    // Copies requested through Contexts::Instantiate do not take this path, even when they carry a
    // ProjectContext.
    if (!given && !m_projectInstalled && root.GetComponent<ProjectContext>()) {
        InstallProject(&root);
        return;
    }
    Container& outer = given ? *given->container : OuterContainer(root);
    if (given && given->inactive) root.SetActive(false);
    // Renamed before Collect, because the container's name is built from the object's path.
    if (given && !given->name.empty()) root.SetName(given->name);
    Wiring wiring;
    Collect(wiring, root, outer);
    if (given && given->install) {
        // The context must be among those made just now; Finish runs extra installers for new
        // contexts only, so on another one the installer would be silently dropped.
        ObjectContext* context = root.GetComponent<ObjectContext>();
        if (!context ||
            std::find(wiring.newContexts.begin(), wiring.newContexts.end(), context) == wiring.newContexts.end())
            throw InvalidOperation("object \"" + root.Name() +
                                   "\" needs an ObjectContext on its root for its installer");
        // Copied into the context because wiring may instantiate further objects, which grows
        // m_overrides and can leave `given` dangling. The entry is not read after this point.
        context->m_install = given->install;
    }
    Finish(wiring);
}

// Containers are disposed of but not released here, which is why the lookups test IsDisposed as
// well as null.
void Contexts::OnDestroying(GameObject& object) {
    if (m_projectObject.Get() == &object && m_project) DisposeLogged(*m_project);
    if (const SceneContext* context = object.GetComponent<SceneContext>(); context && context->m_container)
        DisposeLogged(*context->m_container);
    if (const ObjectContext* context = object.GetComponent<ObjectContext>(); context && context->m_container)
        DisposeLogged(*context->m_container);
}

// ---- Ticking ------------------------------------------------------------------------------------

namespace {

// Runs the containers `target` levels below `container`; false when there are none that deep.
bool RunLevel(Container& container, int depth, int target, bool late) {
    if (depth == target) {
        // A container that is not running is skipped yet still counts as found, so the levels
        // below it are reached.
        if (container.IsRunning()) late ? container.LateTick() : container.Tick();
        return true;
    }
    // The recursive call stands to the left of `||`, so later siblings run even after an earlier
    // one returned true.
    bool any = false;
    const std::vector<Container*>& children = container.Children();
    for (std::size_t i = 0; i < children.size(); ++i)  // a tick may add children: index, re-read
        if (Container* child = children[i]) any = RunLevel(*child, depth + 1, target, late) || any;
    return any;
}

}  // namespace

void Contexts::RunFrameSlot(FrameSlot slot) {
    if (!m_project) return;
    const Container::Walk walk;
    const bool late = slot == FrameSlot::LateTick;
    // Each pass starts again at the project and runs one level. With project, scene and object
    // containers, depths 0, 1 and 2 run them in turn, and depth 3 finds nothing and ends the loop.
    for (int depth = 0; RunLevel(*m_project, 0, depth, late); ++depth) {
    }
}

// ---- Helpers for the binding builders -----------------------------------------------------------

namespace Internal {

GameObject& InstantiateTemplate(Container& home, const GameObject& original) {
    World& world = WorldOf(home, "an object from a template");
    // The copy has no parent, so it becomes a root of the active scene; the guard makes that the
    // container's home scene.
    const ActiveSceneGuard scene(world, home.HomeScene());
    return world.Module<Contexts>().Instantiate(original, home);
}

GameObject& InstantiatePooled(Container& home, const GameObject& original, const std::string& groupName,
                              const std::function<void(Container&)>& install, std::string name) {
    World& world = WorldOf(home, "a pooled object from a template");
    Scene* scene = home.HomeScene() ? home.HomeScene() : &world.ActiveScene();
    GameObject* group = nullptr;
    if (!groupName.empty()) {
        // Takes the first root in this scene with exactly that name, so pools given the same group
        // name share one object.
        for (GameObject* go : world.Objects())
            if (go && go->GetScene() == scene && !go->GetTransform().Parent() && go->Name() == groupName) {
                group = go;
                break;
            }
        if (!group) group = &world.CreateObjectInScene(groupName, scene);
    }
    // Decides the scene when there is no group, since the copy is then a root itself.
    const ActiveSceneGuard active(world, scene);
    InstantiateOptions options;
    options.parent = group ? &group->GetTransform() : nullptr;
    options.inactive = true;
    // Copied, as the pool passes the same function for each object. An empty one makes no demand
    // for an ObjectContext on the root.
    options.install = install;
    options.name = std::move(name);
    return world.Module<Contexts>().Instantiate(original, home, std::move(options));
}

}  // namespace Internal

}  // namespace Engine::DI
