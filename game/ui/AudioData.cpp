/*
 * Binds a sound record to an audio source and plays it with a varied pitch. One of the two
 * Initialize overloads must run first, since Play, Stop and RandomizePitch fetch the source
 * through Source, which throws while none was bound. Play returns a WaitAudio that polls the same
 * source.
 */
#include "game/ui/AudioData.h"

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<AudioData>();
}

bool AudioData::WaitAudio::Playing::operator()() const {
    const Engine::AudioSource* s = source.Get();
    return s && s->IsPlaying();
}

bool AudioData::WaitAudio::IsWaiting() const { return Playing{m_source}(); }

void AudioData::Reflect(Engine::FieldVisitor& v) {
    v.Field("Clip", m_clip);
    v.Field("Volume", m_volume);
    v.Field("MinPitch", m_minPitch);
    v.Field("MaxPitch", m_maxPitch);
    v.Field("Loop", m_loop);
}

// Reads the reference directly instead of through Source, so asking before Initialize gives false
// and no exception.
bool AudioData::IsPLaying() const {
    const Engine::AudioSource* s = _audioSource.Get();
    return s && s->IsPlaying();
}

Engine::AudioSource* AudioData::Source(const char* operation) const {
    // An empty reference means never bound and throws; a bound source that was destroyed gives
    // null instead, which callers must test.
    if (_audioSource.IsEmpty()) {
        const Engine::AudioClip* clip = m_clip.Get();
        throw Engine::InvalidOperation(std::string("AudioData.") + operation + " of \"" +
                                       (clip ? clip->Name() : std::string("no clip")) +
                                       "\" before Initialize: it has no audio source");
    }
    return _audioSource.Get();
}

void AudioData::Initialize(Engine::AudioSource& source) {
    // Bound before RandomizePitch, which would throw otherwise. The record's loop flag is not
    // applied in this overload.
    _audioSource = &source;
    source.Clip = m_clip;
    source.SetVolume(m_volume);
    RandomizePitch();
}

void AudioData::Initialize(Engine::GameObject& object) {
    auto& source = object.AddComponent<Engine::AudioSource>();
    source.PlayOnAwake = false;
    source.Clip = m_clip;
    source.SetVolume(m_volume);
    source.Loop = m_loop;
    source.SetSpatialBlend(1.0f);
    // Reverb zone mix 0: this engine has no reverb zones, so there is nothing to set.
    source.SetSpread(360.0f);
    source.RolloffMode = Engine::AudioRolloffMode::Linear;
    source.SetMinDistance(0.5f);
    source.SetMaxDistance(7.0f);
    _audioSource = &source;
    RandomizePitch();
}

void AudioData::RandomizePitch() {
    if (Engine::AudioSource* source = Source("RandomizePitch"))
        source->SetPitch(source->GetWorld().GetRandom().Range(m_minPitch, m_maxPitch));
}

AudioData::WaitAudio AudioData::Play() {
    Engine::AudioSource* source = Source("Play");
    if (source) {
        source->Stop();
        RandomizePitch();
        source->Play();
    }
    // The wait follows the source, not this one play: a later Play on it prolongs the wait, and a
    // destroyed source ends it.
    return WaitAudio(_audioSource);
}

void AudioData::Stop() {
    if (Engine::AudioSource* source = Source("Stop")) source->Stop();
}

}  // namespace Velkor
