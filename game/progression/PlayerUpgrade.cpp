/*
 * Runs the screen where the player plans upgrade points on four rows and then commits them
 * together. A row's buttons change only its own planned count and call back into the screen, which
 * sums all the plans, shows the points left and tells every row which buttons may be used. The
 * reward of the apply button sends the totals to PlayerLeveling and folds the plans into the rows.
 * Initialize must run before any of this, as it wires the rows to the screen and supplies the
 * record.
 */
#include "game/progression/PlayerUpgrade.h"

#include <stdexcept>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/events/Callback.h"
#include "engine/services/Log.h"
#include "game/core/FormatCheck.h"
#include "game/core/GameSettingsInstaller.h"
#include "game/progression/PlayerLeveling.h"
#include "game/services/RewardButton.h"
#include "game/ui/UISelector.h"

namespace Velkor {
namespace {
const auto kSegment = Engine::RegisterType<PlayerUpgradeSegment>()
                          .Method("SubClicked", &PlayerUpgradeSegment::SubClicked)
                          .Method("AddClicked", &PlayerUpgradeSegment::AddClicked);
const auto kScreen = Engine::RegisterType<PlayerUpgrade>().Method("ApplyPoints", &PlayerUpgrade::ApplyPoints);
}  // namespace

// ---- PlayerUpgradeSegment ------------------------------------------------------------------------

void PlayerUpgradeSegment::Reflect(Engine::FieldVisitor& v) {
    v.Field("_subButton", _subButton, {.required = true});
    v.Field("_addButton", _addButton, {.required = true});
    v.Field("_pointsImagesParent", _pointsImagesParent, {.required = true});
    v.Field("_pointInstance", _pointInstance, {.required = true});
    v.Field("_noneColor", _noneColor);
    v.Field("_appliedColor", _appliedColor);
    v.Field("_applyColor", _applyColor);
}

// Can be called again: it drops the plan, the listeners and the marker copies of an earlier call
// before building new ones. `maxPoints` is both the number of markers and the cap that
// UpdatePoints enforces.
void PlayerUpgradeSegment::InitializePoints(std::int32_t maxPoints, std::int32_t appliedPoints,
                                            PlayerUpgrade& playerUpgrade) {
    _playerUpgrade = &playerUpgrade;
    _additivePoints = 0;
    _maxPoints = maxPoints;
    _appliedPoints = appliedPoints;

    // Without this, a second call would add the listeners twice and one click would count as two
    // points.
    Unhook();
    if (Engine::Button* sub = _subButton.Get())
        sub->OnClick.AddListener(Engine::Callback<void()>::Bind(this, &PlayerUpgradeSegment::SubClicked));
    if (Engine::Button* add = _addButton.Get())
        add->OnClick.AddListener(Engine::Callback<void()>::Bind(this, &PlayerUpgradeSegment::AddClicked));
    _hooked = true;

    // Copies from an earlier wiring go; marker 0 is the authored instance itself.
    for (std::size_t i = 1; i < _pointImages.size(); ++i)
        if (Engine::Image* copy = _pointImages[i].Get()) GetWorld().Destroy(&copy->GetGameObject());
    _pointImages.clear();
    Engine::Image* instance = _pointInstance.Get();
    Engine::RectTransform* parent = _pointsImagesParent.Get();
    if (!instance || !parent)
        throw Engine::InvalidOperation("PlayerUpgradeSegment on " + Engine::ObjectPath(GetGameObject()) +
                                       ": no marker (_pointInstance) or marker parent (_pointsImagesParent)");
    // With a cap of 0 the authored marker is hidden and the list stays empty, so the row shows no
    // markers.
    instance->GetGameObject().SetActive(maxPoints > 0);
    if (maxPoints > 0) {
        _pointImages.reserve(static_cast<std::size_t>(maxPoints));
        _pointImages.emplace_back(instance);
    }
    // Starts at 1 because the authored instance is marker 0. A cap of 3 with an instance named
    // "Dot" adds "Dot (1)" and "Dot (2)".
    for (std::int32_t i = 1; i < maxPoints; ++i) {
        Engine::GameObject& copy = GetWorld().Instantiate(instance->GetGameObject(), &parent->GetGameObject().GetTransform());
        copy.SetName(instance->GetGameObject().Name() + " (" + std::to_string(i) + ")");
        _pointImages.emplace_back(copy.GetComponent<Engine::Image>());
    }
    // Marker i stands for point i + 1, so with 2 points applied markers 0 and 1 take the applied
    // colour. The plan was reset above, so no marker needs the planned colour yet.
    for (std::size_t i = 0; i < _pointImages.size(); ++i)
        if (Engine::Image* marker = _pointImages[i].Get())
            marker->SetColor(static_cast<std::int32_t>(i) < _appliedPoints ? _appliedColor : _noneColor);
}

void PlayerUpgradeSegment::Unhook() {
    // Lets InitializePoints call this on a row that was never wired, and OnDestroy on one already
    // released.
    if (!_hooked) return;
    if (Engine::Button* sub = _subButton.Get())
        sub->OnClick.RemoveListener(Engine::Callback<void()>::Bind(this, &PlayerUpgradeSegment::SubClicked));
    if (Engine::Button* add = _addButton.Get())
        add->OnClick.RemoveListener(Engine::Callback<void()>::Bind(this, &PlayerUpgradeSegment::AddClicked));
    _hooked = false;
}

void PlayerUpgradeSegment::OnDestroy() { Unhook(); }

// Has no lower bound of its own: UpdatePoints keeps the button usable only while a planned point
// is left to take back.
void PlayerUpgradeSegment::SubClicked() {
    _additivePoints -= 1;
    if (PlayerUpgrade* screen = _playerUpgrade.Get()) screen->UpdatePoints();
}

// Has no upper bound of its own either; the cap and the free points are enforced by switching the
// button off in UpdatePoints.
void PlayerUpgradeSegment::AddClicked() {
    _additivePoints += 1;
    if (PlayerUpgrade* screen = _playerUpgrade.Get()) screen->UpdatePoints();
}

// Called by the screen once the record has accepted the totals. The sum stays the same, so the
// markers only change from planned to applied at the next Colour.
void PlayerUpgradeSegment::ApplyPoints() {
    _appliedPoints += _additivePoints;
    _additivePoints = 0;
}

void PlayerUpgradeSegment::UpdatePoints(bool freePoints) {
    // Planned points count towards the cap: with a cap of 5, 3 applied and 2 planned, adding is
    // off even when points are free.
    if (Engine::Button* add = _addButton.Get())
        add->SetInteractable(freePoints && _appliedPoints + _additivePoints < _maxPoints);
    // Only planned points can be taken back; applied ones stay spent.
    if (Engine::Button* sub = _subButton.Get()) sub->SetInteractable(_additivePoints > 0);
    Colour();
}

void PlayerUpgradeSegment::Colour() {
    for (std::size_t i = 0; i < _pointImages.size(); ++i) {
        Engine::Image* marker = _pointImages[i].Get();
        if (!marker) continue;
        const auto index = static_cast<std::int32_t>(i);
        // The order of the tests matters, as an applied index also passes the second one. With 2
        // applied, 1 planned and 5 markers: 0 and 1 are applied, 2 is planned, 3 and 4 are empty.
        marker->SetColor(index < _appliedPoints                     ? _appliedColor
                         : index < _appliedPoints + _additivePoints ? _applyColor
                                                                    : _noneColor);
    }
}

// ---- PlayerUpgrade -------------------------------------------------------------------------------

void PlayerUpgrade::Reflect(Engine::FieldVisitor& v) {
    v.Field("_applyButton", _applyButton, {.required = true});
    v.Field("_pointsLabel", _pointsLabel, {.required = true});
    v.Field("_pointsFormat", _pointsFormat);
    v.Field("_moveSpeed", _moveSpeed, {.required = true});
    v.Field("_jumpHeight", _jumpHeight, {.required = true});
    v.Field("_maxHealth", _maxHealth, {.required = true});
    v.Field("_resistFallDmg", _resistFallDmg, {.required = true});
}

// UpdatePoints fills the format with a single value, the points left.
void PlayerUpgrade::OnValidate() { CheckFormat("_pointsFormat", _pointsFormat, 1); }

void PlayerUpgrade::Initialize(PlayerLeveling& playerLeveling) {
    Engine::Log::Info("PlayerUpgradeuiSelected");
    _playerLeveling = &playerLeveling;
    const Installers::PlayerLevelingSettings* settings = Installers::GameSettingsInstaller::LevelingSettings;
    if (!settings)
        throw Engine::InvalidOperation("PlayerUpgrade on " + Engine::ObjectPath(GetGameObject()) +
                                       ": no leveling settings (the settings installer runs first)");
    const std::int32_t cap = settings->MaxPoints;
    const struct {
        PlayerUpgradeSegment* row;
        std::int32_t applied;
    } rows[] = {{_moveSpeed.Get(), playerLeveling.MoveSpeedPoints()},
                {_jumpHeight.Get(), playerLeveling.JumpHeightPoints()},
                {_maxHealth.Get(), playerLeveling.MAXHealthPoints()},
                {_resistFallDmg.Get(), playerLeveling.ResistFallDmgPoints()}};
    // A missing row throws here, after the rows before it have already been wired.
    for (const auto& [row, applied] : rows) {
        if (!row)
            throw Engine::InvalidOperation("PlayerUpgrade on " + Engine::ObjectPath(GetGameObject()) +
                                           ": a row is missing");
        row->InitializePoints(cap, applied, *this);
    }
    if (Ads::RewardButton* apply = _applyButton.Get()) {
        // Removed before it is added, so a repeated Initialize leaves one listener and a reward
        // applies the plan once.
        apply->OnReward.RemoveListener(Engine::Callback<void()>::Bind(this, &PlayerUpgrade::ApplyPoints));
        apply->OnReward.AddListener(Engine::Callback<void()>::Bind(this, &PlayerUpgrade::ApplyPoints));
    }
    // Needs every row initialised, since it reads their plans and sets their buttons.
    UpdatePoints();
    if (Ads::RewardButton* apply = _applyButton.Get()) apply->GetGameObject().SetActive(false);
}

void PlayerUpgrade::Start() {
    UISelector* selector = UISelector::Instance;
    if (!selector)
        throw Engine::InvalidOperation("PlayerUpgrade on " + Engine::ObjectPath(GetGameObject()) +
                                       " found no UISelector to register with (the level installer makes it)");
    selector->AddUI(GetGameObject());
}

void PlayerUpgrade::OnEnable() {
    // Before Initialize there is no record to subscribe to or to show.
    if (!_playerLeveling) return;
    // Held only while the screen is enabled, since OnDisable disconnects it. Experience gained
    // while hidden is picked up by the refresh that follows.
    _xpUpdated = _playerLeveling->XpUpdated.SubscribeScoped([this] { UpdatedXp(); });
    UpdatePoints();
}

void PlayerUpgrade::OnDisable() { _xpUpdated.Disconnect(); }

void PlayerUpgrade::UpdatedXp() { UpdatePoints(); }

void PlayerUpgrade::UpdatePoints() {
    if (!_playerLeveling) return;
    PlayerUpgradeSegment* rows[] = {_moveSpeed.Get(), _jumpHeight.Get(), _maxHealth.Get(), _resistFallDmg.Get()};
    std::int32_t planned = 0;
    for (const PlayerUpgradeSegment* row : rows)
        if (row) planned += row->AdditivePoints();
    // The record knows nothing of the plan until it is applied, so the planned points are
    // subtracted here: 5 free with 2 planned shows 3.
    const std::int32_t left = _playerLeveling->FreePoints() - planned;
    if (Engine::Text* label = _pointsLabel.Get()) {
        _text.clear();
        Engine::FormatTo(_text, _pointsFormat, left);
        label->SetText(_text);
    }
    // The same flag goes to every row, because the free points are one pool shared by all four.
    for (PlayerUpgradeSegment* row : rows)
        if (row) row->UpdatePoints(left > 0);
    // Offered only while there is something to apply; with no plan the button is hidden.
    if (Ads::RewardButton* apply = _applyButton.Get()) apply->GetGameObject().SetActive(planned != 0);
}

void PlayerUpgrade::ApplyPoints() {
    if (!_playerLeveling) return;
    // The order must match the parameters of SetPoints: move speed, jump height, maximum health,
    // fall damage resistance.
    PlayerUpgradeSegment* rows[] = {_moveSpeed.Get(), _jumpHeight.Get(), _maxHealth.Get(), _resistFallDmg.Get()};
    // SetPoints takes whole totals, so 2 applied and 1 planned are sent as 3. An absent row counts
    // as 0.
    auto total = [](const PlayerUpgradeSegment* row) { return row ? row->AppliedPoints() + row->AdditivePoints() : 0; };
    // The record refuses a total above the earned points; the rows take the plan only once it
    // has accepted, so that they never show points the record does not hold.
    _playerLeveling->SetPoints(total(rows[0]), total(rows[1]), total(rows[2]), total(rows[3]));
    for (PlayerUpgradeSegment* row : rows)
        if (row) row->ApplyPoints();
    // Still needed after the refresh that XpUpdated can trigger inside SetPoints, because at that
    // moment the rows still hold their plans. With 5 free and 2 planned, that refresh works out 3
    // - 2 = 1 left; this one, with the plans cleared, gives 3 and hides the apply button.
    UpdatePoints();
}

}  // namespace Velkor
