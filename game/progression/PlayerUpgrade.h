#pragma once
/// The upgrade screen: a row per stat (movement speed, jump height, maximum health, fall-damage
/// resistance) with minus and plus buttons and a strip of markers up to the per-stat cap. The
/// player plans free points, then applies them with a reward button; applying writes the new
/// totals into the leveling record, which turns them into stat bonuses.
///
/// Planned points live only in the rows and go with the scene; applied points live in the record.
/// The buttons keep the plan within the free points and the cap.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"

namespace Velkor {
namespace Ads {
class RewardButton;
}

class PlayerLeveling;
class PlayerUpgrade;

/// One row of the screen.
class PlayerUpgradeSegment final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Button> _subButton;
    Engine::Ref<Engine::Button> _addButton;
    /// Parent of the markers (a HorizontalLayoutGroup lines them up).
    Engine::Ref<Engine::RectTransform> _pointsImagesParent;
    /// Marker 0, and the original of the others.
    Engine::Ref<Engine::Image> _pointInstance;
    Engine::Color _noneColor{0.25f, 0.25f, 0.28f, 1.0f};
    Engine::Color _appliedColor{0.3f, 0.8f, 0.35f, 1.0f};
    Engine::Color _applyColor{0.95f, 0.75f, 0.2f, 1.0f};

    void Reflect(Engine::FieldVisitor& v);

    std::int32_t AppliedPoints() const { return _appliedPoints; }
    void SetAppliedPoints(std::int32_t points) { _appliedPoints = points; }
    std::int32_t AdditivePoints() const { return _additivePoints; }
    void SetAdditivePoints(std::int32_t points) { _additivePoints = points; }

    /// Keeps the screen, resets the plan, hooks the buttons and makes `maxPoints` markers (none,
    /// and marker 0 hidden, for a cap of 0).
    void InitializePoints(std::int32_t maxPoints, std::int32_t appliedPoints, PlayerUpgrade& playerUpgrade);
    /// `freePoints`: there are points left to plan.
    void UpdatePoints(bool freePoints);
    void SubClicked();
    void AddClicked();
    void ApplyPoints();

    std::int32_t MaxPoints() const { return _maxPoints; }
    /// The markers, in order (marker 0 is `_pointInstance`).
    const std::vector<Engine::Ref<Engine::Image>>& PointImages() const { return _pointImages; }

    void OnDestroy() override;

private:
    void Colour();
    void Unhook();

    std::int32_t _appliedPoints = 0;
    std::int32_t _additivePoints = 0;
    std::int32_t _maxPoints = 0;
    std::vector<Engine::Ref<Engine::Image>> _pointImages;
    Engine::Ref<PlayerUpgrade> _playerUpgrade;
    bool _hooked = false;
};

/// The screen.
class PlayerUpgrade final : public Engine::Reflected<> {
public:
    Engine::Ref<Ads::RewardButton> _applyButton;
    Engine::Ref<Engine::Text> _pointsLabel;
    /// {0}: the free points less the planned ones.
    std::string _pointsFormat = "points: {0}";
    Engine::Ref<PlayerUpgradeSegment> _moveSpeed;
    Engine::Ref<PlayerUpgradeSegment> _jumpHeight;
    Engine::Ref<PlayerUpgradeSegment> _maxHealth;
    Engine::Ref<PlayerUpgradeSegment> _resistFallDmg;

    void Reflect(Engine::FieldVisitor& v);
    /// A bad format is a content error naming `_pointsFormat`.
    void OnValidate() override;

    void Initialize(PlayerLeveling& playerLeveling);
    static inline const Engine::DI::Injectable<PlayerUpgrade> Injection{&PlayerUpgrade::Initialize};

    /// Label, rows and apply button from the record's free points and the plan.
    void UpdatePoints();
    /// Adds the plan to the applied points and hands the four totals to the record.
    void ApplyPoints();
    void UpdatedXp();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    PlayerLeveling* _playerLeveling = nullptr;
    Engine::ScopedConnection _xpUpdated;
    std::string _text;  // formatting buffer: a refresh allocates nothing
};

}  // namespace Velkor
