#pragma once
/// The world's sound: `world.Module<Audio>()`. Sources' clocks advance at the audio slot
/// (FrameSlot::Audio, after the late ticks) whether or not a device is open; with one, every
/// OpenAL call of the frame is made there, between alDeferUpdatesSOFT and alProcessUpdatesSOFT.
///
/// With a device, `kVoices` OpenAL sources (made when it opens) serve the playing sounds nearest
/// the listener relative to their `MaxDistance` (flat sounds first). Loudness and panning are
/// OpenAL Soft's: gain `Volume`; pitch `Pitch` × time scale (paused at 0); per-source distance
/// model (linear or inverse, clamped) with reference distance `MinDistance`, max distance
/// `MaxDistance` and roll-off factor `SpatialBlend`; spatialisation off at blend 0; `Spread` as a
/// source radius. The listener is the main camera (none: the origin facing +Z). OpenAL's axes are
/// right-handed: positions go with z negated.

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/VisitList.h"
#include "engine/core/World.h"

namespace Engine {

class AudioSource;

class Audio final : public WorldModule, public FrameHook {
public:
    static constexpr int kVoices = 128;

    explicit Audio(World& world);
    ~Audio() override;

    /// Opens the default device (OpenAL Soft honours ALSOFT_DRIVERS, "null" being a silent one).
    /// A device that cannot open or lacks an extension logs "audio: no device (REASON); sounds
    /// keep their timing silently" once and returns false; sounds then keep their clocks only.
    bool Open();
    void Close();
    bool HasDevice() const;
    /// Sounds playing now, and how many of them have a voice.
    int PlayingCount() const { return static_cast<int>(m_playing.Count()); }
    int VoicedCount() const;

    /// [0, 1]: the listener's gain, over every sound (the master volume).
    float ListenerGain() const { return m_listenerGain; }
    void SetListenerGain(float gain);
    /// [0, 1]: a factor on the volume of every sound of the group.
    float GroupVolume(AudioGroup group) const { return m_groupVolume[static_cast<int>(group)]; }
    void SetGroupVolume(AudioGroup group, float volume);

    void RunFrameSlot(FrameSlot slot) override;

    // For AudioSource.
    void Started(AudioSource& source);
    void Stopped(AudioSource& source);

private:
    struct Device;

    World& m_world;
    VisitList<AudioSource> m_playing;
    std::unique_ptr<Device> m_device;
    bool m_warned = false;
    float m_listenerGain = 1.0f;
    float m_groupVolume[static_cast<int>(AudioGroup::Count)] = {1.0f, 1.0f};
};

}  // namespace Engine
