#pragma once
/// The buff roulette: a wheel screen whose arrow, once the roll button's reward is earned, spins
/// for a drawn time over a drawn number of turns and stops in one of the wheel's sectors, whose
/// buff is then applied. One spin per scene: the roll button stays hidden afterwards.
///
/// Sector i spans clockwise from i × s to (i + 1) × s degrees from straight up (s = 360 / n); the
/// arrow turns clockwise (a negative Z angle) and is never snapped to the drawn angle, so its last
/// pose is the curve's value at the last frame that did not pass the spin's end.
///
/// A spin cut short by the screen closing still earns its buff: when the roulette leaves the active
/// hierarchy mid-spin while its scene stays, the drawn buff is applied then. Going with its scene,
/// or being destroyed, applies nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/content/CurveField.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/routines/Routine.h"
#include "engine/ui/RectTransform.h"
#include "game/progression/RouletteSpin.h"
#include "game/progression/StatsBuff.h"

namespace Velkor {
namespace Ads {
class RewardButton;
}

class UISelector;

class BuffRoulette final : public Engine::Reflected<> {
public:
    /// Degrees clockwise from straight up where the sectors' drawing starts; read and kept only.
    float _startAngle = 0.0f;
    /// Seconds of scaled time, both above 0.
    float _minTime = 2.0f;
    float _maxTime = 3.0f;
    /// Whole turns, [_minCircle, _maxCircle) (_minCircle when that is empty).
    std::int32_t _minCircle = 2;
    std::int32_t _maxCircle = 4;
    /// Spin progress (0 to 1) over normalised time (0 to 1).
    Engine::AnimationCurve _curveSpeed;
    /// The sectors, in order; at least one.
    std::vector<std::shared_ptr<StatsBuff>> _buffs;
    /// The wheel; read and kept only (its drawing is content).
    Engine::Ref<Engine::RectTransform> _roulette;
    Engine::Ref<Engine::RectTransform> _arrow;
    Engine::Ref<Ads::RewardButton> _rollButton;

    void Reflect(Engine::FieldVisitor& v);
    /// No buffs, an empty buff, or a time not above 0 are content errors.
    void OnValidate() override;

    /// Registers the roulette with the screen switcher and makes it the default screen.
    void Initialize(UISelector& uiSelector);
    static inline const Engine::DI::Injectable<BuffRoulette> Injection{&BuffRoulette::Initialize};

    /// Hides the roll button for the rest of the scene and starts the spin.
    void Roll();

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool Spinning() const { return _spin.has_value(); }

private:
    Engine::Routine RollRoutine();
    void Finish();

    UISelector* _uiSelector = nullptr;
    /// The spin under way, drawn and not yet paid out.
    std::optional<RouletteSpin> _spin;
    bool _listening = false;
};

}  // namespace Velkor
