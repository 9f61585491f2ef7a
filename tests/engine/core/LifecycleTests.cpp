/*
 * Pins down when a World calls the hooks of its behaviours and when objects wake, go inactive and
 * disappear. Most tests attach Recorders that write into the fixture's log, change some state or
 * step the world, and compare the log with the exact expected sequence. Take empties the log, so a
 * comparison covers only what happened since the last one. Where a sequence is not the point,
 * small local behaviours count or remember instead. Destroy only queues an object and Step removes
 * it at its end, so tests step before they expect handles to be empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace Engine;

namespace {

// Records every hook it receives as "<name>.<Hook>" into a shared log.
struct Recorder : Behaviour {
    // Not owned, and used without a check, so it must be set before the component is added: Awake
    // can run inside that very call.
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Optional. It runs after "Update" has been logged, so hooks it triggers appear behind that
    // entry.
    std::function<void(Recorder&)> onUpdate;

    void Add(const char* hook) { log->push_back(name + "." + hook); }
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override {
        Add("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Add(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Add("Quit"); }
};

struct LifecycleTest : ::testing::Test {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs OnDestroy
    World world;

    // Log and name are filled in before ownership passes to the object, because adding to an
    // active object calls Awake and OnEnable at once. The returned reference is good only until
    // the component is destroyed.
    Recorder& Add(GameObject& go, std::string name) {
        auto owned = std::make_unique<Recorder>();
        owned->log = &log;
        owned->name = std::move(name);
        return static_cast<Recorder&>(go.AddComponent(std::move(owned)));
    }
    // Hands over the entries and leaves the log empty for the next comparison.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    using Log = std::vector<std::string>;
};

// Start waits for the first step and then comes even before FixedUpdate. The fixed step is 0.02 s,
// so the first frame uses up its time exactly and the following 0.01 s is too short for another.
TEST_F(LifecycleTest, AddedToAnActiveObjectWakesAndEnablesAtOnceAndStartsBeforeTheFirstFixedStep) {
    GameObject& go = world.CreateObject("a");
    Add(go, "a");
    EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));
    world.Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(Take(), (Log{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    world.Step(0.01f);  // no fixed step this frame
    EXPECT_EQ(Take(), (Log{"a.Update", "a.LateUpdate"}));
}

// Awake needs only an active object; OnEnable and Start also need the behaviour itself to be
// enabled. Enabling it later therefore brings no second Awake.
TEST_F(LifecycleTest, DisabledBehaviourIsAwokenButNotEnabledOrStarted) {
    GameObject& go = world.CreateObject("a");
    go.SetActive(false);
    Recorder& r = Add(go, "a");
    r.SetEnabled(false);
    EXPECT_TRUE(Take().empty());
    go.SetActive(true);
    EXPECT_EQ(Take(), (Log{"a.Awake"}));
    // Two steps of 0.004 s stay below the fixed step of 0.02 s, which keeps FixedUpdate out of the
    // expected log.
    world.Step(0.004f);
    EXPECT_TRUE(Take().empty());
    r.SetEnabled(true);
    world.Step(0.004f);
    EXPECT_EQ(Take(), (Log{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

// The child's own flag stays true throughout; only its state in the hierarchy follows the parent.
// Both directions visit the parent first, and coming back calls OnEnable without another Awake.
TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtreeAndReactivatingEnablesIt) {
    GameObject& parent = world.CreateObject("p");
    GameObject& child = world.CreateObject("c", &parent.GetTransform());
    Add(parent, "p");
    Add(child, "c");
    Take();
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_EQ(Take(), (Log{"p.OnDisable", "c.OnDisable"}));
    world.Step(0.01f);
    EXPECT_TRUE(Take().empty());
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Log{"p.OnEnable", "c.OnEnable"}));
}

// An object is active only if its own flag and its parent's state both allow it. The child was
// never active, so not even Awake has run.
TEST_F(LifecycleTest, InactiveChildStaysInactiveWhenItsParentActivates) {
    GameObject& parent = world.CreateObject("p");
    parent.SetActive(false);
    GameObject& child = world.CreateObject("c", &parent.GetTransform());
    child.SetActive(false);
    Add(child, "c");
    parent.SetActive(true);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrame) {
    GameObject& a = world.CreateObject("a");
    GameObject& b = world.CreateObject("b");
    Recorder& ra = Add(a, "a");
    Add(b, "b");
    // A handle can still be asked after the step, when the plain reference b no longer refers to a
    // live object.
    Ref<GameObject> bRef(b);
    ra.onUpdate = [&](Recorder&) { world.Destroy(&b); };
    Take();
    world.Step(0.01f);
    // b still gets its Update and LateUpdate of this frame, then goes.
    EXPECT_EQ(Take(), (Log{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate",
                           "b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(bRef);
}

// The parent takes its child along, and handles to the child and to its component both turn empty.
// The doubled request must not remove anything twice.
TEST_F(LifecycleTest, DestroyRemovesChildrenAndInvalidatesTheirHandles) {
    GameObject& parent = world.CreateObject("p");
    GameObject& child = world.CreateObject("c", &parent.GetTransform());
    Recorder& rc = Add(child, "c");
    Ref<GameObject> childRef(child);
    Ref<Recorder> componentRef(rc);
    world.Destroy(&parent);
    world.Destroy(&parent);  // twice is harmless
    EXPECT_TRUE(childRef);   // still there until the frame ends
    world.Step(0.01f);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(world.Objects().size(), 0u);
}

// OnEnable runs at once, inside a's Update. The running Update loop does not take b up any more,
// but the late loop of the same frame does, giving it Start directly before its first LateUpdate.
TEST_F(LifecycleTest, BehaviourEnabledDuringUpdateJoinsFromTheNextFrameWithItsStartFirst) {
    GameObject& a = world.CreateObject("a");
    GameObject& b = world.CreateObject("b");
    Recorder& ra = Add(a, "a");
    Recorder& rb = Add(b, "b");
    rb.SetEnabled(false);
    // Lets a have its Start now, so that it does not show in the sequence below.
    world.Step(0.004f);
    Take();
    ra.onUpdate = [&](Recorder& self) {
        rb.SetEnabled(true);
        self.onUpdate = nullptr;
    };
    world.Step(0.004f);
    EXPECT_EQ(Take(), (Log{"a.Update", "b.OnEnable", "a.LateUpdate", "b.Start", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, ABehaviourStartedByTheLateLoopAndDestroyedThatFrameIsForgottenByTheNextStart) {
    GameObject& a = world.CreateObject("a");
    GameObject& b = world.CreateObject("b");
    Recorder& ra = Add(a, "a");
    Recorder& rb = Add(b, "b");
    rb.SetEnabled(false);
    world.Step(0.004f);
    ra.onUpdate = [&](Recorder& self) {
        rb.SetEnabled(true);  // waits for its Start, which the late loop gives it
        world.Destroy(&b);
        // The hook must not run again: in the second step rb and b are gone. This stands last
        // because it destroys the closure whose captures the lines above use.
        self.onUpdate = nullptr;
    };
    Take();
    world.Step(0.004f);
    EXPECT_EQ(Take(), (Log{"a.Update", "b.OnEnable", "a.LateUpdate", "b.Start", "b.LateUpdate", "b.OnDisable",
                           "b.OnDestroy"}));
    world.Step(0.004f);  // the next frame's starts must not reach the deleted behaviour
    EXPECT_EQ(Take(), (Log{"a.Update", "a.LateUpdate"}));
}

// An object created with a null scene serves as a template. The copy goes to the active scene but
// takes over the inactive flag, so it wakes only when activated. The clone also copies the
// counter's address, so both objects would count into the same variable, and 0 shows that neither
// has woken.
TEST_F(LifecycleTest, InstantiatingAnInactiveTemplateGivesAnInactiveCopy) {
    struct Counter : Cloneable<Counter> {
        int* awakes = nullptr;
        void Awake() override { ++*awakes; }
    };
    int awakes = 0;
    GameObject& original = world.CreateObjectInScene("template", nullptr);
    original.AddComponent<Counter>().awakes = &awakes;
    EXPECT_FALSE(original.ActiveInHierarchy());  // template objects never wake
    original.SetActive(false);
    GameObject& copy = world.Instantiate(original);
    EXPECT_FALSE(copy.ActiveInHierarchy());
    EXPECT_EQ(awakes, 0);
    copy.SetActive(true);
    EXPECT_EQ(awakes, 1);
    EXPECT_EQ(copy.GetScene(), &world.ActiveScene());
}

// The root's link points at its own child, so in the copy it must point at the copied child, while
// the link to an object outside the tree stays as it was.
TEST_F(LifecycleTest, InstantiateRemapsReferencesInsideTheTreeAndWiresBeforeAwake) {
    struct Link : Cloneable<Link> {
        Ref<GameObject> target;
        Ref<GameObject> outside;
        bool wiredAtAwake = false;
        bool wired = false;
        // Only target goes through the map; outside keeps the value the clone copied.
        void RemapReferences(const CloneMap& map) override { target = map.Remap(target); }
        // Remembers whether the handler below had already run, as a look at wired after the copy
        // could not tell the order.
        void Awake() override { wiredAtAwake = wired; }
    };
    GameObject& outside = world.CreateObject("outside");
    GameObject& root = world.CreateObjectInScene("root", nullptr);
    GameObject& child = world.CreateObjectInScene("child", nullptr);
    child.GetTransform().SetParent(&root.GetTransform());
    Link& link = root.AddComponent<Link>();
    link.target = child;
    link.outside = outside;

    // Expects a Link on the object it is given; in this tree only the root has one.
    world.OnObjectPrepared += [](GameObject& go) { go.GetComponent<Link>()->wired = true; };
    GameObject& copy = world.Instantiate(root, Vector3(1, 2, 3), Math::Identity());
    Link* copied = copy.GetComponent<Link>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->target.Get(), &copy.GetTransform().GetChild(0).GetGameObject());
    EXPECT_EQ(copied->outside.Get(), &outside);
    EXPECT_TRUE(copied->wiredAtAwake);
    EXPECT_EQ(copy.GetTransform().Position(), Vector3(1, 2, 3));
}

// These messages go by the object, not by the behaviour: disabled a gets them, while b on an
// inactive object gets none. A second Quit is not passed on.
TEST_F(LifecycleTest, ApplicationMessagesReachEveryComponentOfActiveObjectsEnabledOrNot) {
    GameObject& a = world.CreateObject("a");
    GameObject& b = world.CreateObject("b");
    Add(a, "a").SetEnabled(false);
    Add(b, "b");
    b.SetActive(false);
    Take();
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.Quit();
    world.Quit();
    EXPECT_EQ(Take(), (Log{"a.Pause(true)", "a.Pause(false)", "a.Quit"}));
}

// Afterwards the child is as active as before, so its flags cannot show that it was away in
// between. The changed epoch can.
TEST_F(LifecycleTest, ActivationEpochAdvancesWhenTheObjectLeavesTheHierarchy) {
    GameObject& parent = world.CreateObject("p");
    GameObject& child = world.CreateObject("c", &parent.GetTransform());
    const auto epoch = child.ActivationEpoch();
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_NE(child.ActivationEpoch(), epoch);
}

// Until its scene is activated, an object counts as asleep even though its own flag is set.
// Unloading destroys at once, without waiting for a step.
TEST_F(LifecycleTest, SceneObjectsWakeOnlyWhenTheirSceneActivates) {
    Scene& scene = world.CreateScene("level", "content/levels/level.json", 1);
    GameObject& go = world.CreateObjectInScene("a", &scene);
    Add(go, "a");
    EXPECT_TRUE(Take().empty());
    world.ActivateScene(scene);
    EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));
    world.UnloadScene(scene);
    EXPECT_EQ(Take(), (Log{"a.OnDisable", "a.OnDestroy"}));
}

// Inside OnDisable the queued flag is false for an object that is merely hidden and true for one
// being destroyed, whether at the frame's end or immediately. The parent is shown again before it
// is destroyed, since otherwise the child would have no second OnDisable to report.
TEST(Lifecycle, OnDisableTellsGoingAwayFromBeingHidden) {
    World world;
    std::vector<bool> going;
    struct Watch : Behaviour {
        std::vector<bool>* going = nullptr;
        void OnDisable() override { going->push_back(IsDestroyQueued()); }
    };
    auto watched = [&](GameObject& go) {
        auto watch = std::make_unique<Watch>();
        watch->going = &going;
        go.AddComponent(std::move(watch));
    };
    GameObject& parent = world.CreateObject("parent");
    watched(world.CreateObject("child", &parent.GetTransform()));
    parent.SetActive(false);
    parent.SetActive(true);
    world.Destroy(&parent);
    world.Step(0.01f);
    GameObject& now = world.CreateObject("now");
    watched(now);
    world.DestroyImmediate(now);
    EXPECT_EQ(going, (std::vector<bool>{false, true, true})) << "hidden, destroyed at the frame's end, destroyed now";
}

// A scale of -3 is held at 0: no fixed steps run, but unscaled time goes on and the frame still
// counts. That is why the frame count is 2 at the end.
TEST(Time, FixedStepsFollowScaledTimeAndTheScaleNeverGoesBelowZero) {
    World world;
    struct Fixed : Behaviour {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    Fixed& f = world.CreateObject("f").AddComponent<Fixed>();
    world.GetTime().SetTimeScale(-3.0f);
    EXPECT_EQ(world.GetTime().TimeScale(), 0.0f);
    world.Step(0.1f);
    EXPECT_EQ(f.steps, 0);
    EXPECT_FLOAT_EQ(world.GetTime().UnscaledDeltaTime(), 0.1f);
    world.GetTime().SetTimeScale(2.0f);
    world.Step(0.1f);  // 0.2 s of scaled time: ten fixed steps of 0.02
    EXPECT_EQ(f.steps, 10);
    EXPECT_FLOAT_EQ(world.GetTime().DeltaTime(), 0.2f);
    EXPECT_EQ(world.GetTime().FrameCount(), 2);
}

}  // namespace
