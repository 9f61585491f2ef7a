/*
 * Emits, ages, moves and retires the particles of an effect. Playing and stopping switch its
 * state, for one system or for those below it too; `Simulate` then does the work, first updating
 * the live particles and then running the emission clock, which calls `Emit` for bursts and for
 * the steady rate. Unless stopped, a one-shot effect ceases emitting when its cycle ends but
 * counts as playing until its last particle has died.
 */
#include "engine/visual/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/Visuals.h"

namespace Engine {
namespace {
constexpr float kGravity = 9.81f;

// The systems reach `call` as non-const even from the const `IsAlive`, so a callback used there
// must only read.
template <class F>
void ForEachSystem(const ParticleSystem& root, bool withChildren, F&& call) {
    if (!withChildren) {
        call(const_cast<ParticleSystem&>(root));
        return;
    }
    root.GetGameObject().VisitHierarchy(false, [&call](const GameObject& go) {
        for (const auto& c : go.Components())
            if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) call(*ps);
        return true;
    });
}
}  // namespace

void ParticleSystem::Awake() {
    m_random.Seed(GetWorld().GetRandom().NextUInt());
    m_particles.reserve(static_cast<std::size_t>(std::max(Settings.maxParticles, 0)));
}

void ParticleSystem::OnEnable() {
    GetWorld().Module<Visuals>().Add(*this);
    if (Settings.playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
    StopSelf(StopBehavior::StopEmittingAndClear);
    if (Visuals* visuals = GetWorld().FindModule<Visuals>()) visuals->Remove(*this);
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(*this, withChildren, [](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
    ForEachSystem(*this, withChildren, [behavior](ParticleSystem& ps) { ps.StopSelf(behavior); });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(*this, withChildren, [](ParticleSystem& ps) { ps.m_particles.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    bool alive = false;
    ForEachSystem(*this, withChildren,
                  [&alive](ParticleSystem& ps) { alive = alive || ps.m_emitting || !ps.m_particles.empty(); });
    return alive;
}

void ParticleSystem::PlaySelf() {
    // A one-shot that is only waiting for its last particles has `m_emitting` false, so it passes
    // this check and begins a new cycle with those particles kept.
    if (m_playing && m_emitting) return;  // playing again does not restart the cycle
    m_playing = true;
    m_emitting = true;
    m_time = 0.0f;
    m_emitCarry = 0.0f;
    m_delayLeft = std::max(Settings.startDelay, 0.0f);
    m_burstDue = true;
}

void ParticleSystem::StopSelf(StopBehavior behavior) {
    m_emitting = false;
    m_playing = false;
    if (behavior == StopBehavior::StopEmittingAndClear) m_particles.clear();
}

void ParticleSystem::Emit(int count) {
    const ParticleSettings& s = Settings;
    const glm::mat4 toWorld = GetTransform().LocalToWorld();
    const Quaternion rotation = GetTransform().Rotation();
    // The cap is tested before each particle: with 995 alive and a cap of 1000, a burst of 20 adds
    // 5 and the other 15 are lost, not postponed.
    for (int i = 0; i < count && static_cast<int>(m_particles.size()) < s.maxParticles; ++i) {
        // A point on the cone's base disc and a direction inside the cone, around local +Z.
        const float spin = m_random.Range(0.0f, 2.0f * Math::kPi);
        // The square root spreads the points evenly over the disc's area: a draw of 0.25 gives
        // half the radius, and the circle inside that holds a quarter of the area.
        const float radius = s.coneRadius * std::sqrt(m_random.Value());
        const float tilt = m_random.Range(0.0f, s.coneAngle) * Math::kDeg2Rad;
        Vector3 position(std::cos(spin) * radius, std::sin(spin) * radius, 0.0f);
        Vector3 direction(std::cos(spin) * std::sin(tilt), std::sin(spin) * std::sin(tilt), std::cos(tilt));
        Particle p;
        p.lifetime = std::max(m_random.Range(s.startLifetime.min, s.startLifetime.max), 1e-4f);
        p.size = m_random.Range(s.startSize.min, s.startSize.max);
        p.velocity = direction * m_random.Range(s.startSpeed.min, s.startSpeed.max);
        p.color = s.startColor;
        if (s.worldSpace) {
            position = Vector3(toWorld * glm::vec4(position, 1.0f));
            p.velocity = rotation * p.velocity;
        }
        p.position = position;
        m_particles.push_back(p);
    }
}

// Emission follows the ageing pass, so a new particle is first aged and moved on the next call. In
// local space gravity is turned by the inverse rotation, so that it still pulls down in the world
// when the effect is tilted.
void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0.0f)) return;
    const ParticleSettings& s = Settings;

    // Age and move what is there, dropping the dead in place (order kept for stable drawing).
    const Vector3 gravity =
        s.worldSpace ? Vector3(0.0f, -kGravity * s.gravityModifier, 0.0f)
                     : glm::inverse(GetTransform().Rotation()) * Vector3(0.0f, -kGravity * s.gravityModifier, 0.0f);
    // `out` never passes `i`, so survivors slide down without overwriting unread ones.
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        Particle p = m_particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        if (s.fadeOut) p.color.a = s.startColor.a * (1.0f - p.age / p.lifetime);
        m_particles[out++] = p;
    }
    m_particles.resize(out);

    if (m_emitting) {
        float left = dt;
        if (m_delayLeft > 0.0f) {
            const float wait = std::min(m_delayLeft, left);
            m_delayLeft -= wait;
            left -= wait;
        }
        const float duration = std::max(s.duration, 1e-3f);
        // A step may cross the end of a cycle: with a duration of 1, `m_time` at 0.9 and 0.3 left,
        // it emits for 0.1, wraps, fires the next burst and emits for 0.2.
        while (left > 0.0f && m_emitting) {
            if (m_burstDue) {
                Emit(s.burstCount);
                m_burstDue = false;
            }
            const float step = std::min(left, duration - m_time);
            // The fraction is carried over, or low rates would never emit: 10 per second at 0.016
            // s adds 0.16 a frame, so the seventh reaches 1.12, emits one and keeps 0.12.
            m_emitCarry += std::max(s.rateOverTime, 0.0f) * step;
            const int count = static_cast<int>(m_emitCarry);
            m_emitCarry -= static_cast<float>(count);
            Emit(count);
            m_time += step;
            left -= step;
            if (m_time >= duration) {
                if (s.looping) {
                    m_time = 0.0f;
                    m_burstDue = true;
                } else {
                    m_emitting = false;
                }
            }
        }
    }
    if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
}

}  // namespace Engine
