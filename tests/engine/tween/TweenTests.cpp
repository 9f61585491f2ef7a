/*
 * These tests drive tweens through the public handle and step a world by 0.1 s, so a linear tween
 * from 0 to 1 over one second moves by 0.1 a frame. Setters write into floats owned by the
 * fixture, and callbacks append to an event list which a test takes and compares. The order within
 * a frame matters throughout: updates and routines run before the tweens slot, and a new tween
 * first moves in the frame after its creation. The last part checks routines that wait for a tween
 * to finish.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/routines/Routine.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenRunner.h"

using namespace Engine;

namespace {

constexpr float kDt = 0.1f;
constexpr float kEps = 1e-5f;

// An empty behaviour, used as something to bind a tween to or to run a routine on.
struct Host : Behaviour {};

struct TweenTest : ::testing::Test {
    // A deque keeps references to its elements valid when more are added at the end, so the
    // setters can hold on to them.
    std::deque<float> sinks;  // setters of tweens alive at teardown write here: outlives the world
    World world;
    std::vector<std::string> events;

    float& Sink(float start = 0.0f) { return sinks.emplace_back(start); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // A linear float tween 0 -> 1 over one second that records its completions.
    TweenHandle Linear(float& value, float duration = 1.0f) {
        // The three callbacks record the order that the tests rely on: the one for the direction
        // comes first, then the general one.
        return Tweens::To(world, 0.0f, 1.0f, duration, [&value](float v) { value = v; })
            .SetEase(Ease::Linear)
            .OnCompleteForward([this] { events.push_back("forward"); })
            .OnCompleteBackward([this] { events.push_back("backward"); })
            .OnComplete([this] { events.push_back("complete"); });
    }
    // Taking the events also clears them, so each check sees only what happened since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    using Events = std::vector<std::string>;
};

TEST_F(TweenTest, MovesFromTheFrameAfterItsCreationAndLandsExactlyOnItsEnd) {
    // Starting at -1, a value the tween never produces, makes an early write of its start value 0
    // visible.
    float& value = Sink(-1.0f);
    TweenHandle t = Linear(value);
    EXPECT_EQ(value, -1.0f);  // the start value is not written before the tween moves
    Frames(1);
    EXPECT_NEAR(value, 0.1f, kEps);
    Frames(8);
    EXPECT_NEAR(value, 0.9f, kEps);
    EXPECT_TRUE(Take().empty());
    Frames(1);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(Take(), (Events{"forward", "complete"}));
    EXPECT_FALSE(t.IsActive());  // killed on completion by default
    Frames(2);
    EXPECT_TRUE(Take().empty());
}

struct Starter : Behaviour {
    std::function<void()> onFirstUpdate;
    void Update() override {
        // The function is moved out and cleared before it is called, so it runs once even if it
        // throws.
        if (onFirstUpdate) std::exchange(onFirstUpdate, nullptr)();
    }
};

TEST_F(TweenTest, ATweenMadeDuringAFrameFirstMovesInTheNextOne) {
    float& value = Sink(-1.0f);
    Frames(2);
    world.CreateObject("Starter").AddComponent<Starter>().onFirstUpdate = [&] { Linear(value); };
    Frames(1);  // made in this frame's Update, before the tweens slot
    EXPECT_EQ(value, -1.0f);
    Frames(1);
    EXPECT_NEAR(value, 0.1f, kEps);
}

TEST_F(TweenTest, UsesTheDefaultEaseWhenGivenNone) {
    float& value = Sink();
    Tweens::To(world, 0.0f, 1.0f, 1.0f, [&value](float v) { value = v; });
    Frames(5);
    EXPECT_NEAR(value, EaseProgress(kDefaultEase, 0.5f), kEps);
    // Out-quad at one half is 1 - 0.5 * 0.5 = 0.75. The check before it would pass with any
    // default ease; this one pins which it is.
    EXPECT_NEAR(value, 0.75f, kEps);  // out-quad at half time
}

TEST_F(TweenTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    // The loop needs the enum values to be consecutive, with Linear first and InOutBounce last. An
    // ease added outside that range is not tested.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const Ease ease = static_cast<Ease>(e);
        EXPECT_EQ(EaseProgress(ease, 0.0f), 0.0f) << e;
        EXPECT_EQ(EaseProgress(ease, 1.0f), 1.0f) << e;
        // Progress past the end is clamped, so a frame that overshoots the duration still lands on
        // 1.
        EXPECT_EQ(EaseProgress(ease, 1.5f), 1.0f) << e;
        const float mid = EaseProgress(ease, 0.5f);
        // The limits are wide because some eases swing below 0 or above 1 on their way.
        EXPECT_GT(mid, -0.5f) << e;
        EXPECT_LT(mid, 1.5f) << e;
    }
    EXPECT_NEAR(EaseProgress(Ease::InQuad, 0.5f), 0.25f, kEps);
    // The first half of in-out-cubic is 4 * t * t * t, and 4 * 0.015625 = 0.0625.
    EXPECT_NEAR(EaseProgress(Ease::InOutCubic, 0.25f), 0.0625f, kEps);
}

TEST_F(TweenTest, PlaysBackwardsFromMidWayAndCompletesAtItsStart) {
    float& value = Sink();
    TweenHandle t = Linear(value);
    Frames(4);
    EXPECT_NEAR(value, 0.4f, kEps);
    t.PlayBackwards();
    EXPECT_TRUE(t.IsBackwards());
    Frames(1);
    EXPECT_NEAR(value, 0.3f, kEps);
    Frames(2);
    EXPECT_NEAR(value, 0.1f, kEps);
    t.PlayForward();  // and forwards again from there
    Frames(2);
    EXPECT_NEAR(value, 0.3f, kEps);
    t.PlayBackwards();
    // Three frames back from 0.3 reach the start. Turning round twice on the way recorded nothing,
    // so the only events are those of this one completion.
    Frames(3);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(Take(), (Events{"backward", "complete"}));
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CreatedPausedItWaitsToBePlayed) {
    float& value = Sink(-1.0f);
    TweenHandle t = Linear(value).Pause();
    Frames(3);
    EXPECT_EQ(value, -1.0f);
    EXPECT_FALSE(t.IsPlaying());
    t.PlayForward();
    Frames(2);
    EXPECT_NEAR(value, 0.2f, kEps);
    t.Pause();
    Frames(2);
    EXPECT_NEAR(value, 0.2f, kEps);
    // Play goes on in the direction the tween already had and from where it was paused: one more
    // frame takes 0.2 to 0.3.
    t.Play();
    Frames(1);
    EXPECT_NEAR(value, 0.3f, kEps);
}

// A fade that flashes in and out: kept alive, played forwards on every hit, backwards when full.
TEST_F(TweenTest, AKeptTweenTurnsBackOnCompletionAndReplaysFromWhereItStands) {
    float& alpha = Sink();
    // The range is 0.25 over one second, so a frame changes alpha by 0.025. Auto-kill is off
    // because the tween has to outlive its completion to be played back.
    TweenHandle fade = Tweens::To(world, 0.0f, 0.25f, 1.0f, [&alpha](float v) { alpha = v; })
                           .SetEase(Ease::Linear)
                           .SetAutoKill(false)
                           .Pause();
    // The handle is captured by value, so the callback does not depend on the local variable.
    fade.OnCompleteForward([fade] { fade.PlayBackwards(); });

    fade.PlayForward();
    Frames(3);
    EXPECT_NEAR(alpha, 0.075f, kEps);
    fade.PlayForward();  // a second hit keeps fading in from where it got to
    // Three frames before the second hit and seven after it make the full ten. Had the hit
    // restarted the tween, alpha would be at 0.175 here.
    Frames(7);
    EXPECT_EQ(alpha, 0.25f);
    EXPECT_TRUE(fade.IsBackwards());
    // Reaching the start again completes the tween without turning it: the callback is set for the
    // forward end only.
    Frames(10);
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_TRUE(fade.IsActive());
    EXPECT_TRUE(fade.IsComplete());

    fade.PlayForward();  // replayed after completion
    Frames(5);
    EXPECT_NEAR(alpha, 0.125f, kEps);
    fade.PlayBackwards();
    Frames(1);
    EXPECT_NEAR(alpha, 0.1f, kEps);

    // The tween was on its way back at 0.1. Restarting jumps to the start and plays forwards, so
    // one frame later alpha is 0.025.
    fade.Restart();
    Frames(1);
    EXPECT_NEAR(alpha, 0.025f, kEps);
}

TEST_F(TweenTest, PlayingTowardsTheEndItAlreadyReachedDoesNothing) {
    float& value = Sink();
    TweenHandle t = Linear(value).SetAutoKill(false);
    Frames(10);
    EXPECT_EQ(Take(), (Events{"forward", "complete"}));
    // The tween is alive but already stands at its forward end, so playing that way must not run
    // the callbacks again.
    t.PlayForward();
    Frames(3);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(value, 1.0f);
}

struct EndCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*end)(const TweenHandle&);
    float value;  // after the call, from 0.3
    std::vector<std::string> events;
};

class TweenEnd : public TweenTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TweenEnd, EndsTheTweenAsAskedAndRunsCallbacksOnlyWhenCompleting) {
    float& value = Sink();
    TweenHandle t = Linear(value);
    Frames(3);
    GetParam().end(t);
    // No frame has run since the call, so the value and the callbacks must already be in place
    // when it returns. The frames further down show that nothing follows later.
    EXPECT_NEAR(value, GetParam().value, kEps);
    EXPECT_EQ(Take(), GetParam().events);
    EXPECT_FALSE(t.IsActive());
    Frames(3);
    EXPECT_NEAR(value, GetParam().value, kEps);
    EXPECT_TRUE(Take().empty());
    t.Kill();  // a dead handle is harmless
    t.Complete();
}

INSTANTIATE_TEST_SUITE_P(
    Tweens, TweenEnd,
    ::testing::Values(EndCase{"Kill", [](const TweenHandle& tween) { tween.Kill(); }, 0.3f, {}},
                      EndCase{"KillCompleting", [](const TweenHandle& tween) { tween.Kill(true); }, 1.0f, {"forward", "complete"}},
                      EndCase{"Complete", [](const TweenHandle& tween) { tween.Complete(); }, 1.0f, {"forward", "complete"}},
                      EndCase{"CompleteBackwards",
                              [](const TweenHandle& tween) {
                                  // Complete goes to the end the tween is heading for. Turned back
                                  // first, it lands on 0 and runs the backward callback.
                                  tween.PlayBackwards();
                                  tween.Complete();
                              },
                              0.0f,
                              {"backward", "complete"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TweenTest, CompletingAKeptTweenLeavesItAliveForAReplay) {
    float& value = Sink();
    TweenHandle t = Linear(value).SetAutoKill(false);
    Frames(2);
    // The jump goes from 0.2 straight to 1, and the later replay starts from that end: five frames
    // back give 0.5.
    t.Complete();
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(t.IsActive());
    t.Complete();  // already complete: no second round of callbacks
    EXPECT_EQ(Take(), (Events{"forward", "complete"}));
    t.PlayBackwards();
    Frames(5);
    EXPECT_NEAR(value, 0.5f, kEps);
}

// Both cases expect the same outcome; they differ in whether the tween is bound to the component
// or to its object, and in which of the two is destroyed.
struct TargetCase {
    const char* name;
    bool destroyComponent;
};

class TweenTarget : public TweenTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TweenTarget, DiesWithItsTargetWithoutTouchingIt) {
    GameObject& go = world.CreateObject("Image");
    Host& host = go.AddComponent<Host>();
    int writes = 0;
    int writesAfterDeath = 0;
    // The reference turns false once the host is gone, which also happens when its whole object is
    // destroyed. It is captured by value, so the setter asks its own copy.
    Ref<Host> alive(host);
    TweenHandle t = Tweens::To(world, 0.0f, 1.0f, 1.0f, [&, alive](float) {
                        ++writes;
                        if (!alive) ++writesAfterDeath;
                    })
                        .OnComplete([this] { events.push_back("complete"); });
    if (GetParam().destroyComponent)
        t.BindTo(host);
    else
        t.BindTo(go);
    Frames(2);
    if (GetParam().destroyComponent)
        world.Destroy(&host);
    else
        world.Destroy(&go);
    Frames(1);  // destroyed at the end of this frame
    EXPECT_FALSE(t.IsActive());
    Frames(10);
    // Two frames before the call and the frame in which it takes effect make three writes.
    // Destruction waits for the end of that frame, after the tweens have moved.
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(writesAfterDeath, 0);
    EXPECT_TRUE(Take().empty());
    // The runner must also have dropped the tween, not merely stopped calling its setter.
    EXPECT_EQ(world.Module<TweenRunner>().LiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tweens, TweenTarget,
                         ::testing::Values(TargetCase{"Object", false}, TargetCase{"Component", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TweenTest, ACallbackThatThrowsIsLoggedWithItsTargetAndTheOtherTweensGoOn) {
    GameObject& go = world.CreateObject("Banner");
    float& failing = Sink();
    float& other = Sink();
    // This tween ends in frame 5 and its callback throws there, while the other still has five
    // frames to go. Binding it to the object is what lets the log line name "Banner".
    Tweens::To(world, 0.0f, 1.0f, 0.5f, [&failing](float v) { failing = v; }).BindTo(go).OnComplete([] {
        throw std::runtime_error("the banner has no text");
    });
    Linear(other);
    // The capture has to exist before the frames run, or the error line would be missed.
    LogCapture lines;
    Frames(11);
    EXPECT_EQ(Take(), (Events{"forward", "complete"}));
    EXPECT_FLOAT_EQ(other, 1.0f);
    EXPECT_EQ(
        lines.Texts(),
        (std::vector<std::string>{"Error in tween callback of GameObject on \"Banner\": the banner has no text"}));
}

TEST_F(TweenTest, FollowsScaledTimeUnlessToldToUseUnscaledTime) {
    float& scaled = Sink();
    float& unscaled = Sink();
    Linear(scaled);
    Tweens::To(world, 0.0f, 1.0f, 1.0f, [&unscaled](float v) { unscaled = v; })
        .SetEase(Ease::Linear)
        .SetUnscaled(true);
    // At scale 0 the scaled tween stands still while the other gains 0.1 a frame. At scale 2 two
    // frames add 0.4 to the first and 0.2 to the second, which ends at 0.5.
    world.GetTime().SetTimeScale(0.0f);
    Frames(3);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.3f, kEps);
    world.GetTime().SetTimeScale(2.0f);
    Frames(2);
    EXPECT_NEAR(scaled, 0.4f, kEps);
    EXPECT_NEAR(unscaled, 0.5f, kEps);
}

TEST_F(TweenTest, BlendsVectorsColoursAndRotations) {
    Vector3 position{0.0f};
    Vector4 colour{0.0f};
    Quaternion rotation = Math::Identity();
    // The handle is passed by value, yet the ease reaches the tween itself, because copies of a
    // handle refer to the same tween.
    auto linear = [](TweenHandle t) { t.SetEase(Ease::Linear); };
    linear(Tweens::To(world, Vector3(0, 0, 0), Vector3(2, 4, -6), 1.0f, [&](const Vector3& v) { position = v; }));
    linear(Tweens::To(world, Vector4(1, 0, 0, 1), Vector4(0, 0, 1, 0), 1.0f, [&](const Vector4& v) { colour = v; }));
    linear(Tweens::To(world, Math::Identity(), Math::Euler(0, 90, 0), 1.0f,
                      [&](const Quaternion& q) { rotation = q; }));
    // Five frames are the halfway point, so the expected values are the midpoints, and 45 degrees
    // for the turn from 0 to 90.
    Frames(5);
    EXPECT_NEAR(position.x, 1.0f, kEps);
    EXPECT_NEAR(position.y, 2.0f, kEps);
    EXPECT_NEAR(position.z, -3.0f, kEps);
    EXPECT_NEAR(colour.r, 0.5f, kEps);
    EXPECT_NEAR(colour.b, 0.5f, kEps);
    EXPECT_NEAR(colour.a, 0.5f, kEps);
    EXPECT_NEAR(Math::ToEuler(rotation).y, 45.0f, 1e-3f);
}

TEST_F(TweenTest, ASingleAxisMoveLeavesTheOtherCoordinatesToWhateverElseMovesTheTransform) {
    Transform& body = world.CreateObject("Body").GetTransform();
    body.SetPosition({1.0f, 2.0f, 3.0f});
    // Only y is tweened, from 2 to 1. A tween that wrote the whole position would pull x back to 1
    // after the push below.
    Tweens::MoveAxis(body, Axis::Y, 1.0f, 1.0f).SetEase(Ease::Linear);
    Frames(5);
    body.SetPosition(body.Position() + Vector3(1.0f, 0.0f, 0.0f));  // something else pushes it sideways
    Frames(5);
    EXPECT_NEAR(body.Position().x, 2.0f, kEps);
    EXPECT_NEAR(body.Position().y, 1.0f, kEps);
    EXPECT_NEAR(body.Position().z, 3.0f, kEps);
}

TEST_F(TweenTest, TransformTweensMoveTurnAndLookAt) {
    Transform& a = world.CreateObject("A").GetTransform();
    Transform& b = world.CreateObject("B").GetTransform();
    a.SetPosition({0.0f, 0.0f, 0.0f});
    b.SetPosition({5.0f, 0.0f, 5.0f});
    Tweens::MoveTo(a, {0.0f, 0.0f, 4.0f}, 0.5f);
    Tweens::LookAt(b, {5.0f, 0.0f, 8.0f}, 0.1f);  // already facing +Z: stays
    Tweens::RotateTo(b, Math::Euler(0, 0, 0), 0.1f);
    // Six frames finish the 0.5 s move and both short turns, so nothing still turns b when the
    // next tween on it starts.
    Frames(6);
    EXPECT_NEAR(a.Position().z, 4.0f, kEps);

    Tweens::LookAt(b, {10.0f, 0.0f, 5.0f}, 0.2f);  // +X: a yaw of 90
    Frames(1);
    // Halfway through, the yaw only has to lie strictly between both ends, since no ease is set
    // here.
    EXPECT_GT(Math::ToEuler(b.Rotation()).y, 1.0f);
    EXPECT_LT(Math::ToEuler(b.Rotation()).y, 89.0f);
    Frames(1);
    const Vector3 forward = b.Forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-4f);

    // Looking at its own position gives a direction of zero length, which has no rotation; b must
    // keep facing +X.
    Tweens::LookAt(b, b.Position(), 0.1f);  // no direction: no turn
    Frames(2);
    EXPECT_NEAR(b.Forward().x, 1.0f, 1e-4f);
}

TEST_F(TweenTest, CallbacksMayKillTheirTweenAndMakeNewOnesWhichMoveFromTheNextFrame) {
    float& first = Sink();
    float& second = Sink(-1.0f);
    TweenHandle made;
    TweenHandle t = Linear(first, 0.2f);
    // This replaces the callback set by Linear instead of adding to it, which is why "forward" is
    // missing from the events below.
    t.OnCompleteForward([&, t] {
        t.Kill();  // its own tween, from inside its callback
        made = Tweens::To(world, 0.0f, 1.0f, 1.0f, [&second](float v) { second = v; }).SetEase(Ease::Linear);
    });
    Frames(2);
    EXPECT_EQ(first, 1.0f);
    EXPECT_FALSE(t.IsActive());
    // The new tween was made during the tweens slot of this frame and must not be moved in it,
    // although the runner is still at work. Its first write comes a frame later, at 0.1.
    EXPECT_EQ(second, -1.0f);
    EXPECT_TRUE(Take().empty());  // killed before OnComplete
    Frames(1);
    EXPECT_NEAR(second, 0.1f, kEps);

    // A setter that kills its own tween.
    float& third = Sink();
    // The handle is declared first so that the setter can refer to it. It is assigned by the time
    // the setter runs, because creating a tween writes nothing.
    TweenHandle self;
    self = Tweens::To(world, 0.0f, 1.0f, 1.0f, [&third, &self](float v) {
        third = v;
        self.Kill();
    });
    Frames(3);
    EXPECT_GT(third, 0.0f);
    EXPECT_FALSE(self.IsActive());
    made.Kill();
}

TEST_F(TweenTest, AZeroLengthTweenCompletesAtItsFirstFrame) {
    float& value = Sink();
    TweenHandle t = Linear(value, 0.0f);
    // One frame is enough for the exact end value and the usual callbacks, even with a duration of
    // 0.
    Frames(1);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(Take(), (Events{"forward", "complete"}));
    EXPECT_FALSE(t.IsActive());
}

// ---- Waiting for a tween in a routine ------------------------------------------------------------

Routine AwaitTween(std::vector<std::string>* log, World* world, TweenHandle tween) {
    // The routine gets what it needs as parameters, which are copied into its own state. The log
    // and the world are pointers, so both must outlive it.
    co_await tween;
    log->push_back("resumed@" + std::to_string(world->GetTime().FrameCount()));
}

TEST_F(TweenTest, ARoutineWaitingForATweenGoesOnAfterItCompletesOrDies) {
    Host& host = world.CreateObject("Host").AddComponent<Host>();
    float& value = Sink();
    TweenHandle sink = Linear(value, 0.3f);
    StartRoutine(host, AwaitTween(&events, &world, sink));
    Frames(5);
    // Completed at the tweens slot of frame 3, after the routines slot: seen at frame 4.
    EXPECT_EQ(Take(), (Events{"forward", "complete", "resumed@4"}));

    TweenHandle killed = Linear(value, 5.0f);
    StartRoutine(host, AwaitTween(&events, &world, killed));
    Frames(1);
    // Killed between frames 6 and 7, the tween never completes, but the routine still goes on at
    // the next routines slot, in frame 7.
    killed.Kill();
    Frames(1);
    EXPECT_EQ(Take(), (Events{"resumed@7"}));

    // A kept tween that turns back when it completes still counts as completed.
    TweenHandle kept = Linear(value, 0.2f).SetAutoKill(false);
    // This takes the place of Linear's forward callback, so only "complete" is recorded. The tween
    // ends in frame 9 and is already running back when the routine looks at it in frame 10.
    kept.OnCompleteForward([kept] { kept.PlayBackwards(); });
    StartRoutine(host, AwaitTween(&events, &world, kept));
    Frames(3);
    EXPECT_EQ(Take(), (Events{"complete", "resumed@10"}));

    // The routine runs at once up to its first real wait. A dead tween gives it none, so it logs
    // frame 10 without another step.
    StartRoutine(host, AwaitTween(&events, &world, sink));  // long dead: no wait
    EXPECT_EQ(Take(), (Events{"resumed@10"}));
}

}  // namespace
