/*
 * Finds or adds an audio source on Awake and initializes the record with it; the record's Play,
 * Stop and RandomizePitch throw before that.
 */
#include "game/ui/AudioDataBehaviour.h"

#include "engine/core/GameObject.h"

namespace {
const auto kRegistered = Engine::RegisterType<AudioDataBehaviour>();
}

void AudioDataBehaviour::Reflect(Engine::FieldVisitor& v) { v.Field("AudioData", AudioData); }

void AudioDataBehaviour::Awake() {
    Engine::AudioSource* source = GetGameObject().GetComponent<Engine::AudioSource>();
    if (!source) source = &GetGameObject().AddComponent<Engine::AudioSource>();
    _audioSource = source;
    AudioData.Initialize(*source);
}
