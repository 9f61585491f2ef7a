#pragma once
/// Contexts attach containers to the world: the project context (one per run), a scene context per
/// level scene, and object contexts on objects that carry a container of their own (the player,
/// each zombie, each target).
///
/// Wiring an object tree: the object contexts in it get their containers (children of the nearest
/// context above), their installers run (parents first), every component in the tree, inactive
/// objects included, is injected by its nearest context, and the new containers are wired (eager
/// objects, then initialisables). All of it happens before the tree is activated:
/// - a copy made by `World::Instantiate` is wired in `World::OnObjectPrepared`;
/// - a loaded scene is wired by `InstallScene` before the scene is activated;
/// - a tree built by hand is built held (`World::Hold`), passed to `InjectHierarchy`, then released.
///
/// Ticking: at FrameSlot::Tick and FrameSlot::LateTick the project container runs, then the scene
/// containers (of activated scenes), then the object contexts' containers (whose object is active
/// in the hierarchy), level by level.
///
/// Teardown: a context's container is torn down when its context object is destroyed (a scene's
/// when the scene unloads), children first; the project's when its object or the world goes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/Installer.h"

namespace Engine {
class FieldVisitor;
}

namespace Engine::DI {

/// The context component of the project's context object (which lives in the persistent scene).
class ProjectContext final : public Cloneable<ProjectContext, Component> {
public:
    ProjectContext() = default;
    ProjectContext(const ProjectContext& other)
        : Cloneable(other), AssetInstallers(other.AssetInstallers), Installers(other.Installers) {}

    /// Data-asset installers, run first, in order. The assets outlive the run.
    std::vector<Installer*> AssetInstallers;
    /// Component installers (each also an `Installer`), run next, in order.
    std::vector<Ref<Component>> Installers;

    void RemapReferences(const CloneMap& map) override;
    /// Its authored fields (content): the component installers.
    void Reflect(FieldVisitor& v);
    /// Refuses an installer that is none or not an installer, so that content checks find what
    /// wiring would fail on.
    void OnValidate() override;
};

/// The context component of a level scene: its installers configure the scene's container.
class SceneContext final : public Cloneable<SceneContext, Component> {
public:
    SceneContext() = default;
    SceneContext(const SceneContext& other) : Cloneable(other), Installers(other.Installers) {}
    ~SceneContext() override;

    /// Component installers (each also an `Installer`), run in order.
    std::vector<Ref<Component>> Installers;
    /// The scene's container once the scene is installed, else null.
    Container* GetContainer() const { return m_container.get(); }

    void RemapReferences(const CloneMap& map) override;
    /// Its authored fields (content): the component installers.
    void Reflect(FieldVisitor& v);
    /// Refuses an installer that is none or not an installer, so that content checks find what
    /// wiring would fail on.
    void OnValidate() override;

private:
    friend class Contexts;
    std::unique_ptr<Container> m_container;
};

/// The context component of an object with a container of its own; its subtree is that
/// container's hierarchy.
class ObjectContext final : public Cloneable<ObjectContext, Component> {
public:
    ObjectContext() = default;
    ObjectContext(const ObjectContext& other) : Cloneable(other), Installers(other.Installers) {}
    ~ObjectContext() override;

    /// Component installers (each also an `Installer`), run in order.
    std::vector<Ref<Component>> Installers;
    /// Its container once its tree is wired, else null.
    Container* GetContainer() const { return m_container.get(); }

    void RemapReferences(const CloneMap& map) override;
    /// Its authored fields (content): the component installers.
    void Reflect(FieldVisitor& v);
    /// Refuses an installer that is none or not an installer, so that content checks find what
    /// wiring would fail on.
    void OnValidate() override;

private:
    friend class Contexts;
    std::unique_ptr<Container> m_container;
    std::function<void(Container&)> m_install;  // given by whoever made the object (a pool)
};

struct InstantiateOptions {
    /// The parent of the copy (null: a root of the active scene).
    Transform* parent = nullptr;
    /// The copy's root is made inactive (`SetActive(false)`) before it would activate.
    bool inactive = false;
    /// Run on the container of the copy root's object context after its own installers (a
    /// pool's per-object installer). The root must carry an `ObjectContext` then.
    std::function<void(Container&)> install;
    /// The copy root's name, given before it is wired (empty: the original's).
    std::string name;
};

/// The world module that owns the project container and runs the contexts:
/// `world.Module<DI::Contexts>()`.
class Contexts final : public WorldModule, private FrameHook {
public:
    explicit Contexts(World& world);
    ~Contexts() override;
    Contexts(const Contexts&) = delete;
    Contexts& operator=(const Contexts&) = delete;

