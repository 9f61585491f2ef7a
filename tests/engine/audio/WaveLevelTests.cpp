// Loudness and panning as OpenAL Soft renders them, read back from its wave-file backend.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace Engine;

namespace {

std::string Temp(const char* name) { return ::testing::TempDir() + "velkor_wave_" + std::to_string(getpid()) + name; }

// OpenAL Soft reads its configuration once per process, before the first device.
const bool kWaveBackend = [] {
    std::ofstream(Temp(".conf")) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                                    "[wave]\nfile = "
                                 << Temp(".wav") << "\n";
    return setenv("ALSOFT_CONF", Temp(".conf").c_str(), 1) == 0 && setenv("ALSOFT_DRIVERS", "wave", 1) == 0;
}();

struct Levels {
    double left = 0.0, right = 0.0;
    double Total() const { return std::sqrt(left * left + right * right); }
};

// A looping 441 Hz tone from `position` (the listener at the origin, facing +Z), as rendered.
// The player's volumes: the listener's gain, and the volume of each group (the tone's is `group`).
struct Volumes {
    float listener = 1.0f;
    AudioGroup group = AudioGroup::Effects;
    float effects = 1.0f;
    float ambience = 1.0f;
};

Levels Render(const Vector3& position, float blend, AudioRolloffMode rolloff, float minDistance, float maxDistance,
              float spread, const Volumes& volumes = {}) {
    std::vector<std::int16_t> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * static_cast<double>(i) / 44100.0));
    AudioClip clip("tone", tone, 1, 44100);
    {
        World world;
        Audio& audio = world.Module<Audio>();
        EXPECT_TRUE(kWaveBackend && audio.Open());
        audio.SetListenerGain(volumes.listener);
        audio.SetGroupVolume(AudioGroup::Effects, volumes.effects);
        audio.SetGroupVolume(AudioGroup::Ambience, volumes.ambience);
        auto& s = world.CreateObject("tone").AddComponent<AudioSource>();
        s.Group = volumes.group;
        s.GetTransform().SetPosition(position);
        s.Clip = &clip;
        s.Loop = true;
        s.SetSpatialBlend(blend);
        s.RolloffMode = rolloff;
        s.SetMinDistance(minDistance);
        s.SetMaxDistance(maxDistance);
        s.SetSpread(spread);
        s.Play();
        world.Step(1.0f / 60.0f);
        world.Step(1.0f / 60.0f);
        // The backend mixes in real time: wait until it has written 0.4 s (at most 5 s on a busy machine).
        const auto wanted = static_cast<std::uintmax_t>(44100 * 4 * 4 / 10);
        for (int i = 0; i < 100; ++i) {
            std::error_code ignored;
            if (std::filesystem::file_size(Temp(".wav"), ignored) >= wanted && i >= 8) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }  // the device closes with the world: the file is complete
    std::ifstream in(Temp(".wav"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto data = bytes.find("data");
    EXPECT_NE(data, std::string::npos);
    const std::size_t begin = data + 8 + 44100 * 4 / 10;  // skip the first 100 ms (the source starting)
    Levels levels;
    std::size_t frames = 0;
    for (std::size_t at = begin; at + 4 <= bytes.size(); at += 4, ++frames) {
        std::int16_t l, r;
        std::memcpy(&l, bytes.data() + at, 2);
        std::memcpy(&r, bytes.data() + at + 2, 2);
        levels.left += static_cast<double>(l) * l;
        levels.right += static_cast<double>(r) * r;
    }
    EXPECT_GT(frames, 4410u) << "the backend wrote too little";
    if (frames) {
        levels.left = std::sqrt(levels.left / static_cast<double>(frames));
        levels.right = std::sqrt(levels.right / static_cast<double>(frames));
    }
    return levels;
}

constexpr auto kLinear = AudioRolloffMode::Linear;
constexpr auto kLog = AudioRolloffMode::Logarithmic;

TEST(AudioLevels, DistanceModelsPanningAndSpreadAsOpenAlSoftRendersThem) {
    const Levels flat = Render({2, 0, 0}, 0.0f, kLinear, 0.5f, 7.0f, 0.0f);
    const Levels flatFar = Render({6, 0, 0}, 0.0f, kLinear, 0.5f, 7.0f, 0.0f);
    const Levels close = Render({0.5f, 0, 0}, 1.0f, kLinear, 0.5f, 7.0f, 0.0f);
    const Levels linear = Render({2, 0, 0}, 1.0f, kLinear, 0.5f, 7.0f, 0.0f);
    const Levels wide = Render({2, 0, 0}, 1.0f, kLinear, 0.5f, 7.0f, 360.0f);
    const Levels beyond = Render({8, 0, 0}, 1.0f, kLinear, 0.5f, 7.0f, 0.0f);
    const Levels near = Render({2, 0, 0}, 1.0f, kLog, 1.0f, 500.0f, 0.0f);
    const Levels far = Render({4, 0, 0}, 1.0f, kLog, 1.0f, 500.0f, 0.0f);

    // Blend 0 neither pans nor fades.
    EXPECT_NEAR(flat.left / flat.right, 1.0, 0.05);
    EXPECT_NEAR(flatFar.Total() / flat.Total(), 1.0, 0.05);
    // Linear 0.5-7 m at 2 m: (7 - 2) / 6.5 of its level within 0.5 m, louder right; silent beyond 7 m.
    EXPECT_NEAR(linear.Total() / close.Total(), 5.0 / 6.5, 0.05 * 5.0 / 6.5);
    EXPECT_GT(linear.right, linear.left * 10.0);
    EXPECT_LT(beyond.Total(), flat.Total() * 0.01);
    // Spread 360 surrounds the listener: as loud, no longer panned.
    EXPECT_NEAR(wide.left / wide.right, 1.0, 0.05);
    EXPECT_GT(wide.Total(), linear.Total() * 0.5);
    // Logarithmic from 1 m: half as loud at twice the distance.
    EXPECT_NEAR(far.Total() / near.Total(), 0.5, 0.025);
}

TEST(AudioLevels, TheListenersGainAndTheSourcesGroupScaleWhatIsHeard) {
    const Levels full = Render({2, 0, 0}, 0.0f, kLinear, 0.5f, 7.0f, 0.0f);
    const Levels master = Render({2, 0, 0}, 0.0f, kLinear, 0.5f, 7.0f, 0.0f, {.listener = 0.5f});
    const Levels ambience =
        Render({2, 0, 0}, 0.0f, kLinear, 0.5f, 7.0f, 0.0f, {.group = AudioGroup::Ambience, .effects = 0.0f, .ambience = 0.25f});
    const Levels muted = Render({2, 0, 0}, 0.0f, kLinear, 0.5f, 7.0f, 0.0f, {.effects = 0.0f});
    EXPECT_NEAR(master.Total() / full.Total(), 0.5, 0.025);
    EXPECT_NEAR(ambience.Total() / full.Total(), 0.25, 0.0125) << "its own group's volume, not the effects'";
    EXPECT_LT(muted.Total(), full.Total() * 0.01);
}

}  // namespace
