/*
 * Keeps a sound's settings and the game-time clock that decides whether it plays. Play resets the
 * clock and enters the source in the audio module's playing list; from then on the module calls
 * Advance each frame until the sound ends or Stop takes it out. Nothing here touches OpenAL: the
 * module reads the clock, the settings and the play count. Starts, stops and natural ends are also
 * written to the trace while it records.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"

namespace Engine {
namespace {

const auto kSource = RegisterType<AudioSource>().Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop);

// std::clamp would pass NaN through, so NaN becomes the lower bound.
float Clamped(float value, float lo, float hi) { return std::isnan(value) ? lo : std::clamp(value, lo, hi); }

void Check(bool ok, const char* field, const char* range, float value) {
    if (!ok) throw std::invalid_argument(std::string("\"") + field + "\" must be " + range + ", got " + Format("{0}", value));
}

}  // namespace

void AudioSource::SetVolume(float volume) { m_volume = Clamped(volume, 0.0f, 1.0f); }
void AudioSource::SetPitch(float pitch) { m_pitch = Clamped(pitch, 0.01f, 10.0f); }
void AudioSource::SetSpatialBlend(float blend) { m_spatialBlend = Clamped(blend, 0.0f, 1.0f); }
void AudioSource::SetMinDistance(float distance) {
    m_minDistance = std::isnan(distance) || distance <= 0.0f ? 1e-4f : distance;
    // Keeps the maximum above the minimum by raising it: a minimum of 600 against a maximum of 500
    // makes the maximum about 600.06. The factor matters for large distances, where adding 1e-4
    // alone would be lost in float rounding.
    if (m_maxDistance <= m_minDistance) m_maxDistance = m_minDistance * 1.0001f + 1e-4f;
}
void AudioSource::SetMaxDistance(float distance) {
    // Here the minimum stands and the maximum gives way, so setting a pair in the order minimum,
    // maximum keeps both values.
    m_maxDistance = std::isnan(distance) || distance <= m_minDistance ? m_minDistance * 1.0001f + 1e-4f : distance;
}
void AudioSource::SetSpread(float degrees) { m_spread = Clamped(degrees, 0.0f, 360.0f); }

void AudioSource::Reflect(FieldVisitor& v) {
    v.Field("Clip", Clip);
    v.Field("Volume", m_volume);
    v.Field("Pitch", m_pitch);
    v.Field("Loop", Loop);
    v.Field("PlayOnAwake", PlayOnAwake);
    v.Field("SpatialBlend", m_spatialBlend);
    v.Field("MinDistance", m_minDistance);
    v.Field("MaxDistance", m_maxDistance);
    v.Field("RolloffMode", RolloffMode);
    v.Field("Spread", m_spread);
    v.Field("Group", Group);
}

// Reflect hands over the fields directly, past the clamping setters, so content is checked here
// and refused rather than adjusted. NaN fails these comparisons and is refused too.
void AudioSource::OnValidate() {
    Check(m_volume >= 0.0f && m_volume <= 1.0f, "Volume", "in [0, 1]", m_volume);
    Check(m_pitch >= 0.01f && m_pitch <= 10.0f, "Pitch", "in [0.01, 10]", m_pitch);
    Check(m_spatialBlend >= 0.0f && m_spatialBlend <= 1.0f, "SpatialBlend", "in [0, 1]", m_spatialBlend);
    Check(m_minDistance > 0.0f, "MinDistance", "above 0", m_minDistance);
    Check(m_maxDistance > m_minDistance, "MaxDistance", "above MinDistance", m_maxDistance);
    Check(m_spread >= 0.0f && m_spread <= 360.0f, "Spread", "in [0, 360]", m_spread);
}

void AudioSource::OnEnable() {
    if (PlayOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
    const AudioClip* clip = Clip.Get();
    if (!clip || !IsActiveAndEnabled()) {
        if (!m_warned)
            Log::Warning("audio: \"" + GetGameObject().Name() + "\" cannot play: " +
                         (clip ? "it is disabled or inactive" : "it has no clip"));
        // Never cleared, so later failures of this source are silent whatever their reason.
        m_warned = true;
        return;
    }
    m_playing = true;
    m_position = 0.0;
    // Remembered so that Advance leaves the clock at 0 during the frame of the call.
    m_playFrame = GetWorld().GetTime().FrameCount();
    // Tells the device to restart a voice that this source already holds.
    ++m_playCount;
    GetWorld().Module<Audio>().Started(*this);
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording())
        trace.Write("audio.play", {{"object", GetGameObject().Name()},
                                   {"clip", clip->Name()},
                                   {"volume", m_volume},
                                   {"pitch", m_pitch},
                                   {"loop", Loop},
                                   {"blend", m_spatialBlend},
                                   {"rolloff", EnumName(RolloffMode)},
                                   {"min", m_minDistance},
                                   {"max", m_maxDistance},
                                   {"spread", m_spread}});
}

void AudioSource::Stop() {
    // A sound that has ended or been stopped leaves no second "audio.stop" in the trace.
    if (!m_playing) return;
    // The position is left as it is, so Time() still tells where the sound stopped; a natural end
    // sets it to 0.
    m_playing = false;
    // The module is looked up and may be absent; the source then still stops.
    if (Audio* audio = GetWorld().FindModule<Audio>()) audio->Stopped(*this);
    Trace("audio.stop");
}

void AudioSource::Trace(const char* kind) {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) {
        const AudioClip* clip = Clip.Get();
        trace.Write(kind, {{"object", GetGameObject().Name()}, {"clip", clip ? clip->Name() : std::string()}});
    }
}

bool AudioSource::Advance(double deltaSeconds, std::int64_t frame) {
    if (!m_playing) return false;
    if (frame <= m_playFrame) return true;  // played this frame: it moves from the next
    const AudioClip* clip = Clip.Get();
    // Without a clip the length is 0, so a sound whose clip was taken away ends at its next
    // advance, looping or not.
    const double length = clip ? clip->Length() : 0.0;
    m_position += deltaSeconds * m_pitch;
    // Summed frame times carry rounding errors; the margin lets 60 steps of 1/60 s finish a
    // one-second clip even if they add up to slightly less than 1.
    if (m_position < length - 1e-6) return true;
    if (Loop && length > 0.0) {
        // Keeps the overshoot so that a loop holds its rhythm: in a 2 s clip, 2.3 becomes 0.3.
        // Inside the margin but still short of the length, the position is left alone and wraps on
        // a later frame.
        if (m_position >= length) m_position = std::fmod(m_position, length);
        return true;
    }
    m_playing = false;
    m_position = 0.0;
    Trace("audio.end");
    // Makes the audio module drop the source from its list; a voice it still holds is taken back
    // in the device's update.
    return false;
}

}  // namespace Engine
