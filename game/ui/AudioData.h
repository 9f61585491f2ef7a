#pragma once
/// The sound record: a clip with its volume, pitch range and loop flag, bound to the audio source
/// that plays it. Every play draws a new pitch from the world's seeded random numbers.
///
/// Play, Stop and RandomizePitch before Initialize are an invalid operation naming the clip; once
/// the source is destroyed they do nothing and IsPLaying is false.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace Engine {
class FieldVisitor;
class GameObject;
}  // namespace Engine

namespace Velkor {

class AudioData {
public:
    /// A wait for routines: goes on while its source plays; no wait if it is not playing or gone.
    class WaitAudio {
    public:
        explicit WaitAudio(Engine::Ref<Engine::AudioSource> source) : m_source(source) {}
        bool IsWaiting() const;

        struct Playing {
            Engine::Ref<Engine::AudioSource> source;
            bool operator()() const;
        };
        struct Awaiter : Engine::WaitWhile<Playing> {
            bool await_ready() const { return !predicate(); }
        };
        Awaiter operator co_await() const { return Awaiter{{Playing{m_source}}}; }

    private:
        Engine::Ref<Engine::AudioSource> m_source;
    };

    const Engine::Ref<Engine::AudioClip>& Clip() const { return m_clip; }
    void SetClip(Engine::Ref<Engine::AudioClip> clip) { m_clip = clip; }
    float Volume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    float MinPitch() const { return m_minPitch; }
    void SetMinPitch(float pitch) { m_minPitch = pitch; }
    float MaxPitch() const { return m_maxPitch; }
    void SetMaxPitch(float pitch) { m_maxPitch = pitch; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool IsPLaying() const;

    /// Uses `source`: its clip and volume become this record's, then a random pitch.
    void Initialize(Engine::AudioSource& source);
    /// Adds a new source to `object`, set up as a 3D sound (linear fall-off from 0.5 to 7 m, spread
    /// 360°, looping as `Loop` says), then a random pitch.
    void Initialize(Engine::GameObject& object);
    /// The source's pitch becomes a uniform random number in [MinPitch, MaxPitch].
    void RandomizePitch();
    /// Stops the source, draws a new pitch and plays from the start.
    WaitAudio Play();
    void Stop();

    void Reflect(Engine::FieldVisitor& v);

private:
    /// The source, or null when it is gone; throws before Initialize.
    Engine::AudioSource* Source(const char* operation) const;

    Engine::Ref<Engine::AudioClip> m_clip;
    float m_volume = 1.0f;
    float m_minPitch = 1.0f;
    float m_maxPitch = 1.0f;
    bool m_loop = false;
    Engine::Ref<Engine::AudioSource> _audioSource;  // set by Initialize, not stored
};

}  // namespace Velkor
