/*
 * Steps a world and checks that sounds start, end and share voices by the world's clock, whether
 * or not an audio device is open. Each AudioTest runs twice, with OpenAL Soft's null driver and
 * with no device, and expects the same playing times from both; only the number of voices in use
 * differs. The last part builds WAV bytes in memory and checks how they decode, directly and
 * through the content library.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"

using namespace Engine;

namespace {

// OpenAL Soft reads its drivers once per process: every device here is the silent one.
const bool kNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

// Sixty frames a second, so the half-second clip lasts 30 frames at normal speed.
constexpr float kDt = 1.0f / 60.0f;

// 22050 mono samples at 44100 a second.
AudioClip HalfSecond() { return AudioClip("tone", std::vector<std::int16_t>(22050, 1000), 1, 44100); }

struct AudioTest : ::testing::TestWithParam<bool> {  // with a (null) device or none
    // Declared before the world, so it outlives the sources that point to it.
    AudioClip clip = HalfSecond();
    World world;
    Audio& audio = world.Module<Audio>();

    AudioTest() {
        if (GetParam()) {
            // Using kNullDriver here also fails the test if the environment variable could not be
            // set, instead of opening a real device.
            EXPECT_TRUE(kNullDriver && audio.Open());
        }
    }
    // All sources point at the fixture's one clip, so a test that assigns a new sound to it
    // changes what each of them plays.
    AudioSource& Source(const char* name = "s") {
        auto& s = world.CreateObject(name).AddComponent<AudioSource>();
        s.Clip = &clip;
        return s;
    }
    // Frames stepped until the source stops (at most `limit`).
    int FramesPlaying(const AudioSource& s, int limit = 200) {
        int n = 0;
        while (s.IsPlaying() && n < limit) {
            world.Step(kDt);
            ++n;
        }
        return n;
    }
};

// Expected frames are 30 / (pitch x time scale): pitch 2 gives 15, time scale 0.5 gives 60. A
// stopped clock and a loop have no end, so they run into the limit of 200.
TEST_P(AudioTest, TheClockAloneDecidesHowLongASoundPlays) {
    const struct {
        const char* what;
        float pitch, timeScale;
        bool loop;
        int frames;
    } cases[] = {
        {"pitch 1", 1.0f, 1.0f, false, 30},   {"pitch 2", 2.0f, 1.0f, false, 15},
        {"pitch 0.5", 0.5f, 1.0f, false, 60}, {"time scale 0.5", 1.0f, 0.5f, false, 60},
        {"time scale 0", 1.0f, 0.0f, false, 200}, {"a loop wraps", 1.0f, 1.0f, true, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.GetTime().SetTimeScale(c.timeScale);
        AudioSource& s = Source();
        s.SetPitch(c.pitch);
        s.Loop = c.loop;
        s.Play();
        EXPECT_EQ(FramesPlaying(s), c.frames);
        // The sources of earlier cases stay in the world, so the endless ones must be silenced
        // before the next case.
        s.Stop();
    }
}

TEST_P(AudioTest, PlayingAgainRestartsAndDisablingOrDestroyingStops) {
    AudioSource& s = Source();
    s.Play();
    for (int i = 0; i < 20; ++i) world.Step(kDt);
    s.Play();
    EXPECT_EQ(s.Time(), 0.0);
    // A full 30 frames, not the 10 that were left: the second Play started from the beginning.
    EXPECT_EQ(FramesPlaying(s), 30);

    s.Play();
    world.Step(kDt);
    s.SetEnabled(false);
    EXPECT_FALSE(s.IsPlaying());
    s.SetEnabled(true);
    s.Play();
    world.Destroy(&s.GetGameObject());
    // The count is read only after a further frame, which gives the destruction time to take
    // effect.
    world.Step(kDt);
    EXPECT_EQ(audio.PlayingCount(), 0);
}

// Play is called twice on the source without a clip, yet two lines are expected in total: one for
// each source.
TEST_P(AudioTest, PlayWithoutAClipOrWhileDisabledWarnsOncePerSource) {
    LogCapture log;
    AudioSource& s = Source();
    s.Clip = nullptr;
    s.Play();
    s.Play();
    AudioSource& off = Source("off");
    off.SetEnabled(false);
    off.Play();
    EXPECT_FALSE(s.IsPlaying() || off.IsPlaying());
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "audio: \"s\" cannot play: it has no clip"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "audio: \"off\" cannot play: it is disabled or inactive"));
}

TEST_P(AudioTest, TheNearestSoundsGetTheVoicesAndTheRestPlaySilentlyUntilOneFrees) {
    // Four seconds long, so no sound ends by itself during the few frames stepped and frees a
    // voice.
    clip = AudioClip("tone", std::vector<std::int16_t>(44100 * 4, 1000), 1, 44100);
    std::vector<AudioSource*> sources;
    // One more source than there are voices, each a unit further along z, so exactly one has to go
    // without.
    for (int i = 0; i < Audio::kVoices + 1; ++i) {
        AudioSource& s = Source();
        s.SetSpatialBlend(1.0f);
        s.GetTransform().SetPosition({0.0f, 0.0f, 1.0f + static_cast<float>(i)});
        s.Play();
        sources.push_back(&s);
    }
    world.Step(kDt);
    world.Step(kDt);
    // Playing and being heard are counted apart: a source without a voice still plays, and without
    // a device all of them do so.
    EXPECT_EQ(audio.PlayingCount(), Audio::kVoices + 1);
    EXPECT_EQ(audio.VoicedCount(), GetParam() ? Audio::kVoices : 0);
    sources.front()->Stop();
    world.Step(kDt);
    // The voice given up goes to the source that was waiting, so the number in use stays at the
    // maximum.
    EXPECT_EQ(audio.VoicedCount(), GetParam() ? Audio::kVoices : 0);
    EXPECT_TRUE(sources.back()->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(DeviceOrNone, AudioTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "NullDevice" : "NoDevice"; });

// ---- WAV files ------------------------------------------------------------------------------------

std::string Wav(int channels, int bits, int frames) {
    // WAV numbers are little-endian; writing them byte by byte makes the result independent of the
    // machine.
    auto u32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
    };
    auto u16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames * channels * bits / 8);
    std::string s = "RIFF";
    u32(s, 36 + data);
    s += "WAVEfmt ";
    u32(s, 16);
    u16(s, 1);
    u16(s, static_cast<std::uint16_t>(channels));
    u32(s, 22050);
    u32(s, static_cast<std::uint32_t>(22050 * channels * bits / 8));
    u16(s, static_cast<std::uint16_t>(channels * bits / 8));
    u16(s, static_cast<std::uint16_t>(bits));
    s += "data";
    u32(s, data);
    s += std::string(data, '\x40');
    return s;
}

TEST(AudioClip, WavFilesBecome16BitClipsAndBadOnesAreErrorsNamingTheFile) {
    std::string error;
    const auto eight = AudioClip::FromWav(Wav(2, 8, 2205), error);
    ASSERT_TRUE(eight) << error;
    EXPECT_EQ(eight->Channels(), 2);
    EXPECT_EQ(eight->Frames(), 2205u);
    // 2205 frames at 22050 a second are 0.1 s. Both channels share a frame, so stereo does not
    // double the length.
    EXPECT_DOUBLE_EQ(eight->Length(), 0.1);

    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / ("velkor_wav_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "sounds");
    const struct {
        const char* file;
        std::string bytes, error;
    } cases[] = {
        {"sounds/good.wav", Wav(1, 16, 100), ""},
        {"sounds/text.wav", "not a sound", "not a WAV sound: it does not begin with a RIFF WAVE header"},
        {"sounds/cut.wav", Wav(1, 16, 100).substr(0, 60), "not a WAV sound: the chunk \"data\" claims 200 bytes"},
        {"sounds/surround.wav", Wav(6, 16, 100), "expected a mono or stereo sound, got 6 channels"},
    };
    World world;
    auto& library = world.Module<ContentLibrary>();
    library.SetRoot(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Binary mode keeps the bytes unchanged, and the temporary stream is closed before the
        // library opens the file.
        std::ofstream(root / c.file, std::ios::binary) << c.bytes;
        LoadStatus status;
        AudioClip* clip = library.LoadAsset<AudioClip>(c.file, &status);
        if (c.error.empty()) {
            ASSERT_TRUE(clip) << status.Message();
            EXPECT_EQ(clip->Name(), "good");
        } else {
            EXPECT_FALSE(clip);
            EXPECT_NE(status.Message().find(std::string(c.file) + ": " + c.error), std::string::npos) << status.Message();
        }
    }
    std::filesystem::remove_all(root);
}

}  // namespace
