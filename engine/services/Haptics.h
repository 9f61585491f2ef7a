#pragma once
/// Haptic impact pulses. Where a device cannot pulse, playing one does nothing.

#include <vector>

namespace Engine {

enum class HapticImpact { Light, Medium, Heavy };

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Play(HapticImpact impact) = 0;
};

/// Keeps every pulse asked for, in order.
class RecordingHaptics final : public IHaptics {
public:
    void Play(HapticImpact impact) override { m_played.push_back(impact); }
    const std::vector<HapticImpact>& Played() const { return m_played; }
    void Clear() { m_played.clear(); }

private:
    std::vector<HapticImpact> m_played;
};

/// Passes pulses on to another implementation while enabled; the player's "no haptics" choice.
class SwitchedHaptics final : public IHaptics {
public:
    explicit SwitchedHaptics(IHaptics& inner) : m_inner(inner) {}
    void Play(HapticImpact impact) override {
        if (m_enabled) m_inner.Play(impact);
    }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    IHaptics& m_inner;
    bool m_enabled = true;
};

/// Rumbles every game controller that the input module has opened (SDL). Without SDL's game
/// controller subsystem, or without a controller, it does nothing.
class RumbleHaptics final : public IHaptics {
public:
    void Play(HapticImpact impact) override;
};

}  // namespace Engine
