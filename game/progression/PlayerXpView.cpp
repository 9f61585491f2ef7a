/*
 * Copies the leveling record into the level label, the bar and the optional text, then decides on
 * the pop-up and the sound. Initialize must come before OnEnable, which subscribes UpdatedXp and
 * asks the record for an update; UpdatedXp ends in Show, which may start ShowAndHideRoutine. Two
 * baselines drive the decisions: _redoLevel moves on with each refresh, while _redoXp, once
 * initialized, moves only when a pop-up runs to its end.
 */
#include "game/progression/PlayerXpView.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "game/core/FormatCheck.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/progression/PlayerLeveling.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<PlayerXpView>();
}  // namespace

void PlayerXpView::Reflect(Engine::FieldVisitor& v) {
    v.Field("_slider", _slider, {.required = true});
    v.Field("_levelLabel", _levelLabel, {.required = true});
    v.Field("_levelFormat", _levelFormat);
    v.Field("_optionsXpLabel", _optionsXpLabel);
    v.Field("_xpFormat", _xpFormat);
    v.Field("_additiveAnim", _additiveAnim, {.required = true});
    v.Field("_additiveLabel", _additiveLabel, {.required = true});
    v.Field("_additiveFormat", _additiveFormat);
    v.Field("_levelUpSound", _levelUpSound, {.required = true});
}

// The trailing arguments are sample values, as many as the refresh passes: two for _xpFormat, one
// for the others.
void PlayerXpView::OnValidate() {
    CheckFormat("_levelFormat", _levelFormat, 1);
    CheckFormat("_xpFormat", _xpFormat, 1, 1);
    CheckFormat("_additiveFormat", _additiveFormat, 1);
}

Engine::GameObject* PlayerXpView::Popup() const {
    Engine::TweenAnimation* anim = _additiveAnim.Get();
    return anim ? &anim->GetGameObject() : nullptr;
}

void PlayerXpView::Initialize(PlayerLeveling& playerLeveling) {
    _playerLeveling = &playerLeveling;
    // Experience the record already holds at injection is the baseline, so it does not pop up as a
    // gain.
    _redoXp = playerLeveling.AllLevelsXp();
    _redoLevel = playerLeveling.Level();
    if (Engine::GameObject* popup = Popup()) popup->SetActive(false);
}

void PlayerXpView::OnEnable() {
    if (!_playerLeveling)
        throw Engine::InvalidOperation("PlayerXpView on " + Engine::ObjectPath(GetGameObject()) +
                                       " was not given the leveling record");
    // Taken before the update below, so that Show finds no level difference and levels gained
    // while disabled stay silent. _redoXp is left alone, so their experience still pops up.
    _redoLevel = _playerLeveling->Level();
    _xpUpdated = _playerLeveling->XpUpdated.SubscribeScoped([this] { UpdatedXp(); });
    _playerLeveling->UpdateXp();
}

void PlayerXpView::OnDisable() { _xpUpdated.Disconnect(); }

void PlayerXpView::OnDestroy() {
    Engine::Log::Info("gg");
    _xpUpdated.Disconnect();
}

void PlayerXpView::UpdatedXp() {
    const PlayerLeveling& leveling = *_playerLeveling;
    if (Engine::Text* label = _levelLabel.Get()) {
        _text.clear();
        Engine::FormatTo(_text, _levelFormat, leveling.Level());
        label->SetText(_text);
    }
    if (Engine::Slider* slider = _slider.Get()) {
        // The maximum goes in first, so that the value is set against the range of the current
        // level.
        slider->SetMaxValue(static_cast<float>(leveling.XpToLeveling()));
        slider->SetValue(static_cast<float>(leveling.CurrentLevelXp()));
    }
    if (Engine::Text* label = _optionsXpLabel.Get()) {
        _text.clear();
        Engine::FormatTo(_text, _xpFormat, leveling.CurrentLevelXp(), leveling.XpToLeveling());
        label->SetText(_text);
    }
    Show();
}

void PlayerXpView::Show() {
    const PlayerLeveling& leveling = *_playerLeveling;
    // A stopped routine never reaches its last line, so _redoXp keeps its old value and the gains
    // add up. With a baseline of 100, a total of 110 shows 10; if it reaches 115 before the pop-up
    // ends, the new one shows 15.
    if (_popup.IsRunning()) _popup.Stop();
    const std::int32_t gained = leveling.AllLevelsXp() - _redoXp;
    if (Engine::Text* label = _additiveLabel.Get()) {
        _text.clear();
        Engine::FormatTo(_text, _additiveFormat, gained);
        label->SetText(_text);
    }
    const bool shown = gained != 0 && GetGameObject().ActiveInHierarchy();
    if (shown) _popup = Engine::StartRoutine(*this, ShowAndHideRoutine());
    Engine::Log::Info(std::to_string(_redoLevel));
    // A _redoLevel of 0 means there is no earlier level to compare with, so the first one shown
    // makes no sound. Going from 3 to 4 plays it once, because _redoLevel becomes 4 below.
    const bool sound = _redoLevel != 0 && _redoLevel != leveling.Level();
    if (sound)
        if (Engine::AudioSource* source = _levelUpSound.Get()) source->Play();
    _redoLevel = leveling.Level();

    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    const Engine::Text* level = _levelLabel.Get();
    const Engine::Text* xp = _optionsXpLabel.Get();
    const Engine::Text* popup = _additiveLabel.Get();
    trace.Write("xpview", {{"level", level ? nlohmann::json(level->GetText()) : nlohmann::json()},
                           {"xp", xp ? nlohmann::json(xp->GetText()) : nlohmann::json()},
                           {"popup", popup ? nlohmann::json(popup->GetText()) : nlohmann::json()},
                           {"shown", shown},
                           {"sound", sound}});
}

Engine::Routine PlayerXpView::ShowAndHideRoutine() {
    // The tween can be destroyed while the routine is suspended, so the reference is tested again
    // after each wait, and the wait conditions end when it is gone.
    Engine::Ref<Engine::TweenAnimation> anim = _additiveAnim;
    if (Engine::GameObject* popup = Popup()) popup->SetActive(true);
    co_await Engine::NextFrame{};
    if (anim) {
        anim->PlayForward();
        co_await Engine::WaitWhile{[anim] { return anim && anim->IsPlaying(); }};
    }
    if (anim) {
        anim->PlayBackwards();
        co_await Engine::WaitWhile{[anim] { return anim && anim->IsPlaying(); }};
    }
    if (Engine::GameObject* popup = Popup()) popup->SetActive(false);
    _redoXp = _playerLeveling->AllLevelsXp();
}

}  // namespace Velkor
