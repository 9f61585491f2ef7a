#pragma once
/// A particle effect. It simulates in the frame (after the routines, with the animators) in scaled
/// game time, the same with or without a window, so how long it lives does not depend on drawing.
/// Its random numbers come from a generator seeded from the world's `Random` when it wakes.
///
/// Sub-effects are the particle systems on the objects below it: `Play`, `Stop` and `IsAlive` take
/// them along unless told otherwise.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/visual/Geometry.h"

namespace Engine {

/// A value picked uniformly in [min, max] for each particle.
class FieldVisitor;

struct FloatRange {
    float min = 0.0f, max = 0.0f;
    void Reflect(FieldVisitor& v);
};

/// How an effect emits and moves its particles (authored data).
struct ParticleSettings {
    float duration = 5.0f;                 ///< seconds of one emission cycle, > 0
    bool looping = true;                   ///< start a new cycle at the end of each
    bool playOnAwake = true;               ///< play when enabled
    float startDelay = 0.0f;               ///< seconds before the first cycle
    FloatRange startLifetime{5.0f, 5.0f};  ///< seconds a particle lives
    FloatRange startSpeed{5.0f, 5.0f};     ///< units per second along the emission direction
    FloatRange startSize{1.0f, 1.0f};      ///< units across
    Color startColor = Color::White();
    bool fadeOut = true;           ///< alpha falls linearly to 0 over a particle's life
    float gravityModifier = 0.0f;  ///< times 9.81 units per second squared, downwards
    float rateOverTime = 10.0f;    ///< particles per second while emitting
    int burstCount = 0;            ///< particles at the start of every cycle
    int maxParticles = 1000;       ///< alive at once; emission beyond it is dropped
    float coneAngle = 25.0f;       ///< degrees between +Z and the edge of the emission cone
    float coneRadius = 1.0f;       ///< units: particles start on a disc of this radius
    bool worldSpace = false;       ///< particles stay where they were emitted, else move with the effect

    void Reflect(FieldVisitor& v);
};

struct Particle {
    Vector3 position{0.0f};  ///< in the effect's space (see `ParticleSettings::worldSpace`)
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    Color color;
};

class ParticleSystem final : public Cloneable<ParticleSystem> {
public:
    enum class StopBehavior { StopEmitting, StopEmittingAndClear };

    std::string TypeName() const override { return "ParticleSystem"; }

    ParticleSettings Settings;
    /// Its authored fields (content): the settings.
    void Reflect(FieldVisitor& v);

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    /// Removes every live particle (emission goes on if it was playing).
    void Clear(bool withChildren = true);

    /// Played and not stopped; a finished one-shot cycle stops it once its last particle is gone.
    bool IsPlaying() const { return m_playing; }
    /// Played, not stopped, and its emission has not run out.
    bool IsEmitting() const { return m_emitting; }
    /// Emitting or showing particles, it or (with children) any sub-effect.
    bool IsAlive(bool withChildren = true) const;

    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    std::span<const Particle> Particles() const { return m_particles; }
    /// Seconds into the current cycle (after the start delay).
    float Time() const { return m_time; }

    /// Advances by `deltaSeconds` of scaled time. The world does this every frame.
    void Simulate(float deltaSeconds);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void PlaySelf();
    void StopSelf(StopBehavior behavior);
    void Emit(int count);

    std::vector<Particle> m_particles;
    Random m_random;
    float m_time = 0.0f;
    float m_delayLeft = 0.0f;
    float m_emitCarry = 0.0f;
    bool m_playing = false;
    bool m_emitting = false;
    bool m_burstDue = false;
};

}  // namespace Engine
