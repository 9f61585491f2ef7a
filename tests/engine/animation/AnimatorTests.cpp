/*
 * Drives an Animator one World::Step at a time and checks its state name, the pose of the Arm
 * child and the handlers it calls. The first half builds clips and controllers in code, and since
 * time passes only through Step, the number and length of frames decide each result. Handlers sit
 * on a Listener beside the Animator and write to one static log, which has to point at a living
 * vector before events are delivered. The second half writes JSON to a temporary folder, loads it
 * as a scene and checks either the playback or the text of the load errors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"

using namespace Engine;

namespace {

// One frame is a tenth of a second, so three frames move a clip of speed 1 by 0.3 s. The sums are
// in float, hence the EXPECT_NEAR checks.
constexpr float kDt = 0.1f;

// Records the animation events it receives; may disable the animator or set a parameter from one.
struct Listener : Reflected<> {
    // Shared by all Listeners because the components are created by the world or by a scene load,
    // where a test cannot hand each one its own vector.
    static std::vector<std::string>* log;
    bool disableOnHit = false;
    bool triggerOnHit = false;
    // Logs first and reacts second, so the log shows the Hit even when the handler then disables
    // the animator that is still delivering this frame's events.
    void Hit() {
        log->push_back("Hit");
        if (disableOnHit) GetGameObject().GetComponent<Animator>()->SetEnabled(false);
        if (triggerOnHit) GetGameObject().GetComponent<Animator>()->SetTrigger("Go");
    }
    void End() { log->push_back("End"); }
    // The argument is cut to a whole number so that the log text is exact: 7.0 becomes "Note 7".
    void Note(float value) { log->push_back("Note " + std::to_string(static_cast<int>(value))); }
    void Reflect(FieldVisitor&) {}
};
std::vector<std::string>* Listener::log = nullptr;
// Runs during static initialisation, before any test. The strings are the names clip events use to
// find a handler; a name not registered here, such as "Wave", makes a content load fail.
const auto kListener =
    RegisterType<Listener>().Method("Hit", &Listener::Hit).Method("End", &Listener::End).Method("Note", &Listener::Note);

struct AnimatorTest : ::testing::Test {
    // Declared before the world, so destroyed after it: components keep raw pointers to these
    // clips and controllers until the world is gone. The same holds for the event log.
    std::vector<std::unique_ptr<DataAsset>> assets;
    std::vector<std::string> events;
    World world;
    GameObject& go = world.CreateObject("Figure");
    GameObject& arm = world.CreateObject("Arm", &go.GetTransform());

    AnimatorTest() { Listener::log = &events; }

    // Makes a clip whose curve value equals its time in seconds, so ArmX() reads back the clip's
    // position: 0.5 s into a clip of length 2 gives x = 0.5. Tests may still change the returned
    // clip before playing it.
    AnimationClip& Clip(float length, bool loop, std::vector<AnimationEvent> clipEvents = {}) {
        auto clip = std::make_unique<AnimationClip>();
        clip->length = length;
        clip->loop = loop;
        clip->events = std::move(clipEvents);
        // Arm's x goes 0 -> length over the clip.
        AnimationChannel channel;
        channel.path = "Arm";
        channel.property = AnimatedProperty::LocalPosition;
        channel.x = AnimationCurve::Linear(0.0f, 0.0f, length, length);
        clip->channels.push_back(channel);
        // Called by hand, after the events and the channel are filled in, since this clip does not
        // come from a file.
        clip->OnValidate();
        // Taken before the move empties the pointer. The clip itself stays where it is when the
        // vector grows, so earlier references remain valid.
        auto& ref = *clip;
        assets.push_back(std::move(clip));
        return ref;
    }
    // Adds the states in the order given, so tests can reach them by index to set speeds or
    // offsets. Transitions start out empty and are added by the test before the first frame.
    AnimatorController& Controller(std::vector<std::pair<std::string, AnimationClip*>> states,
                                   std::vector<AnimatorParameter> parameters = {}) {
        auto c = std::make_unique<AnimatorController>();
        for (auto& [name, clip] : states) {
            AnimatorState& state = c->states.emplace_back();
            state.name = name;
            state.clip = clip;
        }
        c->parameters = std::move(parameters);
        auto& ref = *c;
        assets.push_back(std::move(c));
        return ref;
    }
    // Puts the Listener on the same object as the Animator, where clip events look for their
    // methods. Call it once per test, on the fixture's own object.
    Animator& Animate(AnimatorController& controller) {
        go.AddComponent<Listener>();
        auto& animator = go.AddComponent<Animator>();
        animator.Controller = &controller;
        return animator;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    float ArmX() const { return arm.GetTransform().LocalPosition().x; }
};

AnimatorParameter Param(const char* name, AnimatorParameterType type) { return {name, type, {}}; }

// Uses two frames of very different length to show that events are found by the span of time
// passed, not by sampling the clip once a frame.
TEST_F(AnimatorTest, EventsFireOnceEachAtTheStartTheEndAndPerLoopCyclePassed) {
    struct Case {
        const char* what;
        bool loop;
        float frame;  // seconds of the one long frame after the first
        int hits, ends;
    } cases[] = {
        {"one-shot: the event at 0 on the first advance, the one at its length once", false, 5.0f, 1, 1},
        {"loop: three cycles in one frame fire each event three more times", true, 3.0f, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate world per case starts the animator from zero. The log is still the fixture's,
        // so it has to be emptied too.
        World w;
        GameObject& figure = w.CreateObject("F");
        w.CreateObject("Arm", &figure.GetTransform());
        events.clear();
        AnimationClip& clip = Clip(1.0f, c.loop, {{0.0f, "Hit", {}}, {1.0f, "End", {}}});
        figure.AddComponent<Listener>();
        auto& animator = figure.AddComponent<Animator>();
        animator.Controller = &Controller({{"A", &clip}});
        w.Step(0.5f);  // [0, 0.5]: Hit
        // The loop goes from 0.5 to 3.5 and passes 1, 2 and 3, each firing End and Hit: 1 + 3 hits
        // and 3 ends. The one-shot stops at 1 and fires End once.
        w.Step(c.frame);
        // A frame of no length must not fire the event at the current time again.
        w.Step(0.0f);
        int hits = 0, ends = 0;
        // The clip has only two kinds of event, so whatever is not a Hit counts as an End.
        for (const auto& e : events) (e.rfind("Hit", 0) == 0 ? hits : ends)++;
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(ends, c.ends);
        if (!c.loop) {
            EXPECT_FLOAT_EQ(figure.GetTransform().Find("Arm")->LocalPosition().x, 1.0f);  // held
        }
    }
}

// Follows one trigger through its life: set between frames, used up by the transition in the next
// frame, and no longer there when Idle plays again.
TEST_F(AnimatorTest, ATriggerWaitsUntilConsumedAndTheNewStateStartsAtItsOffsetOnTheNextAdvance) {
    AnimationClip& idle = Clip(1.0f, true);
    AnimationClip& attack = Clip(2.0f, false, {{0.0f, "Hit", {}}, {2.0f, "End", {}}});
    AnimatorController& c = Controller({{"Idle", &idle}, {"Attack", &attack}},
                                       {Param("Attack", AnimatorParameterType::Trigger), Param("Speed", AnimatorParameterType::Float)});
    c.states[1].cycleOffset = 0.25f;  // starts at 0.5 s: the Hit at 0 is skipped
    c.transitions.push_back({"Idle", "Attack", {{"Attack", AnimatorConditionMode::If, 0}}, -1.0f, 0.0f});
    // Has no condition, only an exit time of 1, so Attack returns to Idle by itself once it has
    // played out.
    c.transitions.push_back({"Attack", "Idle", {}, 1.0f, 0.0f});
    Animator& animator = Animate(c);

    Frames(3);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    animator.SetTrigger("Attack");
    EXPECT_TRUE(animator.GetBool("Attack") == false);  // mistyped: a trigger is no Bool (logged, 0)
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    // The frame that takes the transition only enters the state. A quarter of the 2 s clip is 0.5
    // s, and the following frame brings it to 0.6 s.
    EXPECT_NEAR(animator.NormalizedTime(), 0.25f, 1e-6f);
    EXPECT_NEAR(ArmX(), 0.5f, 1e-5f);  // the pose of its first frame, not moved yet
    Frames(1);
    EXPECT_NEAR(ArmX(), 0.6f, 1e-5f);
    Frames(20);  // End at 2 s; exit time 1 two seconds after entry: back to idle
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_EQ(events, std::vector<std::string>{"End"});
    Frames(5);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");  // the trigger was consumed
}

// Both transitions out of Walk hold in the first frame, so the result shows which list is tried
// first.
TEST_F(AnimatorTest, AnyStateTransitionsComeFirstButNeverReenterTheStatePlaying) {
    AnimationClip& a = Clip(1.0f, true);
    AnimationClip& b = Clip(1.0f, true);
    AnimatorController& c = Controller({{"Walk", &a}, {"Death", &b}}, {Param("Dead", AnimatorParameterType::Bool),
                                                                       Param("Move", AnimatorParameterType::Int)});
    c.transitions.push_back({"Walk", "Walk", {{"Move", AnimatorConditionMode::Equals, 2}}, -1.0f, 0.0f});
    c.anyStateTransitions.push_back({"", "Death", {{"Dead", AnimatorConditionMode::If, 0}}, -1.0f, 0.0f});
    Animator& animator = Animate(c);
    animator.SetInteger("Move", 2);
    // A Bool is not used up as a trigger is, so the condition for Death stays true in the frames
    // after it is entered.
    animator.SetBool("Dead", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Death");
    Frames(3);
    EXPECT_EQ(animator.CurrentStateName(), "Death");
    // One frame enters Death at 0 and three more bring it to 0.3; entering it again would have set
    // the time back to 0.
    EXPECT_NEAR(animator.NormalizedTime(), 0.3f, 1e-5f);  // never restarted
}

// Checks the numbers of a 0.4 s fade, which is four frames long after the frame that starts it.
TEST_F(AnimatorTest, ACrossfadeBlendsFromThePoseShownAndBlocksTheStatesOwnTransitions) {
    AnimationClip& a = Clip(10.0f, true);  // Arm x = t
    AnimationClip& still = Clip(10.0f, true);
    // Replaces the moving curve with a constant 8, so any change in x during the fade comes from
    // the blend weight and not from B's own motion.
    still.channels[0].x = AnimationCurve::Linear(0.0f, 8.0f, 10.0f, 8.0f);
    AnimatorController& c = Controller({{"A", &a}, {"B", &still}}, {Param("Go", AnimatorParameterType::Bool)});
    c.transitions.push_back({"A", "B", {{"Go", AnimatorConditionMode::If, 0}}, -1.0f, 0.4f});
    c.transitions.push_back({"B", "A", {}, -1.0f, 0.0f});  // would leave at once, but not while fading
    Animator& animator = Animate(c);
    Frames(2);  // x = 0.2
    animator.SetBool("Go", true);
    Frames(1);  // the crossfade begins from the pose shown, x = 0.2
    EXPECT_TRUE(animator.IsInTransition());
    EXPECT_NEAR(ArmX(), 0.2f, 1e-5f);
    Frames(2);  // half-way: 0.2 + (8 - 0.2) / 2
    // The start value is still 0.2 here, though A's curve has moved on since: the fade blends from
    // the pose captured at its start.
    EXPECT_NEAR(ArmX(), 4.1f, 1e-4f);
    EXPECT_EQ(animator.CurrentStateName(), "B");
    // The frame count is exact. Go is still true, so A would start fading to B again if more
    // frames followed.
    Frames(2);  // over: B's own transition may go
    EXPECT_EQ(animator.CurrentStateName(), "A");
}

// The fade lasts 0.5 s, longer than the frames stepped, so A is still fading out when its event
// comes due.
TEST_F(AnimatorTest, ACrossfadesSourceKeepsMovingAndFiringWhileTheFadeLasts) {
    AnimationClip& a = Clip(1.0f, true, {{0.25f, "Hit", {}}});
    AnimationClip& b = Clip(1.0f, true, {{0.05f, "End", {}}});
    AnimatorController& c = Controller({{"A", &a}, {"B", &b}}, {Param("Go", AnimatorParameterType::Trigger)});
    c.transitions.push_back({"A", "B", {{"Go", AnimatorConditionMode::If, 0}}, -1.0f, 0.5f});
    Animator& animator = Animate(c);
    animator.SetTrigger("Go");
    Frames(1);  // A at 0.1, fading into B
    EXPECT_TRUE(events.empty());
    Frames(2);  // B passes 0.05 in the next frame, A (still fading out) 0.25 in the one after
    // After the second frame A is at 0.2 and B at 0.1, which fires End; after the third A is at
    // 0.3, which fires Hit. The order therefore shows both clocks running.
    EXPECT_EQ(events, (std::vector<std::string>{"End", "Hit"}));
}

// The rate is the product of both values, with negative products treated as 0: 1 x 0.5 over 0.3 s
// gives 0.15, while 1 x -1 leaves the arm at 0. The clip is 10 s long, so no case wraps.
TEST_F(AnimatorTest, TheStateMovesByItsSpeedTimesItsSpeedParameterNeverBackwards) {
    const struct {
        float speed, parameter, after;  // Arm x (clip seconds) after three frames
    } cases[] = {{1.0f, 1.0f, 0.3f}, {2.0f, 1.0f, 0.6f}, {1.0f, 0.5f, 0.15f}, {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.speed << " x " << k.parameter);
        World w;
        GameObject& figure = w.CreateObject("F");
        Transform& limb = w.CreateObject("Arm", &figure.GetTransform()).GetTransform();
        AnimatorController& c = Controller({{"A", &Clip(10.0f, true)}}, {Param("Speed", AnimatorParameterType::Float)});
        c.states[0].speed = k.speed;
        c.states[0].speedParameter = "Speed";
        auto& animator = figure.AddComponent<Animator>();
        animator.Controller = &c;
        animator.SetFloat("Speed", k.parameter);
        for (int i = 0; i < 3; ++i) w.Step(kDt);
        EXPECT_NEAR(limb.LocalPosition().x, k.after, 1e-5f);
    }
}

// All three events lie within the one 0.5 s frame, so End and Note are already due when Hit
// disables the animator. Delivery has to look at the enabled state between handlers.
TEST_F(AnimatorTest, AHandlerThatDisablesTheAnimatorDropsTheRestOfTheFramesEvents) {
    AnimationClip& clip = Clip(1.0f, true, {{0.1f, "Hit", {}}, {0.2f, "End", {}}, {0.3f, "Note", {{3}}}});
    Animator& animator = Animate(Controller({{"A", &clip}}));
    go.GetComponent<Listener>()->disableOnHit = true;
    world.Step(0.5f);
    EXPECT_EQ(events, std::vector<std::string>{"Hit"});
    EXPECT_FALSE(animator.Enabled());
}

// Hit fires at 0.05, inside the first frame, and sets the trigger there. The state is still A
// after that frame, and the trigger must survive until the second one takes the transition.
TEST_F(AnimatorTest, ParametersSetByAHandlerCountFromTheNextAdvance) {
    AnimationClip& a = Clip(1.0f, true, {{0.05f, "Hit", {}}});
    AnimationClip& b = Clip(1.0f, true);
    AnimatorController& c = Controller({{"A", &a}, {"B", &b}}, {Param("Go", AnimatorParameterType::Trigger)});
    c.transitions.push_back({"A", "B", {{"Go", AnimatorConditionMode::If, 0}}, -1.0f, 0.0f});
    Animator& animator = Animate(c);
    go.GetComponent<Listener>()->triggerOnHit = true;
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "A");
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "B");
}

// Separates what disabling resets, the playing state, from what it keeps, the parameter values.
TEST_F(AnimatorTest, ParametersOutliveDisablingAndEnablingRestartsAtTheEntryState) {
    AnimationClip& a = Clip(1.0f, true);
    AnimationClip& b = Clip(1.0f, true);
    AnimatorController& c = Controller({{"A", &a}, {"B", &b}}, {Param("Offset", AnimatorParameterType::Float),
                                                                Param("Go", AnimatorParameterType::Bool)});
    c.entryState = "A";
    c.states[0].cycleOffsetParameter = "Offset";
    c.transitions.push_back({"A", "B", {{"Go", AnimatorConditionMode::If, 0}}, -1.0f, 0.0f});
    go.AddComponent<Listener>();
    // Inactive before the Animator is added, so that Controller and Offset can be set before it
    // wakes. Otherwise the entry state could start without the offset.
    go.SetActive(false);
    auto& animator = go.AddComponent<Animator>();
    animator.Controller = &c;
    animator.SetFloat("Offset", 0.5f);  // before it wakes
    go.SetActive(true);
    // No frame has been stepped: becoming active alone enters A, at half its cycle.
    EXPECT_NEAR(animator.NormalizedTime(), 0.5f, 1e-6f);
    animator.SetBool("Go", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "B");
    animator.SetEnabled(false);
    animator.SetEnabled(true);
    // Read before another frame, because Go is still true and would lead straight back to B.
    EXPECT_EQ(animator.CurrentStateName(), "A");
    EXPECT_TRUE(animator.GetBool("Go"));
}

// Five setter calls give three log lines: the valid one gives none and the repeated "Mvoe" gives
// one for both.
TEST_F(AnimatorTest, AnUnknownOrMistypedParameterLogsOnceAndChangesNothing) {
    AnimationClip& a = Clip(1.0f, true);
    Animator& animator = Animate(Controller({{"A", &a}}, {Param("Speed", AnimatorParameterType::Float)}));
    // An id comes from the name alone, without an animator, so it can be kept in a static and used
    // with any controller.
    static const std::uint32_t kSpeed = Animator::ParameterId("Speed");
    LogCapture log;
    animator.SetFloat(kSpeed, 2.0f);
    animator.SetBool("Mvoe", true);
    animator.SetBool("Mvoe", true);
    animator.SetInteger(kSpeed, 3);
    static const std::uint32_t kJump = Animator::ParameterId("Jump");  // unknown, and set by id
    animator.SetTrigger(kJump);
    EXPECT_EQ(animator.GetFloat("Speed"), 2.0f);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "parameter \"Mvoe\" is unknown"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "parameter \"Jump\" is unknown")) << "named though set by id";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "parameter \"Speed\" is a Float, not a Int"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "animator on \"Figure\""));
}

// ---- Content ------------------------------------------------------------------------------------

struct AnimatorContentTest : ::testing::Test {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("velkor_anim_" + std::to_string(getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<World> world;

    AnimatorContentTest() {
        std::filesystem::remove_all(root);
        // The scene list that index 0 in Load refers to. The clip is written here rather than in
        // Load, so a test can overwrite it before loading.
        Write("build.json", R"({"scenes": ["levels/a.json"]})");
        Write("anim/clip.json", R"({"$type": "AnimationClip", "length": 1, "loop": true,
            "channels": [{"path": "Arm", "property": "localEulerAngles", "z": {"keys": [[0, 0, 90, 90], [1, 90, 90, 90]]}}],
            "events": [{"time": 0.5, "function": "Note", "argument": 7}]})");
    }
    ~AnimatorContentTest() override { std::filesystem::remove_all(root); }
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((root / path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next load reads it.
        std::ofstream(root / path) << text;
    }
    // Writes the controller and a scene that uses it, loads that scene into a new world and
    // returns the error messages, one per line. An empty string means the load succeeded. The
    // children parameter replaces the objects below Figure, to test channel paths.
    std::string Load(const std::string& controller, const std::string& children = R"([{"name": "Arm"}])") {
        Write("anim/c.json", controller);
        Write("levels/a.json", R"({"$type": "Scene", "objects": [{"name": "Figure", "children": )" + children +
                                   R"(, "components": [{"$type": "Listener"}, {"$type": "Animator", "Controller": "anim/c.json"}]}]})");
        world = std::make_unique<World>();  // a fresh one: failed files are remembered
        world->Module<ContentLibrary>().SetRoot(root);
        const auto op = world->Module<SceneManager>().LoadSceneNow(0);
        std::string text;
        for (const ContentError& e : op->Errors()) text += e.message + "\n";
        return text;
    }
};

const char* kGood = R"({"$type": "AnimatorController", "parameters": [{"name": "Go", "type": "Trigger"}],
    "entryState": "Spin", "states": [{"name": "Spin", "clip": "anim/clip.json"}]})";

// Six frames reach 0.6 s, past the event at 0.5. The keys rise in a straight line from 0 to 90
// degrees over one second, so the angle is 0.6 x 90 = 54.
TEST_F(AnimatorContentTest, AClipFromContentTurnsItsTransformAndCallsItsEventWithTheArgument) {
    std::vector<std::string> events;
    Listener::log = &events;
    ASSERT_EQ(Load(kGood), "");
    for (int i = 0; i < 6; ++i) world->Step(kDt);
    EXPECT_EQ(events, std::vector<std::string>{"Note 7"});
    Transform* arm = world->Find("Figure")->GetTransform().Find("Arm");
    EXPECT_NEAR(arm->LocalEulerAngles().z, 54.0f, 1e-3f);
}

// Each case has one mistake in an otherwise usable scene, and the message must name the offending
// item so that the author of the content can find it.
TEST_F(AnimatorContentTest, BadNamesKindsPathsAndMethodsFailTheLoadNamingThem) {
    const struct {
        std::string controller, children, error;
    } cases[] = {
        {R"({"$type": "AnimatorController", "parameters": [{"name": "Go", "type": "Trig"}], "states": []})", "[]",
         "expected one of \"Float\", \"Int\", \"Bool\", \"Trigger\", got"},
        {R"({"$type": "AnimatorController", "parameters": [{"name": "Go", "type": "Float"}],
             "states": [{"name": "S", "clip": "anim/clip.json"}],
             "transitions": [{"from": "S", "to": "S", "conditions": [{"parameter": "Go", "mode": "If"}]}]})",
         R"([{"name": "Arm"}])", "If does not test a Float (\"Go\")"},
        {R"({"$type": "AnimatorController", "entryState": "Run", "states": [{"name": "S", "clip": "anim/clip.json"}]})",
         R"([{"name": "Arm"}])", "\"entryState\": no state named \"Run\""},
        {kGood, R"([{"name": "Leg"}])", "no object \"Arm\" below \"Figure\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The text after << is evaluated only when the check fails, so the second load costs
        // nothing in a passing run.
        EXPECT_NE(Load(c.controller, c.children).find(c.error), std::string::npos) << Load(c.controller, c.children);
    }
    // From here the controller is good and the clip is at fault: first an unregistered method,
    // then an event at 2 s in a clip of 1 s.
    Write("anim/clip.json", R"({"$type": "AnimationClip", "length": 1, "events": [{"time": 0.5, "function": "Wave"}]})");
    EXPECT_NE(Load(kGood).find("no component of \"Figure\" has a method \"Wave\""), std::string::npos);
    Write("anim/clip.json", R"({"$type": "AnimationClip", "length": 1, "events": [{"time": 2, "function": "Hit"}]})");
    EXPECT_NE(Load(kGood).find("\"time\" must be in [0, length]"), std::string::npos);
}

}  // namespace
