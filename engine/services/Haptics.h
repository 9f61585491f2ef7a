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

/// Rumbles every game controller that the input module has opened (SDL). Without SDL's game
/// controller subsystem, or without a controller, it does nothing.
class RumbleHaptics final : public IHaptics {
public:
    void Play(HapticImpact impact) override;
};

}  // namespace Engine
