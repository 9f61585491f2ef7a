// What the player sees, hears and feels of his own moves: the shipped player in the training
// yard, his movement driven directly (the input controller off), the trace read back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/ParticleSystem.h"
#include "game/entities/Player.h"
#include "game/movement/ArmPosing.h"
#include "game/movement/MovementStates.h"
#include "game/movement/PlayerAnimation.h"
#include "game/movement/PlayerEffects.h"
#include "game/movement/PlayerMoveAudio.h"
#include "game/movement/RunEffects.h"
#include "game/signals/Interaction.h"
#include "tests/game/entities/LevelRun.h"

namespace Velkor::Movement {
namespace {

using Engine::Vector2;
using Engine::Vector3;
using nlohmann::json;
constexpr float kDt = 1.0f / 60.0f;

// GoogleTest sets the current test before it builds the fixture, so the name is already there when
// the member initializer below asks for it. Outside a running test the pointer would be null.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Runs the shipped level and offers two views of the result: live components, reached by path
// below the player, and the trace, read back as JSON. The world reference points into `run`, so
// `run` must stay declared before it.
struct Presentation : ::testing::Test {
    Testing::LevelRun run{"levels/TrainingYard.json", TestName()};
    Engine::World& world = run.world;
    EntitySystem::Player* player = nullptr;
    PlayerMovement* movement = nullptr;
    Engine::Animator* arms = nullptr;
    // Sent again before each step by Frame, so a test changes this value instead of calling
    // SetMoveVector, which the next Frame would overwrite.
    Vector2 move{0.0f};

