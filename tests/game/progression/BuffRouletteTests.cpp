/*
 * Checks that a wheel turns its arrow along a curve and applies the drawn buff once, also when it
 * is paused or closed during the spin, and that it pays nothing when it is unloaded or destroyed.
 * The fixture builds a scene with an ad manager, a reward button and the wheel, and points two
 * static pointers at its own stats and buffing. Tests do not fix the draw: they start a spin with
 * Roll, read the outcome from the JSON trace through Drawn, and compare it with the modifiers on
 * the move speed. A separate test checks which settings the wheel refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameInstaller.h"
#include "game/entities/Player.h"
#include "game/progression/BuffRoulette.h"
#include "game/progression/PlayerBuffing.h"
#include "game/services/Ads.h"
#include "game/services/RewardButton.h"
#include "game/ui/UISelector.h"

using namespace Velkor;
using StatsSystem::ModifierData;
using StatsSystem::ModifierType;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The percentage is a fraction: 0.1 on the fixture's base speed of 10 gives 11.
std::shared_ptr<StatsBuff> SpeedBuff(float percent) {
    auto buff = std::make_shared<StatsBuff>();
    buff->_time = 0.1f;
    buff->_moveSpeedModifier = ModifierData(percent, ModifierType::PercentAdd, 200);
    return buff;
}

// Degrees folded into [0, 360), as the transform reads its angles back.
float Fold(float degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 and the next line lifts it to 330, while
    // 725 becomes 5.
    const float f = std::fmod(degrees, 360.0f);
    return f < 0.0f ? f + 360.0f : f;
}

// A four-sector roulette in a level scene of its own, each sector a speed buff of its own size
// (10 %, 20 %, 30 %, 40 %), spun by a reward button over a recorded trace.
struct Roulette : ::testing::Test {
    Engine::World world;
    StatsSystem::Stats stats;
    // Constructed from world, so world has to stay declared above it.
    PlayerBuffing buffing{world};
    UISelector selector;
    std::ostringstream traced;
    Engine::Scene* scene = nullptr;
    BuffRoulette* roulette = nullptr;
    Engine::Transform* arrow = nullptr;
    Engine::Button* roll = nullptr;

    void SetUp() override {
        stats.SetMoveSpeed(StatsSystem::Stat(10));
        EntitySystem::Player::PlayerStats = &stats;
        GameInstaller::PlayerBuffing = &buffing;
        Engine::DI::Container& project = world.Module<Engine::DI::Contexts>().Project();
        project.Bind<PlayerBuffing>().FromInstance(buffing).WithInterfaces();
        project.Wire();
        world.Module<Engine::Trace>().SetOutput(&traced);
        // The scene is made active before any object is created, so the wheel belongs to it and
        // goes with it when a test unloads the scene.
        scene = &world.CreateScene("Workshop", "levels/tests/Workshop.json", 9);
        world.SetActiveScene(*scene);
        auto& ads = world.CreateObject("Ads").AddComponent<Ads::MainAdsManager>();

        Engine::GameObject& wheel = world.CreateObject("Wheel");
        // Kept inactive while its components are added and their fields filled; it is switched on
        // only after Initialize.
        wheel.SetActive(false);
        wheel.AddComponent<Engine::RectTransform>();
        Engine::GameObject& arrowObject = world.CreateObject("Arrow", &wheel.GetTransform());
        arrow = &arrowObject.GetTransform();
        Engine::GameObject& button = world.CreateObject("Roll", &wheel.GetTransform());
        roll = &button.AddComponent<Engine::Button>();
        auto& reward = button.AddComponent<Ads::RewardButton>();
        reward.Construct(ads);
        roulette = &wheel.AddComponent<BuffRoulette>();
        roulette->_arrow = &arrowObject.AddComponent<Engine::RectTransform>();
        roulette->_rollButton = &reward;
        // A spin lasts 2 to 3 seconds, or 120 to 180 frames of kFrame. The tests step 200 frames
        // when they need to be past the end of any spin.
        roulette->_minTime = 2;
        roulette->_maxTime = 3;
        roulette->_minCircle = 2;
        roulette->_maxCircle = 4;
        // Rises from 0 to 1, steep at first and flat at the end. The flat end keeps the last angle
        // shown close to the final one: at constant speed, two turns (720 degrees) in 120 frames
        // would still move 6 degrees in the last frame.
        roulette->_curveSpeed = Engine::AnimationCurve({{0, 0, 2, 2}, {1, 1, 0, 0}});
        // The sector at index i gets 10 % × (i + 1); the tests work out the expected speed from
        // the drawn index by this rule.
        for (float percent : {0.1f, 0.2f, 0.3f, 0.4f}) roulette->_buffs.push_back(SpeedBuff(percent));
        roulette->Initialize(selector);
        wheel.SetActive(true);
        world.ActivateScene(*scene);
        Frames(1);
    }
    void TearDown() override {
        // The stream is declared after world and so is destroyed before it. Detaching it here
        // keeps the trace from holding a dead stream while world is torn down.
        world.Module<Engine::Trace>().SetOutput(nullptr);
        // Both statics point into this fixture and would dangle once the test is over.
        EntitySystem::Player::PlayerStats = nullptr;
        GameInstaller::PlayerBuffing = nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    /// Clicks roll; the reward, and so the spin's first angle, comes the next frame.
    void Roll() {
        roll->OnClick.Invoke();
        Frames(1);
    }
    // Parses the whole trace afresh on each call, one JSON object per line, so the result covers
    // everything since SetUp, in the order written. A line that is not JSON throws.
    std::vector<nlohmann::json> Traced(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        std::istringstream lines(traced.str());
        for (std::string line; std::getline(lines, line);)
            if (auto json = nlohmann::json::parse(line); json["kind"] == kind) found.push_back(json);
        return found;
    }
    // Takes the first result in the trace, and at(0) throws if there is none, so call it only
    // after Roll.
    RouletteSpin Drawn() const {
        const nlohmann::json result = Traced("roulette.result").at(0);
        RouletteSpin spin;
        spin.Index = result["index"];
        spin.Offset = result["offset"];
        spin.Circles = result["turns"];
        spin.Duration = result["duration"];
        spin.FinalAngle = result["angle"];
        return spin;
    }
    // The speed starts without modifiers and a sector's buff carries one for it, so the count
    // tells how many buffs have been applied.
    int ActiveBuffs() { return static_cast<int>(stats.MoveSpeed().Modifiers().size()); }
};

TEST_F(Roulette, TheArrowFollowsTheCurveEveryFrameAndTheBuffComesTheFrameAfter) {
    Engine::LogCapture log;
    Roll();
    EXPECT_FALSE(roll->GetGameObject().ActiveSelf()) << "one spin per scene";
    const RouletteSpin spin = Drawn();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "BuffRoulette::ResultIndex::" + std::to_string(spin.Index)));
    EXPECT_EQ(selector.DefaultUI(), &roulette->GetGameObject());

    // Adds up kFrame in step with the world. For a duration of 2.51 s the loop checks the angles
    // at frames 0 to 150, which makes 151 steps; the last of them passes the duration and must
    // bring the buff.
    float t = 0.0f;
    int frames = 0;
    while (t <= spin.Duration) {
        ASSERT_EQ(ActiveBuffs(), 0) << "frame " << frames;
        // Both sides are folded because the expected angle runs through several turns, while the
        // transform reads back less than 360.
        EXPECT_NEAR(Fold(arrow->EulerAngles().z), Fold(spin.AngleAt(t, roulette->_curveSpeed)), 2e-3f) << frames;
        Frames(1);
        t += kFrame;
        ++frames;
    }
    EXPECT_EQ(ActiveBuffs(), 1) << "applied the frame after the last angle";
    const float percent = 0.1f * static_cast<float>(spin.Index + 1);
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 10.0f * (1.0f + percent));

    const nlohmann::json end = Traced("roulette.end").at(0);
    EXPECT_EQ(end["frames"], frames);
    EXPECT_LT(std::abs(end["angle"].get<float>() - spin.FinalAngle), 1.0f) << "the curve is flat at its end";
    EXPECT_FALSE(roulette->Spinning());
}

TEST_F(Roulette, ATimeScaleOfZeroHoldsTheSpin) {
    Roll();
    Frames(30);
    world.GetTime().SetTimeScale(0.0f);
    const float held = arrow->EulerAngles().z;
    // 400 frames are about 6.7 seconds, over twice the longest spin, so a spin that ignored the
    // time scale would have ended and paid by now.
    Frames(400);
    EXPECT_FLOAT_EQ(arrow->EulerAngles().z, held);
    EXPECT_EQ(ActiveBuffs(), 0);
    world.GetTime().SetTimeScale(1.0f);
    Frames(200);
    EXPECT_EQ(ActiveBuffs(), 1);
}

TEST_F(Roulette, ClosingTheWheelMidSpinStillPaysTheDrawnBuff) {
    Roll();
    Frames(20);
    roulette->GetGameObject().SetActive(false);
    // Checked before another frame is stepped, so the buff has to be applied within SetActive
    // itself.
    EXPECT_EQ(ActiveBuffs(), 1) << "applied as it closed";
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 10.0f * (1.0f + 0.1f * static_cast<float>(Drawn().Index + 1)));
    roulette->GetGameObject().SetActive(true);
    // Enough frames for a whole spin, so a reopened wheel that resumed or paid again would show as
    // a second modifier.
    Frames(200);
    EXPECT_EQ(ActiveBuffs(), 1) << "paid once";
    EXPECT_FALSE(roll->GetGameObject().ActiveSelf());

    roulette->SetEnabled(false);  // disabling the component alone changes nothing
    EXPECT_EQ(ActiveBuffs(), 1);
}

TEST_F(Roulette, ASpinThatGoesWithItsScenePaysNothing) {
    Roll();
    Frames(20);
    world.UnloadScene(*scene);
    Frames(1);
    // The stats belong to the fixture, not the scene, so they can still be read after the unload.
    EXPECT_EQ(ActiveBuffs(), 0);
}

TEST_F(Roulette, ADestroyedWheelPaysNothing) {
    Roll();
    Frames(20);
    world.DestroyImmediate(roulette->GetGameObject());
    Frames(200);
    EXPECT_EQ(ActiveBuffs(), 0);
}

// Calls OnValidate on a bare roulette, with no world or scene. Each case breaks one setting and
// keeps the other checked ones valid, so the exact message shows which check refused it.
TEST(BuffRouletteContent, AWheelThatCannotSpinIsRefused) {
    struct Case {
        const char* what;
        int buffs;
        bool emptyBuff;
        float minTime, maxTime;
        const char* message;
    };
    for (const Case& c : {Case{"no buffs", 0, false, 2, 3, "_buffs: the roulette needs at least one buff to roll"},
                          Case{"an empty sector", 2, true, 2, 3, "_buffs/1: a sector without a buff"},
                          Case{"no minimum time", 2, false, 0, 3, "_minTime must be above 0 seconds"},
                          Case{"no maximum time", 2, false, 2, -1, "_maxTime must be above 0 seconds"}}) {
        SCOPED_TRACE(c.what);
        BuffRoulette roulette;
        for (int i = 0; i < c.buffs; ++i) roulette._buffs.push_back(SpeedBuff(0.1f));
        // Empties the last sector, which is why the message for two buffs names index 1. A case
        // that sets emptyBuff needs at least one buff, since back() on an empty list is undefined.
        if (c.emptyBuff) roulette._buffs.back() = nullptr;
        roulette._minTime = c.minTime;
        roulette._maxTime = c.maxTime;
        try {
            roulette.OnValidate();
            // Reached only if OnValidate did not throw. FAIL returns from the test, so the
            // remaining cases are not run.
            FAIL() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
