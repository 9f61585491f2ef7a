#pragma once
/// A living zombie's groans: after a random silence, the audio source on the same object plays
/// at a random pitch; again and again while this component is active and enabled.

#include "engine/audio/AudioSource.h"
#include "engine/content/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace Velkor::EntitySystem {

class ZombieAudio final : public Engine::Reflected<> {
public:
    float _minPitch = 0.75f;
    float _maxPitch = 1.0f;
    /// Seconds of silence before each groan.
    float _minDuration = 0.5f;
    float _maxDuration = 2.0f;

    void Reflect(Engine::FieldVisitor& v);
    /// Each range must be ordered, the pitches above 0 and the silences 0 or more.
    void OnValidate() override;

    float RandomPitch();
    float RandomDuration();

    void OnEnable() override;

private:
    Engine::Routine Groan();

    Engine::Ref<Engine::AudioSource> _audioSource;
};

}  // namespace Velkor::EntitySystem
