#pragma once
/// A sound in the world. Whether it plays is decided by a clock of game time alone, device or not,
/// so that waits on sounds are the same in every run:
/// - played in frame N, it first advances at frame N+1's audio slot, by scaled time × `Pitch`;
/// - a one-shot stops at the first audio slot where it reaches its clip's length; a loop wraps;
/// - `Stop`, disabling it, or deactivating or destroying its object stop it.
/// What is heard is OpenAL Soft's (see Audio.h): the nearest sounds get a voice, the rest play
/// silently and are voiced from their clock's position when a voice frees.

#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/content/NamedEnumField.h"
#include "engine/content/TypeRegistry.h"

namespace Engine {

enum class AudioRolloffMode : int { Logarithmic = 0, Linear = 1 };

template <>
struct FieldTypeFor<AudioRolloffMode> {
    static const FieldType& Get() {
        static const NamedEnumField<AudioRolloffMode> type({"Logarithmic", "Linear"});
        return type;
    }
};

/// Which of the player's volume settings a sound follows (Audio::SetGroupVolume).
enum class AudioGroup : int { Effects = 0, Ambience = 1, Count };

template <>
struct FieldTypeFor<AudioGroup> {
    static const FieldType& Get() {
        static const NamedEnumField<AudioGroup> type({"Effects", "Ambience"});
        return type;
    }
};

class AudioSource final : public Reflected<> {
public:
    Ref<AudioClip> Clip;
    /// Effects unless content says the sound belongs to the surroundings.
    AudioGroup Group = AudioGroup::Effects;
    bool Loop = false;
    /// Plays each time it is enabled.
    bool PlayOnAwake = false;
    AudioRolloffMode RolloffMode = AudioRolloffMode::Logarithmic;

    /// [0, 1]
    float Volume() const { return m_volume; }
    void SetVolume(float volume);
    /// [0.01, 10]: speed and frequency of playback.
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch);
    /// [0, 1]: 0 is a flat sound (no panning, no fall-off), 1 fully positional.
    float SpatialBlend() const { return m_spatialBlend; }
    void SetSpatialBlend(float blend);
    /// Metres, > 0: full loudness within it.
    float MinDistance() const { return m_minDistance; }
    void SetMinDistance(float distance);
    /// Metres, > MinDistance: where the fall-off ends.
    float MaxDistance() const { return m_maxDistance; }
    void SetMaxDistance(float distance);
    /// Degrees, [0, 360]: how wide the sound is at the listener (360: all around, unpanned).
    float Spread() const { return m_spread; }
    void SetSpread(float degrees);

    /// From the start (again, if it plays). Without a clip, disabled or inactive: nothing, with
    /// one warning per source.
    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }
    /// Seconds into the clip by the clock.
    double Time() const { return m_position; }

    void Reflect(FieldVisitor& v);
    /// Content out of range is an error naming the field.
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- For the audio module ------------------------------------------------------------------
    /// Moves the clock; false when a one-shot reached its end (it stopped).
    bool Advance(double deltaSeconds, std::int64_t frame);
    /// Bumped by every Play, so that a voice restarts.
    std::uint32_t PlayCount() const { return m_playCount; }

private:
    friend class Audio;
    void Trace(const char* kind);

    int m_voice = -1;  // the OpenAL voice it has, -1: none
    std::uint32_t m_voiceStamp = 0;

    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    float m_spatialBlend = 0.0f;
    float m_minDistance = 1.0f;
    float m_maxDistance = 500.0f;
    float m_spread = 0.0f;
    bool m_playing = false;
    bool m_warned = false;
    double m_position = 0.0;
    std::int64_t m_playFrame = -1;
    std::uint32_t m_playCount = 0;
};

}  // namespace Engine
