/*
 * Tests a pool of components, first over a bare make function and then behind a factory bound in a
 * scene container that copies a template. The pooled component logs its hooks together with its
 * active state and remembers the pool that spawned it, which is how tests and teardown give it
 * back. Level builds, installs and activates a scene and returns the factory, whose Create spawns
 * from the pool. A count of template requests tells reuse apart from creation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/di/Contexts.h"
#include "engine/di/MemoryPool.h"

using namespace Engine;
using namespace Engine::DI;

namespace {

using Log = std::vector<std::string>;

// Travels as the spawn argument. Its log line proves that the argument arrived, and at what point
// among the hooks.
struct Listener {
    Log* log;
    void OnSpawn(const std::string& name) { log->push_back("listener saw " + name); }
};

struct Stats {
    float health = 10;
};

// Declared ahead because the factory type, the component and the pool refer to one another.
class Pooled;
using PooledFactory = Factory<Pooled, Listener*>;
class PooledPool;

/// Logs its hooks with whether its object is active at that moment.
class Pooled : public Cloneable<Pooled>, public IInitializable, public IDisposable {
public:
    // Null until Construct has run, so Add checks it and stays silent on a component that was not
    // injected.
    Log* log = nullptr;
    Stats* stats = nullptr;
    Listener* listener = nullptr;
    // Set by OnSpawned and cleared by OnDespawned. Dispose takes null to mean there is nothing to
    // give back.
    PooledPool* pool = nullptr;
    int initialized = 0;
    bool dieOnSpawn = false;
    bool busy = false;  // not ready to be handed out again

    void Construct(Stats& s, Log& l) {
        stats = &s;
        log = &l;
    }
    static inline const Injectable<Pooled> Injection{&Pooled::Construct};

    void Initialize() override { ++initialized; }
    void OnEnable() override { Add("OnEnable"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnSpawned(Listener* l, PooledPool* p);
    void OnDespawned() {
        Add("OnDespawned");
        // Without this a later Dispose would despawn an object already back in the pool, and the
        // pool answers that by throwing.
        pool = nullptr;
    }
    /// Back to its pool when its container is torn down, as a zombie does.
    void Dispose() override;

private:
    // The state is read at the moment of the call, so the suffix shows on which side of the
    // activation change a hook ran.
    void Add(const std::string& hook) {
        if (log) log->push_back(hook + (GetGameObject().ActiveInHierarchy() ? " (active)" : " (inactive)"));
    }
};

// Passes itself along with the listener on spawning, which gives the object its way back.
class PooledPool final : public MemoryPool<Pooled, Listener*> {
public:
    using MemoryPool::MemoryPool;

protected:
    // Spawn passes over a waiting object while this is false. The object stays in the pool and can
    // be handed out once it is ready.
    bool IsReady(const Pooled& value) const override { return !value.busy; }
    void OnSpawned(Pooled& value, Listener* listener) override { value.OnSpawned(listener, this); }
};

void Pooled::Dispose() {
    if (pool) pool->Despawn(*this);
}

void Pooled::OnSpawned(Listener* l, PooledPool* p) {
    listener = l;
    pool = p;
    Add("OnSpawned");
    // The listener may be null, as it is in the tests that do not observe it.
    if (l) l->OnSpawn(GetGameObject().Name());
    // Kept last because Despawn runs OnDespawned, which clears the pool set above; any later step
    // would act on an object already returned.
    if (dieOnSpawn) p->Despawn(*this);
}

/// What each pooled object's own context installs (the level's per-object installer).
void InstallPooled(Container& container) {
    static const Stats asset;  // the asset a copy is made of outlives its binding
    container.Bind<Stats>().FromCopyOf(asset);
    // Uses the Pooled that the template already carries instead of adding one. WithInterfaces lets
    // the object's own container call Initialize and Dispose.
    container.Bind<Pooled>().FromComponentOn(*container.ContextObject()).AsPerRequest().WithInterfaces();
}

struct PoolTest : ::testing::Test {
    Log log;  // outlives the world, whose objects log as they go
    World world;
    Contexts& contexts = world.Module<Contexts>();
    Scene* scene = nullptr;
    Container* sceneContainer = nullptr;
    GameObject* zombieTemplate = nullptr;
    int templatesAsked = 0;

    void SetUp() override {
        zombieTemplate = &world.CreateObjectInScene("Zombie", nullptr);
        // Given no installers of its own, since InstallPooled is supplied with the pool's object
        // source in Level.
        zombieTemplate->AddComponent<ObjectContext>();
        zombieTemplate->AddComponent<Pooled>();
    }

    /// A level whose scene container binds the log and a factory served by a pool of `size`.
    PooledFactory& Level(int size) {
        scene = &world.CreateScene("Level", "", 1);
        struct LevelInstaller : Cloneable<LevelInstaller>, Installer {
            PoolTest* test = nullptr;
            int size = 0;
            void InstallBindings(Container& c) override {
                c.Bind<Log>().FromInstance(test->log);
                // The size is the number of objects made up front, and each one asks the lambda
                // for the template once. Level(2) therefore leaves templatesAsked at 2 before any
                // Create.
                c.Bind<PooledFactory>().FromPool<PooledPool>(size, PooledObjectsFromTemplate<Pooled>(
                                                                       [t = test]() -> const GameObject& {
                                                                           ++t->templatesAsked;
                                                                           return *t->zombieTemplate;
                                                                       },
                                                                       "Zombies", InstallPooled));
            }
        };
        GameObject& context = world.CreateObjectInScene("Context", scene);
        auto& installer = context.AddComponent<LevelInstaller>();
        // Both fields must be filled in before InstallScene below, which runs InstallBindings.
        installer.test = this;
        installer.size = size;
        context.AddComponent<SceneContext>().Installers.emplace_back(&installer);
        sceneContainer = contexts.InstallScene(*scene);
        world.ActivateScene(*scene);
        // The factory belongs to the scene container, so the reference must not be used after the
        // scene is unloaded.
        return sceneContainer->Resolve<PooledFactory>();
    }
};

TEST_F(PoolTest, ATinyPoolGrowsWhenNoneWaitsAndReusesWhatWasDespawned) {
    int made = 0;
    MemoryPool<Pooled> pool([this, &made]() -> Pooled& {
        return world.CreateObject("item " + std::to_string(++made)).AddComponent<Pooled>();
    });
    pool.Prewarm(1);
    EXPECT_EQ(made, 1);
    Pooled& a = pool.Spawn();
    Pooled& b = pool.Spawn();
    // One object was prewarmed and none has come back, so the first Spawn takes item 1 and the
    // next two make items 2 and 3.
    pool.Spawn();
    EXPECT_EQ(made, 3) << "a new object whenever none waits";
    EXPECT_EQ(pool.NumActive(), 3);
    pool.Despawn(b);
    EXPECT_FALSE(b.GetGameObject().ActiveSelf());
    EXPECT_EQ(pool.NumInactive(), 1);
    // Only b is waiting, so it must be the one returned, and the total stays at 3.
    EXPECT_EQ(&pool.Spawn(), &b);
    EXPECT_EQ(pool.NumTotal(), 3);
    EXPECT_TRUE(a.GetGameObject().ActiveSelf());

    pool.Despawn(a);
    EXPECT_THROW(pool.Despawn(a), InvalidOperation) << "despawned twice";
    // Never came from this pool, which must refuse it just as it refuses a second return.
    Pooled& stranger = world.CreateObject("stranger").AddComponent<Pooled>();
    EXPECT_THROW(pool.Despawn(stranger), InvalidOperation);
}

TEST_F(PoolTest, SpawnedRunsAfterActivationAndDespawnedBeforeDeactivation) {
    PooledFactory& factory = Level(1);
    Listener listener{&log};
    // Removes whatever building the level logged, so that only the spawn is compared.
    log.clear();
    Pooled& zombie = factory.Create(&listener);
    EXPECT_EQ(log, (Log{"OnEnable (active)", "OnSpawned (active)", "listener saw Zombie 1"}));
    log.clear();
    zombie.pool->Despawn(zombie);
    // OnDespawned still sees an active object, while by the time OnDisable runs the object already
    // counts as inactive.
    EXPECT_EQ(log, (Log{"OnDespawned (active)", "OnDisable (inactive)"}));
    // Only the pool pointer is cleared on return; the listener stays until the next spawn replaces
    // it.
    EXPECT_EQ(zombie.listener, &listener);
}

TEST_F(PoolTest, APoolOfCapacityZeroMakesObjectsOnlyWhenSpawningWithNoneWaiting) {
    PooledFactory& factory = Level(0);
    EXPECT_EQ(templatesAsked, 0);
    Pooled& first = factory.Create(nullptr);
    Pooled& second = factory.Create(nullptr);
    EXPECT_EQ(templatesAsked, 2);
    first.pool->Despawn(first);
    // The returned object is reused, so the count stays at the 2 requests made by the first two
    // calls.
    EXPECT_EQ(&factory.Create(nullptr), &first);
    EXPECT_EQ(templatesAsked, 2);
    EXPECT_NE(&first, &second);
}

TEST_F(PoolTest, APooledObjectKeepsItsOwnContextAndStatCopyForItsWholeLife) {
    PooledFactory& factory = Level(2);
    EXPECT_EQ(templatesAsked, 2) << "the initial objects are made with the pool";
    // "Zombies" is the group name given to the pool's object source, and waiting objects are its
    // children.
    GameObject* group = world.Find("Zombies");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetTransform().Children().size(), 2u);
    for (const Transform* child : group->GetTransform().Children()) {
        const GameObject& waiting = child->GetGameObject();
        EXPECT_FALSE(waiting.ActiveSelf()) << "made inactive, waiting";
        EXPECT_FALSE(waiting.GetComponent<Pooled>()->IsAwake());
        EXPECT_EQ(waiting.GetComponent<ObjectContext>()->GetContainer()->Parent(), sceneContainer);
        EXPECT_EQ(waiting.GetComponent<Pooled>()->initialized, 1) << "initialised once, when its context was wired";
    }

    struct Seen {
        const Container* container;
        Stats* stats;
    };
    std::map<const Pooled*, Seen> seen;
    for (int life = 0; life < 3; ++life) {
        Pooled& a = factory.Create(nullptr);
        Pooled& b = factory.Create(nullptr);
        for (Pooled* zombie : {&a, &b}) {
            const Seen now{zombie->GetGameObject().GetComponent<ObjectContext>()->GetContainer(), zombie->stats};
            // For an object seen before, emplace leaves the entry alone, so the iterator yields
            // the pointers from its first life to compare with the current ones.
            auto [it, first] = seen.emplace(zombie, now);
            EXPECT_EQ(it->second.container, now.container);
            EXPECT_EQ(it->second.stats, now.stats);
            // Both objects turn up in life 0, so each health is written once, as 0 + 1 = 1, and
            // must still be there in lives 1 and 2.
            if (first) zombie->stats->health = life + 1.0f;
            EXPECT_EQ(zombie->stats->health, it->second.stats->health);
            EXPECT_EQ(zombie->initialized, 1);
        }
        a.pool->Despawn(a);
        b.pool->Despawn(b);
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(templatesAsked, 2);
    EXPECT_NE(seen.begin()->second.stats, std::next(seen.begin())->second.stats) << "each object has its own copy";
}

TEST_F(PoolTest, AnObjectDespawnedInsideItsSpawnHookIsBackInThePool) {
    PooledFactory& factory = Level(1);
    // Fetched straight from the group while it waits, because the flag has to be set before the
    // spawn hook runs.
    auto* waiting = world.Find("Zombies")->GetTransform().GetChild(0).GetGameObject().GetComponent<Pooled>();
    waiting->dieOnSpawn = true;
    // Create still returns the object, although it has already gone back to the pool and been
    // switched off.
    Pooled& dead = factory.Create(nullptr);
    EXPECT_EQ(&dead, waiting);
    EXPECT_FALSE(dead.GetGameObject().ActiveSelf());
    dead.dieOnSpawn = false;
    EXPECT_EQ(&factory.Create(nullptr), &dead);
}

TEST_F(PoolTest, SpawnedObjectsGoBackToTheirPoolWhenTheSceneUnloads) {
    PooledFactory& factory = Level(1);
    factory.Create(nullptr);
    // The pool holds one, so this second object is made on demand. It must be returned at unload
    // just like the initial one.
    factory.Create(nullptr);
    world.Step(0.01f);
    log.clear();
    world.UnloadScene(*scene);
    // Each count comes from Dispose finding a pool pointer. OnDespawned clears that pointer, so
    // the same object is not returned twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnDespawned (active)"), 2) << "each spawned one, once";
}

TEST_F(PoolTest, SpawnPassesOverWaitingObjectsThatAreNotReadyAndNamesWhatItMakesPerPool) {
    PooledFactory& factory = Level(2);
    Pooled& a = factory.Create(nullptr);
    Pooled& b = factory.Create(nullptr);
    EXPECT_EQ(a.GetGameObject().Name(), "Zombie 2");  // the last made waits on top
    EXPECT_EQ(b.GetGameObject().Name(), "Zombie 1");
    a.pool->Despawn(a);
    // Returned after a, so b lies on top and would be the next one handed out.
    b.pool->Despawn(b);
    b.busy = true;
    EXPECT_EQ(&factory.Create(nullptr), &a) << "b waits on top but is not ready";
    // At this point a is in use and b is still busy, so the pool grows to a third object, making 2
    // + 1 = 3 template requests.
    Pooled& c = factory.Create(nullptr);
    EXPECT_EQ(c.GetGameObject().Name(), "Zombie 3") << "none ready waits: a new one";
    EXPECT_EQ(templatesAsked, 3);
    b.busy = false;
    EXPECT_EQ(&factory.Create(nullptr), &b);

    world.UnloadScene(*scene);
    world.Step(0.01f);
    EXPECT_EQ(Level(1).Create(nullptr).GetGameObject().Name(), "Zombie 1") << "a new pool counts from 1";
}

}  // namespace