    // Leaves the player standing idle on the ground. The controller goes off before the first step
    // so that it cannot replace the test's input, and the 30 frames give the body half a second to
    // settle.
    void SetUp() override {
        player = world.FindObjectOfType<EntitySystem::Player>();
        ASSERT_NE(player, nullptr);
        // The movement is driven here, not by the keyboard.
        player->MovementController()->SetEnabled(false);
        movement = &player->Movement();
        arms = &On<Engine::Animator>("Head/View/Arms");
        ASSERT_NE(arms, nullptr);
        for (int i = 0; i < 30; ++i) Frame();
        ASSERT_TRUE(movement->IsGrounded());
    }
    // The input is set before the step, so the movement sees it within that same frame.
    void Frame() {
        movement->SetMoveVector(move);
        world.Step(kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The same counter stamps the trace lines: an event from the step just made carries Now(), and
    // one from the next step Now() + 1.
    std::int64_t Now() const { return world.GetTime().FrameCount(); }
    /// The trace lines of `kind` since the start, optionally only those whose `field` is `value`.
    std::vector<json> Lines(const std::string& kind, const std::string& field = {}, const json& value = {}) const {
        // The whole trace is parsed again on every call, so a result is a snapshot: lines written
        // by later frames need a new call.
        std::vector<json> found;
        std::istringstream in(run.trace.str());
        for (std::string line; std::getline(in, line);) {
            json j = json::parse(line);
            if (j["kind"] != kind) continue;
            // On a non-const json object, operator[] adds a missing key as null. A line without
            // the field therefore compares unequal to a real value and is skipped instead of
            // throwing.
            if (!field.empty() && j[field] != value) continue;
            found.push_back(std::move(j));
        }
        return found;
    }
    // `from` is inclusive. Callers that took Now() before stepping pass one more when they want to
    // leave out the frame that had already run.
    std::vector<std::int64_t> FramesOf(const std::vector<json>& lines, std::int64_t from = 0) const {
        std::vector<std::int64_t> frames;
        for (const json& j : lines)
            if (j["frame"].get<std::int64_t>() >= from) frames.push_back(j["frame"]);
        return frames;
    }
    /// The object at `path` below the player ("" for the player).
    Engine::GameObject& At(const std::string& path) const {
        if (path.empty()) return player->GetGameObject();
        // A wrong path throws with the path in its text, so the test fails with a readable cause
        // instead of on a null pointer.
        Engine::Transform* found = player->GetTransform().Find(path);
        if (!found) throw std::runtime_error("no " + path + " below the player");
        return found->GetGameObject();
    }
    template <class T>
    T& On(const std::string& path) {
        T* component = At(path).GetComponent<T>();
        if (!component) throw std::runtime_error("no such component on " + path);
        return *component;
    }
};

// ---- PlayerAnimation --------------------------------------------------------------------------------

TEST_F(Presentation, EachStateSetsExactlyItsOwnPoseBool) {
    // Idle and walk share the same row of cleared bools, so IsIdle is what tells them apart at the
    // end of the loop.
    struct Case {
        PlayerMovement::State* state;
        bool wallRun, crouch, slide, fall, jump;
    };
    const Case cases[] = {
        {&movement->GetState<PlayerMovement::IdleState>(), false, false, false, false, false},
        {&movement->GetState<PlayerMovement::WalkState>(), false, false, false, false, false},
        {&movement->GetState<PlayerMovement::JumpState>(), false, false, false, false, true},
        {&movement->GetState<PlayerMovement::FallState>(), false, false, false, true, false},
        {&movement->GetState<PlayerMovement::CrouchState>(), false, true, false, false, false},
        {&movement->GetState<PlayerMovement::WallRunState>(), true, false, false, false, false},
        {&movement->GetState<PlayerMovement::SlideCrouchState>(), false, false, true, false, false},
    };
    // Every bool set first, so that each case shows the others cleared.
    for (const char* name : {"IsWallRun", "Crouch", "SlideCrouch", "Fall", "Jump"}) arms->SetBool(name, true);
    auto& animation = On<PlayerAnimation>("Head/View/Arms");
    for (const Case& c : cases) {
        // Raising the event by hand reaches the listeners without changing the movement's real
        // state. No frame is stepped before the checks, so the bools have to be set inside the
        // event handler.
        movement->OnStateChanged.Raise(*c.state);
        SCOPED_TRACE(c.state->Name());
        EXPECT_EQ(arms->GetBool("IsWallRun"), c.wallRun);
        EXPECT_EQ(arms->GetBool("Crouch"), c.crouch);
        EXPECT_EQ(arms->GetBool("SlideCrouch"), c.slide);
        EXPECT_EQ(arms->GetBool("Fall"), c.fall);
        EXPECT_EQ(arms->GetBool("Jump"), c.jump);
        EXPECT_EQ(animation.IsIdle(), c.state == cases[0].state);
    }
}

// Two values reach the arms at different times. MoveDelta is the input's length and arrives in the
// same frame; MoveMultiply depends on the state and lags by one. The backward case has the length
// 0.6 of a run but the multiplier 1 of a walk, so the multiplier cannot be derived from the length
// alone.
TEST_F(Presentation, TheCadenceFollowsTheStateFromTheFrameAfterItChanges) {
    struct Case {
        Vector2 input;
        float multiply;  // the shipped IdleMultiplyAnim 0, WalkMultiplyAnim 1, RunMultiplyAnim 1.6
        const char* why;
    };
    const Case cases[] = {{{0.0f, 0.0f}, 0.0f, "idle"},
                          {{0.0f, 0.3f}, 1.0f, "a walk below the run zone"},
                          {{0.0f, 0.6f}, 1.6f, "at the run zone, forward: a run"},
                          {{0.0f, -0.6f}, 1.0f, "at the run zone, backward: a walk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        move = {0.0f, 0.0f};
        // Back to idle between the cases, so that MoveMultiply is 0 again and the one-frame lag
        // shows up in the next case.
        Frames(3);
        ASSERT_STREQ(movement->CurrentState().Name(), "IdleState");
        move = c.input;
        Frame();
        EXPECT_FLOAT_EQ(arms->GetFloat("MoveMultiply"), 0.0f) << "the core changes state after the arms' update";
        EXPECT_FLOAT_EQ(arms->GetFloat("MoveDelta"), glm::length(c.input)) << "the input, at once";
        Frame();
        EXPECT_FLOAT_EQ(arms->GetFloat("MoveMultiply"), c.multiply);
    }
}

// Follows one player through swing, interaction, death and revival by raising the events that the
// arms listen to. The order matters: the swing asked during death has to be left over when the
// revive ends.
TEST_F(Presentation, SwingsInteractionsDeathAndReviveReachTheArmsAndDeadArmsDoNotSwing) {
    player->Combat().OnAttack.Raise(0.75f);
    EXPECT_FLOAT_EQ(arms->GetFloat("AttackSpeed"), 0.75f) << "the speed is set with the trigger";
    Frame();
    EXPECT_EQ(arms->CurrentStateName(), "Attack");
    // Half a second played at 0.75 lasts about 0.67 s, or 40 frames, so 60 are enough to be back
    // in Idle.
    Frames(60);  // 0.5 s at 0.75
    EXPECT_EQ(arms->CurrentStateName(), "Idle");

    Engine::GameObject& thing = world.CreateObject("Thing");
    player->InteractableRaycaster().OnInteract.Raise(thing.AddComponent<Interactable>());
    Frame();
    EXPECT_EQ(arms->CurrentStateName(), "Interact");
    Frames(30);

    player->Health().ApplyDamage(1000.0f);
    Frame();
    EXPECT_EQ(arms->CurrentStateName(), "Death");
    // The request is not lost: its trigger waits while Death holds, and is taken up once Revive
    // has played out.
    player->Combat().OnAttack.Raise(1.0f);
    Frames(20);
    EXPECT_EQ(arms->CurrentStateName(), "Death") << "only a revive leaves death";
    player->Revive();
    Frame();
    EXPECT_EQ(arms->CurrentStateName(), "Revive");
    Frames(31);
    EXPECT_EQ(arms->CurrentStateName(), "Attack") << "the swing asked while dead plays after the revive";
}

TEST_F(Presentation, AControllerWithoutTheParametersLogsOnceForEachName) {
    auto* other = world.Module<Engine::ContentLibrary>().LoadAsset<Engine::AnimatorController>("animation/Dummy.json");
    ASSERT_NE(other, nullptr);
    arms->SetEnabled(false);
    arms->Controller = Engine::Ref<Engine::AnimatorController>(other);
    arms->SetEnabled(true);
    // The capture begins after the controller has been swapped, so it holds just what the three
    // walking frames log.
    Engine::LogCapture log;
    // A walk makes the arms write both MoveMultiply and MoveDelta. Three frames repeat the failing
    // writes, yet each name may be reported once.
    move = {0.0f, 0.3f};
    Frames(3);
    int moveMultiply = 0, moveDelta = 0, unrelated = 0;
    for (const std::string& line : log.Texts()) {
        const bool mine = line.find("animation/Dummy.json") != std::string::npos;
        // The bool adds 0 or 1, which counts the lines that name both this controller and this
        // parameter.
        moveMultiply += mine && line.find("\"MoveMultiply\"") != std::string::npos;
        moveDelta += mine && line.find("\"MoveDelta\"") != std::string::npos;
        unrelated += !mine;
    }
    EXPECT_EQ(moveMultiply, 1);
    EXPECT_EQ(moveDelta, 1);
    EXPECT_EQ(unrelated, 0) << "the walk itself logs nothing";
}

// ---- PlayerMoveAudio --------------------------------------------------------------------------------

struct Steps : Presentation {
    // The base SetUp must run first, since it finds the player whose audio is changed here. With
    // these values a walk's delay runs from 0.5 s down to 0.4 s as the input nears the run zone,
    // and a run steps every 0.1 s.
    void SetUp() override {
        Presentation::SetUp();
        auto& audio = On<PlayerMoveAudio>("");
        audio._minWalkStepDelay = 0.4f;  // the code's defaults, not the shipped cadence
        audio._maxWalkStepDelay = 0.5f;
        audio._RunStepDelay = 0.1f;
    }
    // Footsteps play on the object named Player, while the other sounds of the player come from
    // Effects, so filtering by object keeps the two apart.
    std::vector<std::int64_t> StepFrames(std::int64_t from) const {
        return FramesOf(Lines("audio.play", "object", "Player"), from);
    }
};

TEST_F(Steps, StepsComeEveryDelayRoundedUpToWholeFrames) {
    struct Case {
        Vector2 input;
        std::int64_t frames;
        const char* why;
    };
    // 0.1 s is 6 frames at 60 per second. An input of 0.3 is halfway to the run zone of 0.6, so
    // the delay is halfway between 0.5 and 0.4: 0.45 s, or 27 frames.
    const Case cases[] = {{{0.0f, 1.0f}, 6, "running: 0.1 s"}, {{0.0f, 0.3f}, 27, "walking at 0.3 of a 0.6 run zone: 0.45 s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        move = {0.0f, 0.0f};
        // 40 idle frames are longer than the longest delay of 0.5 s, so nothing is left of the
        // previous case's wait and the first step can come at once.
        Frames(40);
        const std::int64_t from = Now();
        move = c.input;
        Frames(120);
        const auto steps = StepFrames(from);
        // At 27 frames apart, 120 frames hold at least four steps, which gives the loop below
        // three or more gaps to compare.
        ASSERT_GE(steps.size(), 4u);
        EXPECT_LE(steps[0] - from, 2) << "the first step comes at once";
        for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i] - steps[i - 1], c.frames) << i;
    }
}

TEST_F(Steps, NoStepInTheAirWithTheMovementDisabledOrInsideTheDeadZoneAndOneAsSoonAsThatEnds) {
    move = {0.0f, 0.03f};  // inside the 0.05 dead zone
    Frames(60);
    EXPECT_TRUE(StepFrames(0).empty());

    move = {0.0f, 1.0f};
    // Frame keeps sending full input during this second, so the silence comes from the disabled
    // movement and not from a lack of input.
    movement->Enabled = false;
    Frames(60);
    EXPECT_TRUE(StepFrames(0).empty());
    movement->Enabled = true;
    const std::int64_t enabled = Now();
    Frame();
    ASSERT_EQ(StepFrames(0).size(), 1u);
    EXPECT_EQ(StepFrames(0)[0], enabled + 1) << "the step comes in the first frame the movement is enabled again";

    Frames(20);
    movement->Jump();
    // This frame takes the player off the ground. The landing loop must not start before it, or it
    // could take the take-off ground for the landing.
    Frame();
    const auto jump = Lines("movement.state", "state", "JumpState");
    ASSERT_EQ(jump.size(), 1u);
    std::int64_t landed = 0;
    // Stops at the first grounded frame and gives up after 120 frames, two seconds; `landed` then
    // stays 0 and the assertion below fails.
    for (int i = 0; i < 120 && !landed; ++i) {
        Frame();
        if (movement->IsGrounded()) landed = Now();
    }
    ASSERT_GT(landed, 0);
    // The search starts one frame after the jump, since a step may still share the jump's own
    // frame. The trace ends at the landing frame, so the one place left for a step is that very
    // frame.
    for (const std::int64_t step : StepFrames(jump[0]["frame"].get<std::int64_t>() + 1))
        EXPECT_GE(step, landed) << "no step in the air";
}

TEST_F(Steps, StepsStartAgainWhenThePlayerIsActiveAgain) {
    move = {0.0f, 1.0f};
    Frames(30);
    player->GetGameObject().SetActive(false);
    Frames(10);
    const std::int64_t back = Now();
    player->GetGameObject().SetActive(true);
    Frames(30);
    // At 6 frames a step, 30 frames have room for five. Four are asked for, which leaves some
    // slack for the first one.
    EXPECT_GE(StepFrames(back + 1).size(), 4u);
}

// ---- RunEffects -------------------------------------------------------------------------------------

TEST_F(Presentation, TheRunWidensTheViewOverASecondAndOnlyThenShowsTheStreaks) {
    auto& rig = On<Engine::CameraRig>("Head");
    auto& streaks = On<Engine::ParticleSystem>("Head/RunLines");
    ASSERT_FLOAT_EQ(rig.FieldOfView(), 60.0f);
    struct Case {
        int runFrames;
        bool particles;
    };
    for (const Case c : {Case{30, false}, Case{90, true}}) {
        SCOPED_TRACE(c.runFrames);
        const std::int64_t from = Now();
        move = {0.0f, 1.0f};
        // Sampled in every frame of the run and of the pause after it, so streaks that showed for
        // a single frame would also be caught.
        bool everPlaying = false;
        for (int i = 0; i < c.runFrames; ++i) {
            Frame();
            everPlaying |= streaks.IsPlaying();
        }
        if (!c.particles) {
            EXPECT_LT(rig.FieldOfView(), 70.0f);
        }
        move = {0.0f, 0.0f};
        // 90 frames outlast the one-second narrowing, so the view is back and its last trace line
        // written before the checks.
        for (int i = 0; i < 90; ++i) {
            Frame();
            everPlaying |= streaks.IsPlaying();
        }
        EXPECT_FLOAT_EQ(rig.FieldOfView(), 60.0f);
        EXPECT_EQ(everPlaying, c.particles);
        // Lines returns everything since the level started. Keeping the frames after `from` leaves
        // this case's own switches: one on, one off.
        const auto switches = Lines("player.run");
        std::vector<json> mine;
        for (const json& j : switches)
            if (j["frame"].get<std::int64_t>() > from) mine.push_back(j);
        ASSERT_EQ(mine.size(), 2u);
        EXPECT_EQ(mine[0]["on"], true);
        EXPECT_EQ(mine[1]["on"], false);
        std::vector<json> particles;
        for (const json& j : Lines("player.runParticles"))
            if (j["frame"].get<std::int64_t>() > from) particles.push_back(j);
        if (c.particles) {
            ASSERT_EQ(particles.size(), 2u);
            EXPECT_EQ(particles[0]["playing"], true);
            EXPECT_EQ(particles[0]["frame"].get<std::int64_t>() - mine[0]["frame"].get<std::int64_t>(), 60);
            EXPECT_EQ(particles[1]["playing"], false);
            // The streaks outlive the run by a second: they stop when the narrowing completes, 60
            // frames after the run went off.
            EXPECT_EQ(particles[1]["frame"].get<std::int64_t>() - mine[1]["frame"].get<std::int64_t>(), 60);
        } else {
            // The widening was killed on the way: only the narrowing completed.
            ASSERT_EQ(particles.size(), 1u);
            EXPECT_EQ(particles[0]["playing"], false);
        }
    }
}

// Walking and running share WalkState, so going from 0.3 to 1.0 raises no state change. The
// effects have to notice the input itself, and do so in the same frame.
TEST_F(Presentation, InputAloneStartsTheRunWithinTheWalkState) {
    move = {0.0f, 0.3f};
    Frames(10);
    ASSERT_STREQ(movement->CurrentState().Name(), "WalkState");
    EXPECT_TRUE(Lines("player.run").empty());
    // Taken before the input rises; an equal count afterwards proves that no state change
    // accompanied the run.
    const std::size_t changes = Lines("movement.state").size();
    move = {0.0f, 1.0f};
    Frame();
    EXPECT_EQ(Lines("movement.state").size(), changes);
    ASSERT_EQ(Lines("player.run").size(), 1u);
    EXPECT_EQ(Lines("player.run")[0]["frame"], Now());
    EXPECT_TRUE(On<RunEffects>("Head").IsRun());
}

TEST_F(Presentation, ARunBeforeTheEffectsFirstFrameStillNarrowsBackToTheRigsView) {
    // A second effect woken late: its state changes arrive before it ever had a frame.
    auto& effects = On<RunEffects>("Head");
    // While disabled the component gets no frames of its own, so the state event raised by hand
    // below is the one prompt this test gives it.
    effects.SetEnabled(false);
    move = {0.0f, 1.0f};
    Frames(5);
    movement->OnStateChanged.Raise(movement->CurrentState());
    // 90 frames are longer than a full widening, so a change begun by the event has had time to
    // finish before the input drops.
    Frames(90);
    move = {0.0f, 0.0f};
    Frames(5);
    movement->OnStateChanged.Raise(movement->CurrentState());
    Frames(90);
    EXPECT_FLOAT_EQ(On<Engine::CameraRig>("Head").FieldOfView(), 60.0f);
    effects.SetEnabled(true);
    Frames(2);
    // The normal view must still be the rig's 60. Had the effect taken it from a widened view,
    // later runs would narrow back to the wrong value.
    EXPECT_FLOAT_EQ(effects.NormalFov(), 60.0f);
}

// ---- PlayerEffects ----------------------------------------------------------------------------------

TEST_F(Presentation, TheSevenSoundsHaveSourcesInOrderAndEachEventPlaysItsOwn) {
    std::vector<Engine::AudioSource*> sources;
    At("Head/Effects").GetComponents(sources);
    std::vector<std::string> clips;
    for (const Engine::AudioSource* source : sources) clips.push_back(source->Clip->Name());
    // Comparing whole lists catches a missing, an extra and a misplaced source in one check. The
    // loop below relies on this order when it takes the last source for the wall run.
    EXPECT_EQ(clips, (std::vector<std::string>{"PlayerDeath", "TakeDamage", "Hit",
                                               "Interact", "Attack", "Miss",
                                               "WallRun"}));
    for (const Engine::AudioSource* source : sources) {
        EXPECT_FLOAT_EQ(source->SpatialBlend(), 1.0f);
        EXPECT_EQ(source->Loop, source == sources.back()) << "only the wall run loops";
    }

    Engine::GameObject& thing = world.CreateObject("Thing");
    auto& wallRun = movement->GetState<PlayerMovement::WallRunState>();
    struct Case {
        std::function<void()> act;
        const char* kind;
        const char* clip;
    };
    // The order counts. The wall run must start before it can be stopped, and the deadly blow
    // comes last because it kills the player the other cases use. Damage of 0 still counts as a
    // hurt, so it plays TakeDamage without costing health.
    const Case cases[] = {
        {[&] { player->Health().ApplyDamage(0.0f); }, "audio.play", "TakeDamage"},
        {[&] { player->Combat().OnAttack.Raise(1.0f); }, "audio.play", "Attack"},
        {[&] { player->Combat().OnHit.Raise(Engine::RaycastHit{}); }, "audio.play", "Hit"},
        {[&] { player->Combat().OnMiss.Raise(); }, "audio.play", "Miss"},
        {[&] { player->InteractableRaycaster().OnInteract.Raise(thing.AddComponent<Interactable>()); }, "audio.play",
         "Interact"},
        {[&] { wallRun.OnInit.Raise(wallRun); }, "audio.play", "WallRun"},
        {[&] { wallRun.OnDispose.Raise(wallRun); }, "audio.stop", "WallRun"},
        {[&] { player->Health().ApplyDamage(1000.0f); }, "audio.play", "PlayerDeath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // The trace keeps growing over the cases, so the earlier count marks where this case's own
        // lines begin.
        const std::size_t before = Lines(c.kind, "object", "Effects").size();
        c.act();
        const auto after = Lines(c.kind, "object", "Effects");
        std::vector<std::string> played;
        for (std::size_t i = before; i < after.size(); ++i) played.push_back(after[i]["clip"]);
        // A death is also a hurt: the killing blow plays both.
        const bool death = std::string(c.clip) == "PlayerDeath";
        // The order is part of the check: the death sound is played before the hurt sound of the
        // same blow.
        const std::vector<std::string> expected =
            death ? std::vector<std::string>{"PlayerDeath", "TakeDamage"} : std::vector<std::string>{c.clip};
        EXPECT_EQ(played, expected);
        Frame();
    }
    using Engine::HapticImpact;
    // In order of the cases: Medium for the zero damage, Light for the hit, Medium for the killing
    // blow.
    EXPECT_EQ(run.project->haptics.Played(),
              (std::vector<HapticImpact>{HapticImpact::Medium, HapticImpact::Light, HapticImpact::Medium}))
        << "one light pulse for the one hit, none for anything else but the yard's damage flash at each hurt";
}

// Breaks one sound at a time, reached through pointers to members, and expects validation to name
// it. Two of the seven are tried: one from the middle and the last, so a check that stopped early
// would show.
TEST_F(Presentation, EverySoundNeedsItsClip) {
    const auto& shipped = On<PlayerEffects>("Head/Effects");
    for (AudioData PlayerEffects::*field : {&PlayerEffects::_hitAudio, &PlayerEffects::_wallRunAudio}) {
        // A new object for each round, so the shipped component stays as it is and the first
        // broken clip does not carry over into the second round.
        PlayerEffects copy;
        for (AudioData PlayerEffects::*sound : {&PlayerEffects::_deathAudio, &PlayerEffects::_attackAudio, &PlayerEffects::_missAudio,
                            &PlayerEffects::_takeDamageAudio, &PlayerEffects::_hitAudio, &PlayerEffects::_interactAudio,
                            &PlayerEffects::_wallRunAudio})
            copy.*sound = shipped.*sound;
        // Shows that the copy is valid while complete, so the exception below can be blamed on the
        // one clip taken away.
        EXPECT_NO_THROW(copy.OnValidate());
        (copy.*field).SetClip({});
        try {
            copy.OnValidate();
            // ADD_FAILURE records the failure and goes on, so the second field is still tested;
            // FAIL would leave the test here.
            ADD_FAILURE() << "a missing clip passed";
        } catch (const std::invalid_argument& error) {
            const std::string name = field == &PlayerEffects::_hitAudio ? "_hitAudio.Clip" : "_wallRunAudio.Clip";
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

// ---- Arm posing -------------------------------------------------------------------------------------

bool SameRotation(const Engine::Quaternion& a, const Engine::Quaternion& b) {
    // q and -q are the same rotation, hence the absolute value of the dot product. The dot is the
    // cosine of half the angle between them, so 1e-5 lets through a difference of about half a
    // degree.
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-5f;
}

TEST(ArmPosing, TheArmRollsWithTheSignedPitchOfItsTargetAndTheMoverAddsToItsWakingPose) {
    Engine::World world;
    Engine::GameObject& head = world.CreateObject("Head");
    Engine::GameObject& arm = world.CreateObject("Arm");
    auto& rotation = arm.AddComponent<ArmRotation>();
    rotation._target = &head.GetTransform();
    rotation._rotationDelta = 0.5f;
    // The offset is added before the angle is wrapped: 80 + 20 = 100 is above 90 and becomes -260,
    // which gives a roll of -130. 350 becomes -10 and rolls by -5, the same as 0 with an offset of
    // -10.
    struct Case {
        float pitch, additive, roll;
    };
    // a = pitch + additive, then a − 360 above 90; the roll is 0.5 × a.
    for (const Case c : {Case{30, 0, 15}, Case{350, 0, -5}, Case{80, 20, -130}, Case{0, -10, -5}}) {
        rotation._additiveRotation = c.additive;
        head.GetTransform().SetLocalEulerAngles({c.pitch, 0, 0});
        world.Step(kDt);
        // Pitch and yaw are the same in all four cases: the component sets the whole rotation and
        // only the roll follows the target.
        EXPECT_TRUE(SameRotation(arm.GetTransform().LocalRotation(), Engine::Math::Euler(178.636f, -3.766998f, c.roll)))
            << c.pitch << " + " << c.additive;
    }

    Engine::GameObject& hand = world.CreateObject("Hand");
    // The pose is given before the mover is added, so that it is the one the mover wakes with and
    // adds its offsets to.
    hand.GetTransform().SetLocalEulerAngles({10, 20, 0});
    auto& mover = hand.AddComponent<ArmMove>();
    mover.position = {0.1f, -0.2f, 0.3f};
    mover.rotation = {5, 0, 0};
    // The second step is the real test: a pitch of 10 + 5 must still be 15, where adding the
    // offset to the current pose would give 20.
    for (int i = 0; i < 2; ++i) {
        world.Step(kDt);
        EXPECT_EQ(hand.GetTransform().LocalPosition(), (Vector3{0.1f, -0.2f, 0.3f}));
        EXPECT_TRUE(SameRotation(hand.GetTransform().LocalRotation(), Engine::Math::Euler(15, 20, 0)))
            << "the waking pose plus the offset, not added again each frame";
    }
}

}  // namespace
}  // namespace Velkor::Movement
