// 64 moving 3D sounds on OpenAL Soft's silent device, beside a bare loop of the same OpenAL calls,
// and the cost of the clocks alone when there is no device.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace {

// Times one frame of looping sounds that circle the origin, in three set-ups. Run serves two of
// them, stepping the engine's world with or without an opened device and counting heap allocations
// after a warm-up. The third opens its own OpenAL context and sends each voice its settings
// directly, with the same orbit and the same distance values. Tone and Orbit are shared by all
// three, so the sound and the movement match.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSources = 64;
// Runs before main, and so before a device is opened, because OpenAL Soft reads the variable when
// it starts up. If setenv fails this is false, and the device benchmarks report an error instead
// of playing through real hardware.
const bool kNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

Engine::AudioClip Tone() { return Engine::AudioClip("tone", std::vector<std::int16_t>(44100, 1000), 1, 44100); }

// Radii run from 2 to 9 at height 1. Radius 7 is sqrt(50), about 7.07, from the origin, so the 24
// sounds with i % 8 of 5 or more stay beyond the maximum distance of 7.
Engine::Vector3 Orbit(int i, int frame) {
    const float a = 0.01f * static_cast<float>(frame) + static_cast<float>(i);
    return {std::cos(a) * (2.0f + static_cast<float>(i % 8)), 1.0f, std::sin(a) * (2.0f + static_cast<float>(i % 8))};
}

void Run(benchmark::State& state, bool device) {
    // Declared before the world so that it outlives the sources that point at it.
    Engine::AudioClip clip = Tone();
    Engine::World world;
    Engine::Audio& audio = world.Module<Engine::Audio>();
    if (device && !(kNullDriver && audio.Open())) {
        state.SkipWithError("no OpenAL device");
        return;
    }
    std::vector<Engine::AudioSource*> sources;
    for (int i = 0; i < kSources; ++i) {
        auto& s = world.CreateObject("s").AddComponent<Engine::AudioSource>();
        s.Clip = &clip;
        s.Loop = true;
        s.SetSpatialBlend(1.0f);
        s.RolloffMode = Engine::AudioRolloffMode::Linear;
        s.SetMinDistance(0.5f);
        s.SetMaxDistance(7.0f);
        s.SetSpread(90.0f);
        s.Play();
        sources.push_back(&s);
    }
    int frame = 0;
    // Captures frame by reference, so the orbit continues from the warm-up into the measured loop.
    auto step = [&] {
        for (int i = 0; i < kSources; ++i) sources[i]->GetTransform().SetPosition(Orbit(i, frame));
        world.Step(kFrame);
        ++frame;
    };
    // Two seconds of frames, enough for the one-second tone to loop, keep first-time work out of
    // the figures.
    for (int i = 0; i < 120; ++i) step();
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames);
}

void BM_64MovingSoundsOnTheNullDevice(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_64MovingSoundsOnTheNullDevice)->Unit(benchmark::kMicrosecond);

void BM_64MovingSoundsWithoutADevice(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_64MovingSoundsWithoutADevice)->Unit(benchmark::kMicrosecond);

// The OpenAL calls the audio slot makes for 64 voiced sounds, made directly (plus moving the
// same transforms), with nothing chosen, clocked or looked up.
void BM_64MovingSoundsBareOpenAl(benchmark::State& state) {
    // Each step yields null when the one before it failed, so the single check below covers them
    // all.
    ALCdevice* device = kNullDriver ? alcOpenDevice(nullptr) : nullptr;
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        state.SkipWithError("no OpenAL device");
        return;
    }
    auto defer = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    auto process = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    // Without this OpenAL ignores the distance model set on each source and uses the context's
    // one.
    alEnable(AL_SOURCE_DISTANCE_MODEL);
    Engine::AudioClip clip = Tone();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, clip.Samples().data(), static_cast<ALsizei>(clip.Samples().size() * 2), 44100);
    std::vector<ALuint> voices(kSources);
    alGenSources(kSources, voices.data());
    Engine::World world;
    std::vector<Engine::Transform*> transforms;
    for (int i = 0; i < kSources; ++i) {
        transforms.push_back(&world.CreateObject("s").GetTransform());
        alSourcei(voices[i], AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(voices[i], AL_LOOPING, AL_TRUE);
        alSourcePlay(voices[i]);
    }
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSources; ++i) transforms[i]->SetPosition(Orbit(i, frame));
        ++frame;
        // Holds back the changes that follow until process(), so they take effect together.
        defer();
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, orientation);
        for (int i = 0; i < kSources; ++i) {
            const ALuint src = voices[i];
            const Engine::Vector3 p = transforms[i]->Position();
            alSourcef(src, AL_GAIN, 1.0f);
            alSourcei(src, AL_LOOPING, AL_TRUE);
            // The listener looks along -z, so z is negated: a sound at engine (0, 1, 5) goes to
            // (0, 1, -5), in front of it.
            alSource3f(src, AL_POSITION, p.x, p.y, -p.z);
            alSourcei(src, AL_DISTANCE_MODEL, AL_LINEAR_DISTANCE_CLAMPED);
            alSourcef(src, AL_REFERENCE_DISTANCE, 0.5f);
            alSourcef(src, AL_MAX_DISTANCE, 7.0f);
            alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
            alSourcei(src, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
            // The radius that gives the 90 degree spread used in Run: distance times the sine of
            // half the angle. At a distance of 7.07 that is about 5.
            alSourcef(src, AL_SOURCE_RADIUS, glm::length(p) * std::sin(0.25f * 3.14159265f));
            alSourcef(src, AL_PITCH, 1.0f);
        }
        process();
    }
    // Sources go first, as a buffer still attached to one cannot be deleted. Likewise the context
    // is released before it is destroyed, and destroyed before its device closes.
    alDeleteSources(kSources, voices.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_64MovingSoundsBareOpenAl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
