#pragma once
/// Frame time of one world. All values are seconds.

#include <cstdint>

namespace Engine {

class Time {
public:
    /// Seconds of scaled time since the last frame; the fixed step while fixed steps run.
    float DeltaTime() const { return m_inFixedStep ? m_fixedDeltaTime : m_deltaTime; }
    /// Seconds since the last frame, not scaled (never the wall clock: the frame time given to Step).
    float UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    /// Scaled seconds since the world started, as of this frame's start (or this fixed step's).
    double TimeSinceStart() const { return m_inFixedStep ? m_fixedTime : m_time; }
    double UnscaledTime() const { return m_unscaledTime; }
    double FixedTime() const { return m_fixedTime; }

    /// [0, ∞): negative or NaN scales are taken as 0.
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale > 0.0f ? scale : 0.0f; }

    /// Seconds of scaled time per fixed step, 0.02 by default; must be positive.
    float FixedDeltaTime() const { return m_fixedDeltaTime; }
    void SetFixedDeltaTime(float step);

    /// The number of the frame being run, from 1 (0 before the first frame).
    std::int64_t FrameCount() const { return m_frameCount; }
    bool InFixedStep() const { return m_inFixedStep; }

private:
    friend class World;

    float m_deltaTime = 0.0f;
    float m_unscaledDeltaTime = 0.0f;
    float m_timeScale = 1.0f;
    float m_fixedDeltaTime = 0.02f;
    double m_time = 0.0;
    double m_unscaledTime = 0.0;
    double m_fixedTime = 0.0;
    double m_fixedAccumulator = 0.0;
    std::int64_t m_frameCount = 0;
    bool m_inFixedStep = false;
};

}  // namespace Engine
