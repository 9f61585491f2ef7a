#pragma once
/// Holds a sound record and prepares it, when created, with the audio source on its own object
/// (adding one when there is none). The source's loop flag and 3D settings stay as they are.

#include "engine/content/TypeRegistry.h"
#include "game/ui/AudioData.h"

class AudioDataBehaviour : public Engine::Reflected<> {
public:
    Velkor::AudioData AudioData;

    void Reflect(Engine::FieldVisitor& v);
    void Awake() override;

protected:
    Engine::Ref<Engine::AudioSource> _audioSource;
};