    /// The project container (made empty on first use).
    Container& Project();
    /// Configures and wires the project container, once, before any scene: first the asset
    /// installers, then the component installers of the `ProjectContext` on `contextObject`
    /// (when given; it is moved to the persistent scene, and its tree is wired as above). A copy
    /// of a project context template made with `World::Instantiate` installs itself this way.
    Container& InstallProject(GameObject* contextObject = nullptr);

    /// Wires a loaded scene before it is activated (content loading calls this): its
    /// `SceneContext` (at most one) gets the scene's container and runs its installers, then every
    /// root of the scene is wired as a tree below it. Returns the scene's container, or null for
    /// a scene without a context (its objects are then injected by the project container).
    /// Wires the project container first if nothing installed it.
    Container* InstallScene(Scene& scene);

    /// Wires a tree built by hand (hold it while building): its object contexts, then every
    /// component by its nearest context. Once per tree.
    void InjectHierarchy(GameObject& root);

    /// The container that injects `object`: its own or nearest ancestor's object context, else its
    /// scene's, else the project's.
    Container& NearestContainer(const GameObject& object);
    /// The container of an installed scene, or null.
    Container* SceneContainer(const Scene& scene) const;

    /// `World::Instantiate` with the copy wired by `container` (rather than by its nearest
    /// context) and the options above.
    GameObject& Instantiate(const GameObject& original, Container& container, InstantiateOptions options = {});

private:
    struct Wiring;
    struct Override {
        Container* container;
        bool inactive;
        std::function<void(Container&)> install;
        std::string name;
        bool used;
    };

    void RunFrameSlot(FrameSlot slot) override;
    void OnPrepared(GameObject& root);
    void OnDestroying(GameObject& object);
    Container& OuterContainer(const GameObject& root);
    void Collect(Wiring& wiring, GameObject& object, Container& current);
    void Finish(Wiring& wiring);
    void InstallAll(Container& container, const std::vector<Ref<Component>>& installers, const Component& owner);

    World& m_world;
    std::unique_ptr<Container> m_project;
    Ref<GameObject> m_projectObject;
    bool m_projectInstalled = false;
    std::vector<Ref<SceneContext>> m_sceneContexts;
    std::vector<std::uint32_t> m_installedScenes;  // scene handles
    std::vector<Override> m_overrides;
    ScopedConnection m_prepared;
    ScopedConnection m_destroying;
};

namespace Internal {
GameObject& InstantiatePooled(Container& home, const GameObject& original, const std::string& groupName,
                              const std::function<void(Container&)>& install, std::string name);
}

/// A pool creator (see `BindingBuilder::FromPool`): each object is a new copy of the template that
/// `chooseTemplate` returns (asked once per object), inactive, named "<template name> <n>" (n from
/// 1 per pool), under the root object `groupName` of the container's home scene (made when
/// missing; empty: a root itself). When the copy's root has an object context, its container (a
/// child of the pool's) is configured by its installers and then by `install`, and the pooled
/// object is the `T` that container resolves; otherwise it is the `T` on the root.
template <class T>
std::function<T&(Container&)> PooledObjectsFromTemplate(std::function<const GameObject&()> chooseTemplate,
                                                        std::string groupName,
                                                        std::function<void(Container&)> install = {}) {
    // Each pool runs its own copy of this creator, so the count is per pool.
    return [chooseTemplate = std::move(chooseTemplate), groupName = std::move(groupName), install = std::move(install),
            made = 0](Container& home) mutable -> T& {
        const GameObject& original = chooseTemplate();
        GameObject& root =
            Internal::InstantiatePooled(home, original, groupName, install, original.Name() + " " + std::to_string(++made));
        if (const ObjectContext* context = root.GetComponent<ObjectContext>(); context && context->GetContainer())
            return context->GetContainer()->Resolve<T>();
        if (T* found = root.GetComponent<T>()) return *found;
        throw home.Error(TypeOf<T>(), "", "pooled object \"" + root.Name() + "\" has no " + TypeOf<T>().Name());
    };
}

}  // namespace Engine::DI
