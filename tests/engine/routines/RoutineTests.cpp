/*
 * Pins down when coroutine routines run, what stops them and what becomes of their memory.
 * StartRoutine runs a routine up to its first wait inside the call; the world's Step then resumes
 * it in a slot between Update and LateUpdate. Small coroutines write tagged lines with frame
 * numbers to a Log, or count up through pointers, and the tests step the world and compare. Probe
 * flags and the frame pool's block count show whether a stopped routine's locals and frame were
 * released. Frame numbers in the expected lines count from the fixture's fresh world, so an added
 * Step shifts the ones after it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/routines/Routine.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/routines/internal/FramePool.h"
#include "engine/services/Log.h"

using namespace Engine;

namespace {

constexpr float kDt = 0.1f;

struct Host : Behaviour {
    std::string TypeName() const override { return "Host"; }
};

// Writes "<tag>@<frame>" for every step, so a test reads when each part of a routine ran.
struct Log {
    World* world = nullptr;
    std::vector<std::string> lines;

    // The count is 0 until the first Step, so a routine started straight after setup logs "@0".
    void Add(const std::string& tag) { lines.push_back(tag + "@" + std::to_string(world->GetTime().FrameCount())); }
    // Empties the log as it reads it, so each check sees only the lines written since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};
using Lines = std::vector<std::string>;

// Sets a flag when destroyed: shows that a stopped routine's locals went with it.
struct Probe {
    bool* destroyed;
    ~Probe() { *destroyed = true; }
};

struct RoutineTest : ::testing::Test {
    // Routines still alive when the world goes write through these: they must outlive it.
    std::deque<int> ints;
    // A deque keeps references to its elements valid when more are added at the end, so earlier
    // results of Int and Flag stay good. A vector could move them, and a vector of bool has no
    // bool& to give.
    std::deque<bool> flags;
    int& Int() { return ints.emplace_back(0); }
    bool& Flag() { return flags.emplace_back(false); }

    // Members are built in the order they are declared: log, object and host all use the world, so
    // it has to come before them.
    World world;
    Log log{&world, {}};
    GameObject& object = world.CreateObject("Hero");
    Host& host = object.AddComponent<Host>();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // Steps until `done` or `limit` frames; returns the frame count reached.
    template <class F>
    std::int64_t StepUntil(F done, int limit = 200) {
        for (int i = 0; i < limit && !done(); ++i) world.Step(kDt);
        return world.GetTime().FrameCount();
    }
};

// The tag is taken by value because the coroutine's frame then keeps its own copy. A reference to
// a temporary string would dangle once the starting statement ended, and ".end" is written a frame
// later.
Routine Mark(Log* log, std::string tag) {
    log->Add(tag + ".begin");
    co_await NextFrame{};
    log->Add(tag + ".end");
}

// Each turn of the loop gives up one frame; with 0 frames it never suspends and logs inside
// StartRoutine.
Routine WaitThenMark(Log* log, std::string tag, int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    log->Add(tag);
}

TEST_F(RoutineTest, RunsItsFirstStepInsideStartAndTheRestAtTheRoutinesSlotOfLaterFrames) {
    world.Step(kDt);
    RoutineHandle h = StartRoutine(host, Mark(&log, "a"));
    EXPECT_EQ(log.Take(), (Lines{"a.begin@1"}));
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"a.end@2"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, ARoutineThatEndsInItsFirstStepGivesAHandleThatIsNotRunning) {
    // The log comes in as a parameter and not as a capture: parameters are copied into the
    // coroutine's frame, while captures stay in the lambda object and would be lost if that went
    // before the routine did. The other lambda routines here do the same.
    auto once = [](Log* l) -> Routine {
        l->Add("only");
        co_return;
    };
    RoutineHandle h = StartRoutine(host, once(&log));
    EXPECT_EQ(log.Take(), (Lines{"only@0"}));
    EXPECT_FALSE(h.IsRunning());
    h.Stop();  // harmless
}

struct TimedCase {
    const char* name;
    bool realtime;
    float seconds;
    float timeScale;
    float frameTime;
    std::int64_t resumesAtFrame;  // -1: not within 200 frames
};

class TimedWait : public RoutineTest, public ::testing::WithParamInterface<TimedCase> {};

Routine Timed(bool* resumed, bool realtime, float seconds) {
    if (realtime)
        co_await WaitSecondsRealtime{seconds};
    else
        co_await WaitSeconds{seconds};
    *resumed = true;
}

TEST_P(TimedWait, ResumesAtTheFirstFrameWhoseClockReachedTheDuration) {
    const TimedCase& c = GetParam();
    world.GetTime().SetTimeScale(c.timeScale);
    bool resumed = false;
    StartRoutine(host, Timed(&resumed, c.realtime, c.seconds));
    // Stays at -1 if the routine has not resumed after 200 steps, which is what the frozen scaled
    // case expects.
    std::int64_t frame = -1;
    for (int i = 0; i < 200 && !resumed; ++i) {
        world.Step(c.frameTime);
        if (resumed) frame = world.GetTime().FrameCount();
    }
    EXPECT_EQ(frame, c.resumesAtFrame);
}

// The expected frame is the first at which the summed clock reaches the duration. At double speed
// a 0.1 frame adds 0.2, so 0.5 is passed at 0.6, in frame 3; at 60 Hz it takes 0.5 * 60 = 30
// frames. Realtime waits ignore the time scale and need 5 frames either way. Zero and negative
// durations still cost one frame.
INSTANTIATE_TEST_SUITE_P(
    Routines, TimedWait,
    ::testing::Values(TimedCase{"Scaled", false, 0.5f, 1.0f, 0.1f, 5},
                      TimedCase{"ScaledAt60Hz", false, 0.5f, 1.0f, 1.0f / 60.0f, 30},
                      TimedCase{"ScaledDoubleSpeed", false, 0.5f, 2.0f, 0.1f, 3},
                      TimedCase{"ScaledFrozen", false, 0.5f, 0.0f, 0.1f, -1},
                      TimedCase{"RealtimeFrozen", true, 0.5f, 0.0f, 0.1f, 5},
                      TimedCase{"RealtimeDoubleSpeed", true, 0.5f, 2.0f, 0.1f, 5},
                      TimedCase{"ZeroWaitsOneFrame", false, 0.0f, 1.0f, 0.1f, 1},
                      TimedCase{"NegativeWaitsOneFrame", false, -3.0f, 1.0f, 0.1f, 1},
                      TimedCase{"ZeroRealtimeFrozen", true, 0.0f, 0.0f, 0.1f, 1}),
    [](const auto& param) { return std::string(param.param.name); });

struct Recorder : Behaviour {
    Log* log = nullptr;
    bool start = false;
    void Update() override {
        log->Add("Update");
        // exchange clears the flag as it reads it, so the routine is started in the first Update
        // only.
        if (std::exchange(start, false)) StartRoutine(*this, Mark(log, "r"));
    }
    void LateUpdate() override { log->Add("LateUpdate"); }
};

TEST_F(RoutineTest, AWaitBegunInAnUpdateIsNotOverInTheSameFrame) {
    auto& recorder = object.AddComponent<Recorder>();
    recorder.log = &log;
    recorder.start = true;
    Frames(2);
    // The routines' slot lies between Update and LateUpdate. The wait begun in Update of frame 1
    // comes before that frame's slot, yet "r.end" must not appear until frame 2.
    EXPECT_EQ(log.Take(), (Lines{"Update@1", "r.begin@1", "LateUpdate@1", "Update@2", "r.end@2", "LateUpdate@2"}));
}

Routine Until(Log* log, const int* counter, int target) {
    // The counter is captured as a pointer, so every check reads its present value; the target is
    // a copy.
    co_await WaitUntil{[counter, target] { return *counter >= target; }};
    log->Add("until");
}

Routine While(Log* log, const int* counter, int target) {
    co_await WaitWhile{[counter, target] { return *counter < target; }};
    log->Add("while");
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileResumeAtTheFirstFrameTheirConditionAllowsButNotBeforeTheNext) {
    int counter = 5;  // both conditions hold already: they still wait for the next frame
    StartRoutine(host, Until(&log, &counter, 5));
    StartRoutine(host, While(&log, &counter, 5));
    EXPECT_TRUE(log.Take().empty());
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"until@1", "while@1"}));

    counter = 0;
    StartRoutine(host, Until(&log, &counter, 3));
    StartRoutine(host, While(&log, &counter, 3));
    for (int i = 0; i < 5; ++i) {
        world.Step(kDt);
        ++counter;  // reaches 3 after frame 4, seen at frame 5
    }
    EXPECT_EQ(log.Take(), (Lines{"until@5", "while@5"}));
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyWereStarted) {
    // The tags are out of alphabetical order, so an order by name could not pass for the order of
    // starting.
    for (const char* tag : {"c", "a", "b"}) StartRoutine(host, WaitThenMark(&log, tag, 2));
    Frames(2);
    EXPECT_EQ(log.Take(), (Lines{"c@2", "a@2", "b@2"}));
}

// ---- Owner lifetime -----------------------------------------------------------------------------

Routine Counting(int* count, bool* localDestroyed) {
    // The loop has no way out, so the probe's flag can only be set by someone destroying the
    // suspended frame from outside.
    Probe probe{localDestroyed};
    for (;;) {
        co_await NextFrame{};
        ++*count;
    }
}

TEST_F(RoutineTest, StartsOnAndKeepsRunningWhileItsBehaviourIsDisabled) {
    int& count = Int();
    int& startedDisabled = Int();
    bool& destroyed = Flag();
    RoutineHandle h = StartRoutine(host, Counting(&count, &destroyed));
    // Disabling the behaviour is not deactivating its object: the routine already running goes on,
    // and a new one may still be started on it.
    host.SetEnabled(false);
    RoutineHandle late = StartRoutine(host, Counting(&startedDisabled, &destroyed));
    Frames(3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(startedDisabled, 3);
    EXPECT_TRUE(h.IsRunning());
    EXPECT_TRUE(late.IsRunning());
}

struct OwnerCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases capture nothing and work on the world,
    // object and host of the running test.
    void (*interrupt)(World&, GameObject&, Host&);
    int stepsBeforeItStops;  // destruction is deferred to the end of the frame; deactivation is not
};

class OwnerGone : public RoutineTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnerGone, StopsTheRoutineForGoodAndDestroysItsLocals) {
    // Read before the routine is started, so that an equal count at the end shows its frame was
    // given back.
    const auto baseline = Internal::GetFramePoolStats().liveBlocks;
    int& count = Int();
    bool& destroyed = Flag();
    RoutineHandle h = StartRoutine(host, Counting(&count, &destroyed));
    Frames(2);
    ASSERT_EQ(count, 2);

    GetParam().interrupt(world, object, host);
    Frames(3);
    // Two counts come from the frames before the interruption. A deferred Destroy lets the slot of
    // the next frame run once more, giving 3; deactivation and DestroyImmediate leave it at 2.
    EXPECT_EQ(count, 2 + GetParam().stepsBeforeItStops);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Internal::GetFramePoolStats().liveBlocks, baseline);
    EXPECT_EQ(world.Module<RoutineScheduler>().LiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Routines, OwnerGone,
    ::testing::Values(
        OwnerCase{"ObjectDeactivated", [](World&, GameObject& go, Host&) { go.SetActive(false); }, 0},
        // Back on before the routines slot: still a different activation.
        OwnerCase{"ObjectDeactivatedAndReactivated",
                  [](World&, GameObject& go, Host&) {
                      go.SetActive(false);
                      go.SetActive(true);
                  },
                  0},
        OwnerCase{"ParentDeactivated",
                  [](World& w, GameObject& go, Host&) {
                      GameObject& parent = w.CreateObject("Parent");
                      go.GetTransform().SetParent(&parent.GetTransform());
                      parent.SetActive(false);
                  },
                  0},
        OwnerCase{"ObjectDestroyedNow", [](World& w, GameObject& go, Host&) { w.DestroyImmediate(go); }, 0},
        OwnerCase{"ComponentDestroyed", [](World& w, GameObject&, Host& h) { w.Destroy(&h); }, 1},
        OwnerCase{"ObjectDestroyed", [](World& w, GameObject& go, Host&) { w.Destroy(&go); }, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RoutineTest, AStoppedRoutineReportsSoAsSoonAsItsObjectIsDeactivated) {
    int& count = Int();
    bool& destroyed = Flag();
    RoutineHandle h = StartRoutine(host, Counting(&count, &destroyed));
    // No Step follows, so the handle has to notice the change by itself. Activating the object
    // again does not bring the routine back.
    object.SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    object.SetActive(true);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, APredicateIsNeverAskedOnceTheOwnerIsGone) {
    Ref<Host> owner(host);
    int callsWithoutOwner = 0;
    auto watch = [](Ref<Host> self, int* orphanCalls) -> Routine {
        // The condition is always false, so the routine is asked again each frame and cannot end
        // by itself. An empty Ref means the owner is gone, and only such calls are counted.
        co_await WaitUntil{[self, orphanCalls] {
            if (!self) ++*orphanCalls;
            return false;
        }};
    };
    StartRoutine(host, watch(owner, &callsWithoutOwner));
    Frames(2);
    world.Destroy(&object);
    Frames(3);
    EXPECT_EQ(callsWithoutOwner, 0);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsAnErrorNamingTheObject) {
    object.SetActive(false);
    const auto baseline = Internal::GetFramePoolStats().liveBlocks;
    try {
        // Calling Mark creates the coroutine before StartRoutine can refuse it. The checks below
        // want its body not to have run and its frame to have been freed although the call threw.
        StartRoutine(host, Mark(&log, "x"));
        FAIL() << "expected an InvalidOperation";
    } catch (const InvalidOperation& e) {
        EXPECT_NE(std::string(e.what()).find("\"Hero\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(Internal::GetFramePoolStats().liveBlocks, baseline);
}

// ---- Stopping -----------------------------------------------------------------------------------

TEST_F(RoutineTest, StoppingDuringAWaitEndsItAtOnceAndStoppingAgainIsHarmless) {
    int& count = Int();
    bool& destroyed = Flag();
    RoutineHandle h = StartRoutine(host, Counting(&count, &destroyed));
    Frames(1);
    StopRoutine(h);
    EXPECT_TRUE(destroyed);  // locals go inside the call
    EXPECT_FALSE(h.IsRunning());
    StopRoutine(h);
    // A default handle belongs to no routine, and stopping it must do nothing.
    StopRoutine(RoutineHandle{});
    Frames(2);
    EXPECT_EQ(count, 1);

    // A handle of a stopped routine must not reach the routine that reuses its slot.
    bool& otherDestroyed = Flag();
    int& other = Int();
    RoutineHandle next = StartRoutine(host, Counting(&other, &otherDestroyed));
    // The old handle is used again on purpose, now that a newer routine is live: the new one must
    // still count its frame.
    StopRoutine(h);
    Frames(1);
    EXPECT_EQ(other, 1);
    EXPECT_TRUE(next.IsRunning());
}

TEST_F(RoutineTest, ARoutineThatStopsItselfEndsAtItsNextWait) {
    auto selfStopping = [](Log* l, RoutineHandle* self) -> Routine {
        co_await NextFrame{};
        self->Stop();
        l->Add("after stop");
        co_await NextFrame{};
        l->Add("never");
    };
    RoutineHandle h;
    // The routine reads h through a pointer, and h is assigned only when StartRoutine returns. Its
    // first step must therefore not touch the handle; the wait before Stop sees to that. Stop then
    // returns to the running body, which goes on to its next co_await and is ended there.
    h = StartRoutine(host, selfStopping(&log, &h));
    Frames(3);
    EXPECT_EQ(log.Take(), (Lines{"after stop@1"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThoseOfThatComponent) {
    Host& other = world.CreateObject("Other").AddComponent<Host>();
    int& mine = Int();
    int& theirs = Int();
    bool& d1 = Flag();
    bool& d2 = Flag();
    bool& d3 = Flag();
    StartRoutine(host, Counting(&mine, &d1));
    StartRoutine(host, Counting(&mine, &d2));
    StartRoutine(other, Counting(&theirs, &d3));
    StopAllRoutines(host);
    Frames(2);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 2);
}

// ---- Waiting on routines ------------------------------------------------------------------------

Routine Child(Log* log, std::string tag, int frames, bool* destroyed) {
    Probe probe{destroyed};
    log->Add(tag + ".begin");
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    log->Add(tag + ".end");
}

Routine Parent(Log* log, bool* childDestroyed, bool* grandchildDestroyed) {
    log->Add("parent.begin");
    // The nested routine is awaited directly and needs no StartRoutine: it runs its first step
    // here and lives inside the parent's wait, so stopping the parent destroys it too.
    co_await Child(log, "child", 2, childDestroyed);
    log->Add("parent.middle");
    co_await Child(log, "instant", 0, grandchildDestroyed);  // ends at once: no wait
    log->Add("parent.end");
}

TEST_F(RoutineTest, ANestedRoutineRunsAsAStepAndItsParentGoesOnInTheSlotItEnds) {
    bool& a = Flag();
    bool& b = Flag();
    StartRoutine(host, Parent(&log, &a, &b));
    EXPECT_EQ(log.Take(), (Lines{"parent.begin@0", "child.begin@0"}));
    Frames(3);
    // The child waits through frames 1 and 2 and ends in the slot of frame 2. The parent goes on
    // in that same slot, and as "instant" never waits, all the rest carries the same frame number.
    EXPECT_EQ(log.Take(), (Lines{"child.end@2", "parent.middle@2", "instant.begin@2", "instant.end@2", "parent.end@2"}));
    EXPECT_EQ(world.Module<RoutineScheduler>().LiveCount(), 0u);
}

// With depth 3 the calls go down to depth 0 during the start, and only the leaf waits. When it
// resumes in frame 1, levels 1, 2 and 3 finish one after another without a further frame.
Routine DeepParent(Log* log, int depth) {
    if (depth == 0) {
        co_await NextFrame{};
        log->Add("leaf");
        co_return;
    }
    co_await DeepParent(log, depth - 1);
    log->Add("level" + std::to_string(depth));
}

TEST_F(RoutineTest, NestedWaitsUnwindInOneSlot) {
    StartRoutine(host, DeepParent(&log, 3));
    Frames(2);
    EXPECT_EQ(log.Take(), (Lines{"leaf@1", "level1@1", "level2@1", "level3@1"}));
}

TEST_F(RoutineTest, StoppingAParentStopsTheRoutineNestedInIt) {
    bool& childDestroyed = Flag();
    bool& unused = Flag();
    RoutineHandle h = StartRoutine(host, Parent(&log, &childDestroyed, &unused));
    log.Take();
    // Stopped while the child is still in its first wait, so neither the child's end nor the
    // parent's middle may be logged later.
    StopRoutine(h);
    EXPECT_TRUE(childDestroyed);
    Frames(3);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(world.Module<RoutineScheduler>().LiveCount(), 0u);
}

// Takes the handle's address and reads it in the first step, inside StartRoutine, so the handle
// must already be set by then.
Routine AwaitHandle(Log* log, const RoutineHandle* other) {
    co_await *other;
    log->Add("waiter");
}

TEST_F(RoutineTest, WaitingOnAHandleResumesWhenThatRoutineEndsOrIsStopped) {
    bool& d = Flag();
    RoutineHandle worker = StartRoutine(host, Child(&log, "worker", 2, &d));
    StartRoutine(host, AwaitHandle(&log, &worker));
    Frames(3);
    EXPECT_EQ(log.Take(), (Lines{"worker.begin@0", "worker.end@2", "waiter@2"}));

    int& count = Int();
    RoutineHandle forever = StartRoutine(host, Counting(&count, &d));
    StartRoutine(host, AwaitHandle(&log, &forever));
    Frames(1);
    StopRoutine(forever);  // outside the routines slot: the waiter goes on at the next one
    EXPECT_TRUE(log.Take().empty());
    Frames(1);
    // Three frames, one before the stop and one after it make 5. The stop itself logs nothing; the
    // waiter resumes only in the next slot.
    EXPECT_EQ(log.Take(), (Lines{"waiter@5"}));

    StartRoutine(host, AwaitHandle(&log, &forever));  // not running: no wait
    EXPECT_EQ(log.Take(), (Lines{"waiter@5"}));
}

TEST_F(RoutineTest, AWaiterGoesOnWhenTheRoutineItWaitsForLosesItsOwner) {
    Host& other = world.CreateObject("Other").AddComponent<Host>();
    int& count = Int();
    bool& d = Flag();
    RoutineHandle foreign = StartRoutine(other, Counting(&count, &d));
    StartRoutine(host, AwaitHandle(&log, &foreign));
    Frames(1);
    // Happens between frames 1 and 2, so the waiter, whose own object is still active, resumes in
    // the slot of frame 2.
    other.GetGameObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"waiter@2"}));
}

// ---- What routines may do -----------------------------------------------------------------------

TEST_F(RoutineTest, ARoutineMayDestroyTheOwnerOfAnotherRoutineAndStartNewOnes) {
    GameObject& victim = world.CreateObject("Victim");
    Host& victimHost = victim.AddComponent<Host>();
    int& victimCount = Int();
    bool& d = Flag();
    auto killer = [](World* w, Ref<GameObject> target, Host* self, Log* l) -> Routine {
        co_await NextFrame{};
        // Destroys the other owner in the middle of the slot, before its routine has had its turn
        // in that frame. The routine started next runs its first step at once, but its wait ends
        // in frame 2 and not later in the same slot.
        w->DestroyImmediate(*target);
        StartRoutine(*self, Mark(l, "spawned"));
        l->Add("killer");
    };
    StartRoutine(host, killer(&world, &victim, &host, &log));
    StartRoutine(victimHost, Counting(&victimCount, &d));
    Frames(3);
    EXPECT_EQ(victimCount, 0);  // the killer ran first and the victim never resumed
    EXPECT_EQ(log.Take(), (Lines{"spawned.begin@1", "killer@1", "spawned.end@2"}));
}

// With 0 frames it throws in its first step, inside StartRoutine; with 1 it throws while the
// scheduler is resuming it in the next frame.
Routine Throwing(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineReachingItsStarterOrReportedAtTheRoutinesSlot) {
    const auto baseline = Internal::GetFramePoolStats().liveBlocks;
    EXPECT_THROW(StartRoutine(host, Throwing(0)), std::runtime_error);
    EXPECT_EQ(Internal::GetFramePoolStats().liveBlocks, baseline);

    int& count = Int();
    bool& d = Flag();
    StartRoutine(host, Throwing(1));
    StartRoutine(host, Counting(&count, &d));
    {
        // Only the one step in which the routine throws is captured, so exactly one line is
        // expected.
        Engine::LogCapture lines;
        world.Step(kDt);
        ASSERT_EQ(lines.Lines().size(), 1u);
        EXPECT_NE(lines.Lines()[0].text.find("Error in routine of Host on \"Hero\": boom"), std::string::npos)
            << lines.Lines()[0].text;
    }
    Frames(2);  // the scheduler is still sound and the others went on, in that frame too
    // One count from the frame of the exception and two from the frames after it. The one routine
    // left alive is the counting one.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(world.Module<RoutineScheduler>().LiveCount(), 1u);
}

TEST_F(RoutineTest, FramesOfEndedRoutinesAreReusedWithoutTheHeap) {
    // Brings the pool up to 64 frames alive at once; the step after it ends them all and returns
    // their blocks. Each later round needs no more than 64 of the same kind, so 640 further
    // routines must leave the heap count as it was.
    for (int i = 0; i < 64; ++i) StartRoutine(host, Mark(&log, "warm"));
    Frames(1);
    const auto before = Internal::GetFramePoolStats();
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 64; ++i) StartRoutine(host, Mark(&log, "again"));
        Frames(1);
    }
    const auto after = Internal::GetFramePoolStats();
    EXPECT_EQ(after.heapAllocations, before.heapAllocations);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

}  // namespace
