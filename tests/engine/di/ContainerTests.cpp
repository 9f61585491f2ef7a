/*
 * Checks how a Container finds, makes, injects and disposes objects. A test binds contracts to
 * sources such as given objects, constructors, factories or copies, may call Wire, and then
 * resolves. Requests go from a container up through its parents, while moved bindings and disposal
 * work downwards. An Injectable in a type names the method whose parameters the container fills.
 * Requests that cannot be met end in a ResolveError, whose text is checked where the wording
 * matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/di/Container.h"
#include "engine/services/Log.h"

using namespace Engine;
using namespace Engine::DI;

namespace {

struct Settings {
    int value = 0;
};

struct Counter {
    // Shared by all tests in the process, so a test that reads it must first set it to 0.
    static inline int made = 0;
    Counter() { ++made; }
};

// ---- Lookup, scopes, eager ----------------------------------------------------------------------

TEST(Container, AnswersFromTheNearestContainerThatBindsTheContract) {
    Settings projectSettings{1}, sceneSettings{2}, tagged{3};
    Container project("Project");
    Container scene("Scene", &project);
    Container object("Object", &scene);
    project.Bind<Settings>().FromInstance(projectSettings);
    project.Bind<Settings>("Tagged").FromInstance(tagged);
    scene.Bind<Settings>().FromInstance(sceneSettings);

    // The object container binds nothing itself, so the search goes up and stops at the scene,
    // never reaching the project's binding. The identifier is part of the key: the scene has no
    // "Tagged" one, so that request does go on to the project.
    EXPECT_EQ(&object.Resolve<Settings>(), &sceneSettings);
    EXPECT_EQ(&object.Resolve<Settings>("Tagged"), &tagged);
    EXPECT_EQ(&project.Resolve<Settings>(), &projectSettings);
    // Where Resolve would throw, TryResolve answers null.
    EXPECT_EQ(object.TryResolve<Settings>("Other"), nullptr);
}

TEST(Container, SharedIsOnePerContainerAndPerRequestAsksTheSourceEveryTime) {
    Settings given;
    Container c("C");
    c.Bind<Counter>("shared").FromNew().AsShared();
    c.Bind<Counter>("perRequest").FromNew().AsPerRequest();
    c.Bind<Settings>().FromInstance(given).AsPerRequest();
    Counter::made = 0;

    EXPECT_EQ(&c.Resolve<Counter>("shared"), &c.Resolve<Counter>("shared"));
    EXPECT_NE(&c.Resolve<Counter>("perRequest"), &c.Resolve<Counter>("perRequest"));
    // One object for the shared binding and two for the two requests of the other.
    EXPECT_EQ(Counter::made, 3);
    EXPECT_EQ(&c.Resolve<Settings>(), &c.Resolve<Settings>()) << "a given object is always the same object";
}

// Logs from its constructor, so the log shows the moment at which the container makes the object.
struct Recorded {
    std::vector<std::string>* log;
    std::string name;
    Recorded(std::vector<std::string>& l, std::string n) : log(&l), name(std::move(n)) {
        log->push_back("make " + name);
    }
};

TEST(Container, EagerObjectsAreMadeWhenWiredInBindingOrderAndTheRestOnFirstRequest) {
    std::vector<std::string> log;
    Container c("C");
    auto make = [&log](std::string name) {
        // The name is copied because the factory is called long after make has returned. The log
        // can be held by reference, as it outlives the container.
        return [&log, name](Container&) { return std::make_unique<Recorded>(log, name); };
    };
    c.Bind<Recorded>("lazy").FromFactory(make("lazy"));
    c.Bind<Recorded>("b").FromFactory(make("b")).Eager();
    c.Bind<Recorded>("a").FromFactory(make("a")).Eager();
    // Makes the eager objects, b before a as they were bound. The lazy one was bound first and
    // still waits for its request.
    c.Wire();
    EXPECT_EQ(log, (std::vector<std::string>{"make b", "make a"}));
    c.Resolve<Recorded>("lazy");
    EXPECT_EQ(log.back(), "make lazy");
}

// ---- "Interfaces too" ---------------------------------------------------------------------------

struct Lifecycled : IInitializable, ITickable, ILateTickable, IDisposable {
    // Log and name must be set before Wire, which calls Initialize.
    std::vector<std::string>* log = nullptr;
    std::string name;
    void Initialize() override { log->push_back(name + ".Initialize"); }
    void Tick() override { log->push_back(name + ".Tick"); }
    void LateTick() override { log->push_back(name + ".LateTick"); }
    void Dispose() override { log->push_back(name + ".Dispose"); }
};

// Has one interface only, to show that WithInterfaces hooks up just what the object implements: it
// appears among the ticks and nowhere else.
struct TicksOnly : ITickable {
    std::vector<std::string>* log = nullptr;
    void Tick() override { log->push_back("ticks.Tick"); }
};

struct Plain {};

// The ticks of different types interleave in the order of their bindings, not grouped by type.
TEST(Container, InterfacesTooInitialisesInBindingOrderTicksAndDisposesInReverse) {
    std::vector<std::string> log;
    Lifecycled first, second;
    first.log = second.log = &log;
    first.name = "first";
    second.name = "second";
    TicksOnly ticks;
    ticks.log = &log;
    {
        // Lives in an inner block because its destructor does the disposing. The bound objects
        // stand outside and are still alive when that happens.
        Container c("C");
        c.Bind<Lifecycled>("1").FromInstance(first).WithInterfaces();
        c.Bind<TicksOnly>().FromInstance(ticks).WithInterfaces();
        c.Bind<Lifecycled>("2").FromInstance(second).WithInterfaces();
        c.Wire();
        EXPECT_EQ(log, (std::vector<std::string>{"first.Initialize", "second.Initialize"}));
        log.clear();
        c.Tick();
        c.LateTick();
        EXPECT_EQ(log, (std::vector<std::string>{"first.Tick", "ticks.Tick", "second.Tick", "first.LateTick",
                                                 "second.LateTick"}));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second.Dispose", "first.Dispose"}));
}

struct FailingTicks : ITickable, ILateTickable {
    void Tick() override { throw std::runtime_error("tick failed"); }
    void LateTick() override { throw std::runtime_error("late tick failed"); }
};

// The failing object is bound first, so an exception that escaped would keep the second from
// ticking.
TEST(Container, ATickThatThrowsIsLoggedWithItsTypeAndContainerAndTheOthersStillTick) {
    std::vector<std::string> log;
    Lifecycled after;
    after.log = &log;
    after.name = "after";
    FailingTicks failing;
    Container c("Level");
    c.Bind<FailingTicks>().FromInstance(failing).WithInterfaces();
    c.Bind<Lifecycled>().FromInstance(after).WithInterfaces();
    c.Wire();
    // Drops the Initialize entry that Wire has caused.
    log.clear();
    LogCapture lines;
    c.Tick();
    c.LateTick();
    EXPECT_EQ(log, (std::vector<std::string>{"after.Tick", "after.LateTick"}));
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_NE(lines.Lines()[0].text.find("Error in Tick of "), std::string::npos) << lines.Lines()[0].text;
    // Matches only the end of the type name, since what precedes it, such as the unnamed
    // namespace, can differ between compilers.
    EXPECT_NE(lines.Lines()[0].text.find("FailingTicks on \"Level\": tick failed"), std::string::npos)
        << lines.Lines()[0].text;
    EXPECT_NE(lines.Lines()[1].text.find("late tick failed"), std::string::npos);
}

// The binding itself goes through; the missing interfaces are noticed only in Wire.
TEST(Container, InterfacesTooOnAnObjectThatImplementsNoneIsAnErrorWhenWired) {
    Plain plain;
    Container c("C");
    c.Bind<Plain>().FromInstance(plain).WithInterfaces();
    EXPECT_THROW(c.Wire(), ResolveError);
}

// One call on the project reaches down to the deepest container and disposes from there upwards.
// The repeated call adds no entries, and a container disposed through its parent refuses requests.
TEST(Container, TearDownDisposesChildrenBeforeParentsAndOnlyOnce) {
    std::vector<std::string> log;
    Lifecycled p, s, o;
    p.log = s.log = o.log = &log;
    p.name = "project";
    s.name = "scene";
    o.name = "object";
    Container project("Project");
    Container scene("Scene", &project);
    Container object("Object", &scene);
    project.Bind<Lifecycled>().FromInstance(p).WithInterfaces();
    scene.Bind<Lifecycled>().FromInstance(s).WithInterfaces();
    object.Bind<Lifecycled>().FromInstance(o).WithInterfaces();
    for (Container* c : {&project, &scene, &object}) c->Wire();
    log.clear();

    project.Dispose();
    project.Dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"object.Dispose", "scene.Dispose", "project.Dispose"}));
    EXPECT_THROW(object.Resolve<Lifecycled>(), ResolveError);
}

// ---- Moved bindings -----------------------------------------------------------------------------

TEST(Container, MovedBindingIsInstalledInEverySubContainerAndNotUsableInItsOwn) {
    Settings settings{5};
    Container project("Project");
    // Marks the binding as one for the containers below. Both the direct child and the grandchild
    // get it, and each makes its own Counter from the shared one.
    project.Bind<Settings>().FromInstance(settings).MoveIntoSubContainers();
    project.Bind<Counter>().FromNew().AsShared().MoveIntoSubContainers();
    Container scene("Scene", &project);
    Container player("Player", &scene);

    EXPECT_EQ(&scene.Resolve<Settings>(), &settings);
    EXPECT_EQ(&player.Resolve<Settings>(), &settings);
    EXPECT_NE(&scene.Resolve<Counter>(), &player.Resolve<Counter>()) << "each container has its own shared instance";
    try {
        // The binding exists here but does not answer, and the error says so instead of reporting
        // an unknown contract.
        project.Resolve<Settings>();
        FAIL() << "a moved binding answered in its own container";
    } catch (const ResolveError& e) {
        EXPECT_NE(std::string(e.what()).find("moved into the sub-containers"), std::string::npos) << e.what();
    }
}

// ---- Errors -------------------------------------------------------------------------------------

struct Stats {
    int health = 100;
};

// Construct can stay private because its address is taken inside the class.
class Health {
    void Construct(Stats& s) { stats = &s; }

public:
    Stats* stats = nullptr;
    // The identifiers go by parameter position, so "PlayerStats" applies to the first one.
    static inline const Injectable<Health> Injection{&Health::Construct, {"PlayerStats"}};
};

// The error names Player, where the request was made, although the search went on to the project.
// Parameters are counted from 1 in the message.
TEST(Container, MissingRequiredDependencyNamesTypeIdentifierAndContainerAndWhoNeededIt) {
    Container project("Project");
    Container player("Player", &project);
    player.Bind<Health>().FromNew();
    try {
        player.Resolve<Health>();
        FAIL() << "resolved without its stats";
    } catch (const ResolveError& e) {
        EXPECT_NE(e.Contract().find("Stats"), std::string::npos) << e.Contract();
        EXPECT_EQ(e.Identifier(), "PlayerStats");
        EXPECT_EQ(e.ContainerName(), "Player");
        const std::string message = e.what();
        for (const char* part : {"Stats", "\"PlayerStats\"", "\"Player\"", "parameter 1 of the injection of", "Health"})
            EXPECT_NE(message.find(part), std::string::npos) << part << " missing from: " << message;
    }
    Stats stats;
    // The failed request must leave no half-made shared object behind, so once the stats are bound
    // the same request succeeds.
    project.Bind<Stats>("PlayerStats").FromInstance(stats);
    EXPECT_EQ(player.Resolve<Health>().stats, &stats);
}

struct QuestManager {};
struct DialogView {
    // Starts as a dummy that is not null and is never followed, so a null afterwards proves that
    // Construct ran and was given null.
    QuestManager* quests = reinterpret_cast<QuestManager*>(1);
    // A pointer parameter makes the dependency optional; a reference makes it required.
    void Construct(QuestManager* q) { quests = q; }
    static inline const Injectable<DialogView> Injection{&DialogView::Construct};
};

// With no binding the optional pointer is null. Two bindings are not the same as none: the
// container cannot choose, and being optional does not hide that.
TEST(Container, OptionalDependencyIsNullWhenUnboundButAnAmbiguousOneStillFails) {
    Container c("C");
    c.Bind<DialogView>().FromNew().AsPerRequest();
    EXPECT_EQ(c.Resolve<DialogView>().quests, nullptr);

    QuestManager a, b;
    Container twice("Twice");
    twice.Bind<DialogView>().FromNew().AsPerRequest();
    twice.Bind<QuestManager>().FromInstance(a);
    twice.Bind<QuestManager>().FromInstance(b);
    EXPECT_THROW(twice.Resolve<DialogView>(), ResolveError);
}

// Adding the second binding is allowed and only a request for it fails. The one under "Other" does
// not clash, having a different identifier.
TEST(Container, TwoBindingsOfOneContractAndIdentifierInOneContainerMakeARequestAnError) {
    Settings a, b;
    Container project("Project");
    Container scene("Scene", &project);
    project.Bind<Settings>().FromInstance(a);
    scene.Bind<Settings>().FromInstance(b);
    scene.Bind<Settings>("Other").FromInstance(a);
    EXPECT_EQ(&scene.Resolve<Settings>(), &b) << "one binding per container: the nearest wins";

    // Now the scene holds two candidates. The search does not fall back on the project's single
    // binding.
    scene.Bind<Settings>().FromInstance(a);
    try {
        scene.Resolve<Settings>();
        FAIL() << "an ambiguous request was answered";
    } catch (const ResolveError& e) {
        EXPECT_EQ(e.ContainerName(), "Scene");
        EXPECT_NE(std::string(e.what()).find("ambiguous"), std::string::npos) << e.what();
    }
    Container moved("Moved");
    moved.Bind<Settings>().FromInstance(a).MoveIntoSubContainers();
    Container below("Below", &moved);
    below.Bind<Settings>().FromInstance(b);
    // The moved binding and the container's own make two in the same place.
    EXPECT_THROW(below.Resolve<Settings>(), ResolveError) << "a moved binding counts as one of the container below";
}

// The next three types form a ring: the player needs its health, and the health needs an Entity,
// which is that same player.
struct Entity {
    virtual ~Entity() = default;
};
struct PlayerHealth {
    Entity* entity = nullptr;
    void Construct(Entity& e) { entity = &e; }
    static inline const Injectable<PlayerHealth> Injection{&PlayerHealth::Construct};
};
struct Player : Entity {
    PlayerHealth* health = nullptr;
    int injections = 0;
    void Construct(PlayerHealth& h) {
        ++injections;
        health = &h;
    }
    static inline const Injectable<Player> Injection{&Player::Construct};
};

// Injecting the player makes the health, whose Construct asks for the Entity, which leads back to
// the player. That ends well because the given object already exists and can be handed out while
// its injection is still running. The injection happens once, however often the player is
// requested.
TEST(Container, AGivenObjectIsResolvableWhileItsOwnInjectionRuns) {
    Player player;
    Container c("Player");
    c.Bind<Player>().FromInstance(player).InjectGiven();
    // Passes each request for an Entity on to the Player binding.
    c.Bind<Entity>().FromResolve<Player>().AsPerRequest();
    c.Bind<PlayerHealth>().FromNew();
    c.Wire();

    Player& resolved = c.Resolve<Player>();
    EXPECT_EQ(&resolved, &player);
    ASSERT_NE(player.health, nullptr);
    EXPECT_EQ(player.health->entity, &player) << "the health got the player whose injection was running";
    c.Resolve<Player>();
    EXPECT_EQ(player.injections, 1);
}

// Unlike the player above, neither of these exists before its constructor has received the other,
// so there is nothing to hand out.
struct Chicken;
struct Egg {
    explicit Egg(Chicken&) {}
};
struct Chicken {
    explicit Chicken(Egg&) {}
};

// The egg's factory asks for a chicken, whose factory asks for the egg still being made. The
// container must report this instead of recursing without end.
TEST(Container, AFactoryThatNeedsItselfIsACircularDependency) {
    Container c("C");
    c.Bind<Egg>().FromFactory([](Container& k) { return std::make_unique<Egg>(k.Resolve<Chicken>()); });
    c.Bind<Chicken>().FromFactory([](Container& k) { return std::make_unique<Chicken>(k.Resolve<Egg>()); });
    try {
        c.Resolve<Egg>();
        FAIL() << "a cycle was resolved";
    } catch (const ResolveError& e) {
        EXPECT_NE(std::string(e.what()).find("circular"), std::string::npos) << e.what();
    }
}

struct NeedsWritableSettings {
    void Construct(Settings&) {}
    static inline const Injectable<NeedsWritableSettings> Injection{&NeedsWritableSettings::Construct};
};

// A const object serves const requests only. Asking for a writable one fails both directly and
// through an injected parameter.
TEST(Container, AConstGivenObjectIsServedOnlyAsConst) {
    const Settings settings{7};
    Container c("C");
    c.Bind<Settings>().FromInstance(settings);
    c.Bind<NeedsWritableSettings>().FromNew();
    EXPECT_EQ(c.Resolve<const Settings>().value, 7);
    EXPECT_THROW(c.Resolve<Settings>(), ResolveError);
    EXPECT_THROW(c.Resolve<NeedsWritableSettings>(), ResolveError);
}

struct Movement {};
struct Combat {
    Movement* movement = nullptr;
    // Starts at -1 so that a weapon that was never injected differs from the 7 used below.
    int weapon = -1;
    void Construct(Movement& m, int startWeaponId) {
        movement = &m;
        weapon = startWeaponId;
    }
    static inline const Injectable<Combat> Injection{&Combat::Construct};
};

// The 7 fills the int parameter, while the movement comes from the container. Without the 7 that
// parameter has no source, and the spare string fits no parameter; both are errors.
TEST(Container, ExtraArgumentsReachTheInjectionAndEachMustBeUsed) {
    Movement movement;
    Container c("C");
    c.Bind<Movement>().FromInstance(movement);
    c.Bind<Combat>().FromNew().WithArguments(7);
    c.Bind<Combat>("none").FromNew();
    c.Bind<Combat>("unused").FromNew().WithArguments(7, std::string("spare"));
    // Passes although two of the bindings cannot work, since nothing has asked for them yet.
    c.Wire();
    const Combat& combat = c.Resolve<Combat>();
    EXPECT_EQ(combat.weapon, 7);
    EXPECT_EQ(combat.movement, &movement);
    EXPECT_THROW(c.Resolve<Combat>("none"), ResolveError);
    EXPECT_THROW(c.Resolve<Combat>("unused"), ResolveError);
}

// A given object is not injected unless that is requested, so the 3 has nowhere to go. This can be
// told from the binding alone, and Wire reports it without any request.
TEST(Container, ExtraArgumentsOnASourceThatIsNotInjectedAreRefusedWhenWired) {
    Movement movement;
    Container c("C");
    c.Bind<Movement>().FromInstance(movement).WithArguments(3);
    EXPECT_THROW(c.Wire(), ResolveError);
}

struct Asset {
    int value = 1;
    bool copied = false;
};

// The function passed to FromCopyOf makes the copy and may alter it; without one the asset is
// copied as it is. Writing 9 into the copy leaves the asset at 1, and later requests get the same
// copy. The other container has a binding of its own and so a copy of its own.
TEST(Container, CopyOfADataAssetIsIndependentOfItAndSharedPerContainer) {
    Asset asset;
    Container project("Project");
    Container other("Other", &project);
    project.Bind<Asset>("Copy").FromCopyOf(asset, [](const Asset& a) {
        auto copy = std::make_unique<Asset>(a);
        copy->copied = true;
        return copy;
    });
    other.Bind<Asset>("Copy").FromCopyOf(asset);
    Asset& copy = project.Resolve<Asset>("Copy");
    copy.value = 9;
    EXPECT_TRUE(copy.copied);
    EXPECT_EQ(asset.value, 1);
    EXPECT_EQ(&project.Resolve<Asset>("Copy"), &copy);
    EXPECT_NE(&other.Resolve<Asset>("Copy"), &copy);
}

// Covers a binding with no source, binding after Wire, a second Wire and a second source. The
// second Wire is the one that raises InvalidOperation instead of ResolveError.
TEST(Container, MisuseAtTheWrongTimeIsReported) {
    Settings settings;
    Container c("C");
    c.Bind<Settings>();
    EXPECT_THROW(c.Wire(), ResolveError) << "a binding without a source";

    Container wired("Wired");
    wired.Wire();
    EXPECT_THROW(wired.Bind<Settings>().FromInstance(settings), ResolveError);
    EXPECT_THROW(wired.Wire(), InvalidOperation);

    Container twice("Twice");
    // Keeps the unfinished binding so that a second source can be put on it; the error comes from
    // that call, before any Wire.
    auto binding = twice.Bind<Settings>().FromInstance(settings);
    EXPECT_THROW(binding.FromNew(), ResolveError);
}

// ---- Injection declarations ---------------------------------------------------------------------

struct Observer {
    std::vector<std::string> calls;
    virtual ~Observer() = default;
    void Initialize(Movement&) { calls.push_back("Observer.Initialize"); }
    static inline const Injectable<Observer> Injection{&Observer::Initialize};
};
// Declares no Injection, so looking the name up finds the one of Observer.
struct Inheriting : Observer {};
struct Extending : Observer {
    void Construct(Settings&) { calls.push_back("Extending.Construct"); }
    // Hides the inherited declaration, so the base's must be passed on here for Initialize to run.
    // It comes first, ahead of Construct.
    static inline const Injectable<Extending> Injection{Observer::Injection, &Extending::Construct};
};

// Inject works on objects that were never bound; only what their methods ask for has to be in the
// container.
TEST(Container, ATypeInheritsItsBaseInjectionOrRunsItBeforeItsOwn) {
    Movement movement;
    Settings settings;
    Container c("C");
    c.Bind<Movement>().FromInstance(movement);
    c.Bind<Settings>().FromInstance(settings);
    Inheriting inheriting;
    Extending extending;
    c.Inject(inheriting);
    c.Inject(extending);
    EXPECT_EQ(inheriting.calls, (std::vector<std::string>{"Observer.Initialize"}));
    EXPECT_EQ(extending.calls, (std::vector<std::string>{"Observer.Initialize", "Extending.Construct"}));
}

}  // namespace
