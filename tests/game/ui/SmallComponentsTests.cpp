/*
 * Exercises four small components, each in a world built by its own test: a sound holder, a memory
 * gate, a time-scale helper driven by keys, and a renderer tint. The sound tests share a fixture
 * with a half-second clip and a pitch range, and most of them call Initialize to tie the data to
 * the audio source they then inspect. Time advances only through explicit world steps, so frame
 * counts can be reasoned about exactly. Components that need data before they wake are added to an
 * inactive object, filled in, and then activated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/input/Input.h"
#include "engine/routines/Routine.h"
#include "engine/services/Log.h"
#include "engine/visual/Renderers.h"
#include "game/ui/AudioData.h"
#include "game/ui/AudioDataBehaviour.h"
#include "game/ui/ColorPropertySetter.h"
#include "game/ui/GoodMemory.h"
#include "game/ui/ScreenShotHelper.h"

using namespace Velkor;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Waiter : Engine::Behaviour {
    // Stays at -1 until the wait ends, then holds the frame on which the routine went on.
    int resumedAt = -1;
    Engine::Routine Wait(AudioData::WaitAudio wait) {
        co_await wait;
        resumedAt = static_cast<int>(GetWorld().GetTime().FrameCount());
    }
};

struct SoundTest : ::testing::Test {
    Engine::AudioClip clip{"Clank", std::vector<std::int16_t>(22050, 100), 1, 44100};  // 0.5 s
    Engine::World world;
    Engine::GameObject& go = world.CreateObject("Windmill");
    AudioData data;

    SoundTest() {
        data.SetClip(&clip);
        // At these pitches the 0.5 s clip lasts between 0.25 s (pitch 2) and 1 s (pitch 0.5).
        data.SetMinPitch(0.5f);
        data.SetMaxPitch(2.0f);
    }
};

TEST_F(SoundTest, PlayingTwiceRestartsWithANewPitchAndAWaitEndsOnlyWhenTheSourceStops) {
    data.Initialize(go);
    Engine::AudioSource& source = *go.GetComponent<Engine::AudioSource>();
    auto& waiter = go.AddComponent<Waiter>();
    Engine::StartRoutine(waiter, waiter.Wait(data.Play()));
    const float first = source.Pitch();
    // Five steps are about 0.083 s, less than the 0.25 s the clip lasts at the highest pitch, so
    // the second Play interrupts a sound that is still running.
    for (int i = 0; i < 5; ++i) world.Step(kDt);
    data.Play();
    EXPECT_EQ(source.Time(), 0.0);
    EXPECT_NE(source.Pitch(), first);
    EXPECT_GE(source.Pitch(), 0.5f);
    EXPECT_LE(source.Pitch(), 2.0f);
    // The waiter started with the first Play. The restart must not release it, so it has to stay
    // at -1 for as long as the source plays.
    while (data.IsPLaying()) {
        world.Step(kDt);
        EXPECT_EQ(waiter.resumedAt, -1);
    }
    // The loop's last step is the one in which the source stopped, and the waiter was still at -1
    // after it, so it takes one more step to resume.
    world.Step(kDt);
    EXPECT_GT(waiter.resumedAt, 5);

    // Not playing: no wait at all.
    auto& idle = go.AddComponent<Waiter>();
    data.Stop();
    // No step follows, so the equal frame count below shows that the routine ran straight through
    // its wait inside StartRoutine.
    Engine::StartRoutine(idle, idle.Wait(AudioData::WaitAudio(&source)));
    EXPECT_EQ(idle.resumedAt, static_cast<int>(world.GetTime().FrameCount()));
}

TEST_F(SoundTest, TheThreeDimensionalSetUpAndAnExactPitchWhenTheRangeIsOnePoint) {
    // Narrows the fixture's range to a single value, so the random pitch can be compared exactly.
    data.SetMinPitch(1.25f);
    data.SetMaxPitch(1.25f);
    data.SetLoop(true);
    data.SetVolume(0.5f);
    data.Initialize(go);
    const Engine::AudioSource& s = *go.GetComponent<Engine::AudioSource>();
    EXPECT_EQ(s.Pitch(), 1.25f);
    EXPECT_EQ(s.Volume(), 0.5f);
    EXPECT_TRUE(s.Loop);
    EXPECT_FALSE(s.PlayOnAwake);
    // The spatial values from here down are not set by the test; they are what the source holds
    // after Initialize.
    EXPECT_EQ(s.SpatialBlend(), 1.0f);
    EXPECT_EQ(s.Spread(), 360.0f);
    EXPECT_EQ(s.RolloffMode, Engine::AudioRolloffMode::Linear);
    EXPECT_EQ(s.MinDistance(), 0.5f);
    EXPECT_EQ(s.MaxDistance(), 7.0f);
}

TEST_F(SoundTest, BeforeInitializeItThrowsNamingTheClipAndAfterItsSourceIsGoneItDoesNothing) {
    EXPECT_THROW(
        {
            try {
                data.Play();
            } catch (const Engine::InvalidOperation& e) {
                EXPECT_NE(std::string(e.what()).find("\"Clank\""), std::string::npos) << e.what();
                throw;
            }
        },
        Engine::InvalidOperation);
    EXPECT_THROW(data.Stop(), Engine::InvalidOperation);
    EXPECT_THROW(data.RandomizePitch(), Engine::InvalidOperation);

    data.Initialize(go);
    data.Play();
    world.Destroy(go.GetComponent<Engine::AudioSource>());
    world.Step(kDt);
    // Data that once had a source stays quiet when the source is gone, unlike data that was never
    // initialized, which throws above.
    EXPECT_FALSE(data.IsPLaying());
    EXPECT_NO_THROW(data.Play());
    EXPECT_NO_THROW(data.Stop());
    EXPECT_FALSE(data.IsPLaying());
}

TEST_F(SoundTest, TheSoundHolderTakesTheSourceOnItsObjectAndLeavesItsSettings) {
    auto& existing = go.AddComponent<Engine::AudioSource>();
    existing.Loop = true;
    existing.SetSpatialBlend(0.3f);
    // The object is inactive while the holder is added and filled in, so the clip and volume are
    // in place by the time it is activated.
    go.SetActive(false);
    auto& holder = go.AddComponent<AudioDataBehaviour>();
    holder.AudioData.SetClip(&clip);
    holder.AudioData.SetVolume(0.25f);
    go.SetActive(true);
    EXPECT_EQ(go.GetComponent<Engine::AudioSource>(), &existing);
    EXPECT_EQ(existing.Clip.Get(), &clip);
    // Clip and volume come from the holder's data, while loop and blend keep what the source had.
    // The set-up through Initialize would have left the blend at 1.
    EXPECT_EQ(existing.Volume(), 0.25f);
    EXPECT_TRUE(existing.Loop);
    EXPECT_EQ(existing.SpatialBlend(), 0.3f);

    // Without a source on the object, the holder has to provide one itself.
    Engine::GameObject& bare = world.CreateObject("Bare");
    bare.SetActive(false);
    bare.AddComponent<AudioDataBehaviour>();
    bare.SetActive(true);
    EXPECT_NE(bare.GetComponent<Engine::AudioSource>(), nullptr);
}

TEST(GoodMemory, TheGateShowsItsObjectOnlyWithEnoughMemory) {
    // The cases place the limit above 2048 and at or below 2500.
    for (const auto& [memory, active] : {std::pair{2048, false}, std::pair{2500, true}, std::pair{3072, true}}) {
        SCOPED_TRACE(memory);
        Engine::World world;
        Engine::FixedDeviceFacts facts(memory, false);
        Engine::DI::Container container("test");
        container.Bind<Engine::IDeviceFacts>().FromInstance(facts);
        Engine::GameObject& banner = world.CreateObject("Banner");
        Engine::GameObject& gate = world.CreateObject("Gate");
        // Keeps the gate from waking before the device facts are injected and its target object is
        // set.
        gate.SetActive(false);
        auto& memoryGate = gate.AddComponent<GoodMemory>();
        memoryGate._setActiveObject = &banner;
        container.Inject(memoryGate);
        gate.SetActive(true);
        world.Step(kDt);
        EXPECT_EQ(banner.ActiveSelf(), active);
    }
}

// Taps one key per frame it is given.
struct Tapper final : Engine::InputSource {
    Engine::KeyCode next = Engine::KeyCode::None;
    Engine::KeyCode held = Engine::KeyCode::None;
    void Poll(Engine::Input& input) override {
        // Releases the key of the previous poll, so a key is down for one poll. The exchange
        // empties next, so a poll with nothing queued only lets go.
        input.ReleaseKey(held);
        held = std::exchange(next, Engine::KeyCode::None);
        input.PressKey(held);
    }
};

TEST(ScreenShotHelper, KeysSlowSpeedUpResetAndFreezeTheGame) {
    Engine::World world;
    world.CreateObject("Helper").AddComponent<ScreenShotHelper>();
    Tapper tapper;
    world.Module<Engine::Input>().AddSource(tapper);
    std::vector<float> scales;
    for (Engine::KeyCode key : {Engine::KeyCode::Q, Engine::KeyCode::Q, Engine::KeyCode::E, Engine::KeyCode::R,
                                Engine::KeyCode::F}) {
        tapper.next = key;
        // The first step presses the key and the second releases it. Without the release, the
        // second Q would not be a new press.
        world.Step(kDt);
        world.Step(kDt);
        scales.push_back(world.GetTime().TimeScale());
    }
    ASSERT_EQ(scales.size(), 5u);
    // Starting from 1, Q takes off 0.1 and E adds it back: 0.9, 0.8, 0.9. These sums may carry
    // rounding error, while R and F land on exact values.
    EXPECT_NEAR(scales[0], 0.9f, 1e-6f);
    EXPECT_NEAR(scales[1], 0.8f, 1e-6f);
    EXPECT_NEAR(scales[2], 0.9f, 1e-6f);
    EXPECT_EQ(scales[3], 1.0f);
    EXPECT_EQ(scales[4], 0.0f);
}

TEST(ColorPropertySetter, TintsTheFirstRendererBelowThroughItsBlockAndWarnsWithoutOne) {
    Engine::World world;
    Engine::GameObject& pillar = world.CreateObject("Pillar");
    Engine::GameObject& body = world.CreateObject("Body", &pillar.GetTransform());
    auto& renderer = body.AddComponent<Engine::MeshRenderer>();
    // Kept to show below that the tint leaves the shared material white, since other renderers
    // could be using it.
    const auto material = renderer.SharedMaterial();
    auto& tint = pillar.AddComponent<ColorPropertySetter>();
    tint.MaterialColor = {1.0f, 0.0f, 0.0f, 1.0f};
    world.Step(kDt);
    EXPECT_EQ(renderer.BaseColor(), (Engine::Color{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(material->GetColor(Engine::Material::kBaseColor), Engine::Color::White());

    Engine::LogCapture log;
    auto& bare = world.CreateObject("Bare").AddComponent<ColorPropertySetter>();
    // Validation and the step after it both run, yet together they must log a single warning.
    bare.OnValidate();  // as at load
    world.Step(kDt);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "ColorPropertySetter on \"Bare\" finds no renderer"));
}

}  // namespace
