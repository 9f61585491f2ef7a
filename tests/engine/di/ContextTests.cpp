/*
 * Checks which container wires which object, and when, by having components and services write to
 * one shared log that each test compares with an exact sequence. Installers bind a marker carrying
 * their own name, so a recorder that logs the marker it was given reveals the container that
 * answered. The fixture's helpers build scenes and objects and put installers on their context
 * components. Tests then call InstallScene, which makes containers and injects components, and
 * after that ActivateScene, which wakes them. Project installation is tested by direct call, on a
 * held object and through a copied template.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/di/Contexts.h"

using namespace Engine;
using namespace Engine::DI;

namespace {

using Log = std::vector<std::string>;

/// Which container answered: each level binds its own.
struct Marker {
    std::string name;
};

/// Binds a `Marker` with its name (and, given a log, a ticking `Ticker`).
struct Ticker : ITickable, ILateTickable, IDisposable {
    // Must outlive the container holding the ticker, because Dispose still writes here during
    // teardown.
    Log* log;
    std::string name;
    Ticker(Log& l, std::string n) : log(&l), name(std::move(n)) {}
    void Tick() override { log->push_back(name + ".Tick"); }
    void LateTick() override { log->push_back(name + ".LateTick"); }
    void Dispose() override { log->push_back(name + ".Dispose"); }
};

// Serves in two ways: as a component on a context object, where a copied template brings its own
// installer along, and as a plain stack object handed to Project().Install.
struct MarkerInstaller : Cloneable<MarkerInstaller>, Installer {
    std::string name;
    // Null means no Ticker is bound, which keeps tick and dispose lines out of tests that compare
    // only injection and waking.
    Log* tickLog = nullptr;
    // The marker this installer was itself injected with. For the player's installer the first
    // test expects "scene" here, not the "player" it binds.
    const Marker* fromParent = nullptr;

    void InstallBindings(Container& container) override {
        // The name is captured by value, so the binding does not need the installer to be alive
        // later. A stack installer is gone before the fixture's world is destroyed.
        container.Bind<Marker>().FromFactory([n = name](Container&) { return std::make_unique<Marker>(Marker{n}); });
        // No test resolves Ticker by its own type. WithInterfaces exposes its tick and dispose
        // interfaces, and through these the container drives it.
        if (tickLog)
            container.Bind<Ticker>()
                .FromFactory([log = tickLog, n = name](Container&) { return std::make_unique<Ticker>(*log, n); })
                .WithInterfaces();
    }
    // Takes a pointer where Recorder takes a reference, since some tests install a scene with no
    // project marker above it and there is then nothing to pass.
    void Construct(const Marker* parentMarker) { fromParent = parentMarker; }
    static inline const Injectable<MarkerInstaller> Injection{&MarkerInstaller::Construct};
};

/// Logs its injection (with the marker it got) and its lifecycle hooks.
struct Recorder : Cloneable<Recorder> {
    // Must be set before the object is injected or woken, as every hook dereferences it unchecked.
    Log* log = nullptr;
    std::string name;
    void Construct(Marker& marker) { log->push_back(name + " injected by " + marker.name); }
    static inline const Injectable<Recorder> Injection{&Recorder::Construct};
    void Awake() override { log->push_back(name + ".Awake"); }
    void Update() override { log->push_back(name + ".Update"); }
};

struct ContextTest : ::testing::Test {
    Log log;  // outlives the world, whose objects log as they go
    World world;
    // Taken from the world, so it has to stay declared after it.
    Contexts& contexts = world.Module<Contexts>();

    template <class T>
    T& Add(GameObject& go) {
        return go.AddComponent<T>();
    }
    // The log is assigned only after AddComponent returns, so the object must not wake at once.
    // Callers use a scene not yet activated, a template without a scene, or an object under Hold.
    Recorder& AddRecorder(GameObject& go, std::string name) {
        Recorder& r = go.AddComponent<Recorder>();
        r.log = &log;
        r.name = std::move(name);
        return r;
    }
    // Setting the fields after the component is added is early enough, because InstallBindings
    // reads them only when the context is installed.
    MarkerInstaller& AddInstaller(GameObject& go, std::string name, Log* tickLog = nullptr) {
        MarkerInstaller& i = go.AddComponent<MarkerInstaller>();
        i.name = std::move(name);
        i.tickLog = tickLog;
        return i;
    }
    /// A level scene: a scene context binding "scene", a player with an object context binding
    /// "player" and an inactive child, and a door.
    Scene& MakeLevel(Log* tickLog = nullptr) {
        Scene& scene = world.CreateScene("Level", "levels/level.json", 1);
        GameObject& context = world.CreateObjectInScene("Context", &scene);
        auto& sceneContext = context.AddComponent<SceneContext>();
        sceneContext.Installers.emplace_back(&AddInstaller(context, "scene", tickLog));
        player = &world.CreateObjectInScene("Player", &scene);
        auto& playerContext = player->AddComponent<ObjectContext>();
        playerContext.Installers.emplace_back(&AddInstaller(*player, "player", tickLog));
        // Sits on the same object as the context, so it should receive that context's own "player"
        // marker rather than the scene's.
        AddRecorder(*player, "player");
        GameObject& head = world.CreateObject("Head", &player->GetTransform());
        // Being inactive separates the two stages: head must be injected, yet must never log
        // Awake.
        head.SetActive(false);
        AddRecorder(head, "head");
        // Has no object context on itself or above it, so the scene's container is the nearest.
        AddRecorder(world.CreateObjectInScene("Door", &scene), "door");
        return scene;
    }
    // Null until MakeLevel has run, so tests that read it build the level first.
    GameObject* player = nullptr;
};

TEST_F(ContextTest, ALoadedSceneIsWiredByItsNearestContextsBeforeItIsActivated) {
    MarkerInstaller projectInstaller;
    projectInstaller.name = "project";
    contexts.Project().Install(projectInstaller);
    // The project is installed before any scene, so that its bindings are in place when the scene
    // container is made below it.
    contexts.InstallProject();
    Scene& scene = MakeLevel();

    Container* sceneContainer = contexts.InstallScene(scene);
    ASSERT_NE(sceneContainer, nullptr);
    EXPECT_EQ(sceneContainer->Name(), "Scene Level");
    EXPECT_EQ(log, (Log{"player injected by player", "head injected by player", "door injected by scene"}))
        << "every component, the inactive head's too, by its nearest context, and none awake yet";
    log.clear();
    world.ActivateScene(scene);
    // Head is absent because activating the scene does not wake an inactive object.
    EXPECT_EQ(log, (Log{"player.Awake", "door.Awake"}));

    const auto* playerContext = player->GetComponent<ObjectContext>();
    EXPECT_EQ(playerContext->GetContainer()->Parent(), sceneContainer);
    EXPECT_EQ(player->GetComponent<MarkerInstaller>()->fromParent->name, "scene")
        << "an installer is injected from the parent of the container it installs";
    EXPECT_EQ(&contexts.NearestContainer(player->GetTransform().Find("Head")->GetGameObject()),
              playerContext->GetContainer());
    // A scene can be installed once. A second call throws instead of injecting its components
    // again.
    EXPECT_THROW(contexts.InstallScene(scene), InvalidOperation);
}

TEST_F(ContextTest, ACopyIsWiredBeforeItWakesWithItsOwnContextBelowTheNearestOne) {
    Scene& scene = MakeLevel();
    contexts.InstallScene(scene);
    world.ActivateScene(scene);
    // Plain is later copied without a parent and so goes to the active scene, which is why "scene"
    // is the marker expected for it.
    world.SetActiveScene(scene);
    log.clear();

    GameObject& zombie = world.CreateObjectInScene("Zombie", nullptr);  // a template
    zombie.AddComponent<ObjectContext>().Installers.emplace_back(&AddInstaller(zombie, "zombie"));
    AddRecorder(world.CreateObject("Body", &zombie.GetTransform()), "body");
    GameObject& plain = world.CreateObjectInScene("Plain", nullptr);
    AddRecorder(plain, "plain");

    // Parented to the player, so the copy's own container must hang below the player's container
    // and not directly below the scene's.
    GameObject& copy = world.Instantiate(zombie, &player->GetTransform());
    world.Instantiate(plain);
    // The lines come in pairs because each Instantiate call finishes wiring and waking its copy
    // before it returns.
    EXPECT_EQ(log, (Log{"body injected by zombie", "body.Awake", "plain injected by scene", "plain.Awake"}));
    const Container* zombieContainer = copy.GetComponent<ObjectContext>()->GetContainer();
    ASSERT_NE(zombieContainer, nullptr);
    EXPECT_EQ(zombieContainer->Parent(), player->GetComponent<ObjectContext>()->GetContainer());
    EXPECT_EQ(zombie.GetComponent<ObjectContext>()->GetContainer(), nullptr) << "the template itself is not wired";
}

TEST_F(ContextTest, ContainersTickAfterUpdateProjectThenSceneThenActiveObjectContexts) {
    MarkerInstaller projectInstaller;
    projectInstaller.name = "project";
    projectInstaller.tickLog = &log;
    contexts.Project().Install(projectInstaller);
    contexts.InstallProject();
    Scene& scene = MakeLevel(&log);
    contexts.InstallScene(scene);
    world.ActivateScene(scene);
    world.Step(0.01f);
    // Drops the injection, waking and first-step lines, leaving exactly one whole step to compare.
    log.clear();

    world.Step(0.01f);
    // The phases do not interleave: component updates come first, then Tick for all three
    // containers, then LateTick for all three, each time from the project downwards.
    EXPECT_EQ(log, (Log{"player.Update", "door.Update", "project.Tick", "scene.Tick", "player.Tick", "project.LateTick",
                        "scene.LateTick", "player.LateTick"}));
    log.clear();
    // Switching the player off silences its Update and also its container's Tick and LateTick,
    // while the containers above it go on ticking.
    player->SetActive(false);
    world.Step(0.01f);
    EXPECT_EQ(log, (Log{"door.Update", "project.Tick", "scene.Tick", "project.LateTick", "scene.LateTick"}));
}

TEST_F(ContextTest, UnloadingASceneTearsDownObjectContextsFirstAndTheProjectGoesWithTheWorld) {
    // A separate world on the heap lets the test destroy it midway and read what that logs.
    auto owned = std::make_unique<World>();
    Contexts& own = owned->Module<Contexts>();
    MarkerInstaller projectInstaller;
    projectInstaller.name = "project";
    projectInstaller.tickLog = &log;
    own.Project().Install(projectInstaller);
    own.InstallProject();
    Scene& scene = owned->CreateScene("Level", "", 1);
    // The player's object comes first, so its context would go first if order were left to chance.
    GameObject& playerObject = owned->CreateObjectInScene("Player", &scene);
    playerObject.AddComponent<ObjectContext>().Installers.emplace_back(&AddInstaller(playerObject, "player", &log));
    GameObject& context = owned->CreateObjectInScene("Context", &scene);
    // Created between the two object contexts, so neither creation order (player, scene, late) nor
    // its reverse matches the expected player, late, scene.
    context.AddComponent<SceneContext>().Installers.emplace_back(&AddInstaller(context, "scene", &log));
    GameObject& late = owned->CreateObjectInScene("Late", &scene);
    late.AddComponent<ObjectContext>().Installers.emplace_back(&AddInstaller(late, "late", &log));
    own.InstallScene(scene);
    owned->ActivateScene(scene);

    owned->UnloadScene(scene);
    // The project has no line yet, because its container outlives an unloaded scene.
    EXPECT_EQ(log, (Log{"player.Dispose", "late.Dispose", "scene.Dispose"}));
    log.clear();
    owned.reset();
    EXPECT_EQ(log, (Log{"project.Dispose"}));
}

struct LoadingScreen : Cloneable<LoadingScreen>, IInitializable {
    // A counter rather than a flag, so that a repeated Initialize would show up.
    int initialized = 0;
    bool awake = false;
    void Initialize() override { ++initialized; }
    void Awake() override { awake = true; }
};

TEST_F(ContextTest, TheProjectContextLivesInThePersistentSceneWithObjectsMadeFromTemplates) {
    GameObject& screenTemplate = world.CreateObjectInScene("LoadingScreen", nullptr);
    screenTemplate.AddComponent<LoadingScreen>();
    // A plain installer and not a component, so it is passed through AssetInstallers by pointer
    // and must live until the project is installed.
    struct ScreenInstaller : Installer {
        const GameObject* screen = nullptr;
        void InstallBindings(Container& c) override {
            c.Bind<LoadingScreen>().FromTemplate(*screen).WithInterfaces().Eager();
        }
    } screens;
    screens.screen = &screenTemplate;

    GameObject& projectObject = world.CreateObject("ProjectContext");
    // Keeps the object from waking while it is assembled. Without this the recorder could wake
    // before it has a log and before it is injected; Release then lets Awake run.
    world.Hold(projectObject);
    auto& project = projectObject.AddComponent<ProjectContext>();
    project.AssetInstallers.push_back(&screens);
    project.Installers.emplace_back(&AddInstaller(projectObject, "project"));
    AddRecorder(projectObject, "projectObject");
    Container& container = contexts.InstallProject(&projectObject);
    world.Release(projectObject);

    EXPECT_EQ(projectObject.GetScene(), &world.PersistentScene());
    LoadingScreen& screen = container.Resolve<LoadingScreen>();
    EXPECT_EQ(screen.GetGameObject().GetScene(), &world.PersistentScene());
    // Still one after both the eager creation and the Resolve above, as both concern the same
    // instance.
    EXPECT_EQ(screen.initialized, 1);
    EXPECT_TRUE(screen.awake);
    EXPECT_EQ(log, (Log{"projectObject injected by project", "projectObject.Awake"}));
    EXPECT_THROW(contexts.InstallProject(), InvalidOperation);
}

TEST_F(ContextTest, ACopyOfAProjectContextTemplateInstallsTheProject) {
    GameObject& projectTemplate = world.CreateObjectInScene("ProjectContext", nullptr);
    auto& project = projectTemplate.AddComponent<ProjectContext>();
    project.Installers.emplace_back(&AddInstaller(projectTemplate, "project"));
    AddRecorder(projectTemplate, "projectObject");

    // InstallProject is not called anywhere in this test: copying a template that carries a
    // ProjectContext performs the installation.
    GameObject& copy = world.Instantiate(projectTemplate);
    EXPECT_EQ(copy.GetScene(), &world.PersistentScene());
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_EQ(contexts.Project().Resolve<Marker>().name, "project");
    EXPECT_EQ(log, (Log{"projectObject injected by project", "projectObject.Awake"}));
}

// Receives its log by injection, because the container creates it and the test has no chance to
// set a field before Awake.
struct Controller : Cloneable<Controller> {
    Log* log = nullptr;
    void Construct(Marker& marker, Log& l) {
        log = &l;
        log->push_back("controller injected by " + marker.name);
    }
    static inline const Injectable<Controller> Injection{&Controller::Construct};
    void Awake() override { log->push_back("controller.Awake"); }
};

TEST_F(ContextTest, ComponentSourcesFindInactiveObjectsAddInjectedComponentsAndNameWhatIsMissing) {
    Scene& scene = world.CreateScene("Level", "", 1);
    GameObject& playerObject = world.CreateObjectInScene("Player", &scene);
    GameObject& hidden = world.CreateObject("Hidden", &playerObject.GetTransform());
    hidden.SetActive(false);
    Recorder& deep = AddRecorder(hidden, "deep");
    struct PlayerInstaller : Cloneable<PlayerInstaller>, Installer {
        Log* log = nullptr;
        void InstallBindings(Container& c) override {
            // The object whose context is being installed, here Player. The component sources
            // below start from it.
            GameObject& self = *c.ContextObject();
            c.Bind<Marker>().FromFactory([](Container&) { return std::make_unique<Marker>(Marker{"player"}); });
            // Bound as an instance, so the controller writes to the fixture's own log.
            c.Bind<Log>().FromInstance(*log);
            // The search covers inactive children too: the only Recorder sits on Hidden, which is
            // switched off.
            c.Bind<Recorder>().FromHierarchy();
            // Nothing in the test resolves Controller, so Eager is what brings it into being and
            // produces its two log lines.
            c.Bind<Controller>().FromNewComponentOn(self).Eager();
            // Player has no LoadingScreen. The binding itself is accepted, and the error comes
            // only when it is resolved.
            c.Bind<LoadingScreen>().FromComponentOn(self);
        }
    };
    playerObject.AddComponent<ObjectContext>().Installers.emplace_back(&playerObject.AddComponent<PlayerInstaller>());
    // Has to happen before InstallScene, which runs InstallBindings and dereferences this pointer.
    playerObject.GetComponent<PlayerInstaller>()->log = &log;
    contexts.InstallScene(scene);
    world.ActivateScene(scene);

    Container& container = *playerObject.GetComponent<ObjectContext>()->GetContainer();
    EXPECT_EQ(&container.Resolve<Recorder>(), &deep);
    EXPECT_EQ(log, (Log{"deep injected by player", "controller injected by player", "controller.Awake"}));
    try {
        container.Resolve<LoadingScreen>();
        FAIL() << "a missing component was resolved";
    } catch (const ResolveError& e) {
        // Looks only for the part naming the object, so the rest of the message may change freely.
        EXPECT_NE(std::string(e.what()).find("on object \"Player\""), std::string::npos) << e.what();
    }
}

}  // namespace
