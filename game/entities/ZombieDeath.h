#pragma once
/// The death effect, made where a zombie died: it takes the zombie's body, lets it fall as a
/// ragdoll, bursts dust at its chest, sinks it into the ground, hides it, and removes itself. The
/// body then goes home to its zombie if that zombie waits in its pool, else with the effect. It
/// also grants the kill's experience.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"
#include "game/ui/AudioData.h"

namespace Velkor::EntitySystem {

class Zombie;

class ZombieDeath final : public Engine::Reflected<> {
public:
    /// The death cry, played as the body falls.
    AudioData _audioDeath;
    /// Played as the dust bursts.
    AudioData _audioDissolve;
    /// Seconds of ragdoll before the dissolve starts.
    float _waitStart = 3.0f;
    /// Seconds of dissolve before the body sinks.
    float _waitMiddle = 1.5f;
    /// Seconds between hiding the body and removing the effect.
    float _waitEnd = 3.0f;
    /// How deep the body sinks, metres.
    float _height = 1.0f;
    /// Sinking speed, metres per second, > 0.
    float _speed = 0.3f;

    void Reflect(Engine::FieldVisitor& v);
    /// `_speed` must be above 0 and the waits and depth 0 or more (std::invalid_argument).
    void OnValidate() override;

    /// Right after the effect is made: starts the death (its first step at once) and grants
    /// `XpByKill` experience.
    void ApplyZombie(Zombie& zombie);

private:
    Engine::Routine Die(Engine::Ref<Zombie> zombie);
    void TraceStep(const char* step, const Engine::Ref<Zombie>& zombie) const;
};

}  // namespace Velkor::EntitySystem
