/*
 * Uses a timeline as a countdown for staying in the zone. An entry by the player starts the
 * timeline, the HUD bar and the Progress routine, which copies the time to the bar each frame and
 * completes the quest when playback ends. Leaving, or the end of the quest, stops that routine
 * first. `_routine` tells whether a count is running, and `_pointWasShown` whether the quest point
 * has to come back after it.
 */
#include "game/quests/QuestFinding.h"

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Canvas.h"  // complete for the quest point's accessors
#include "engine/ui/RectTransform.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"
#include "game/quests/QuestGoals.h"
#include "game/signals/Interaction.h"
#include "game/ui/GameUI.h"

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered = Engine::RegisterType<QuestFinding>().Base<QuestBase>();
}

void QuestFinding::Reflect(Engine::FieldVisitor& v) {
    QuestBase::Reflect(v);
    v.Field("_playableDirector", _playableDirector, {.required = true});
}

void QuestFinding::OnValidate() {
    RequireCollider(*this, false);
    RequireQuestPoint(*this);
}

void QuestFinding::Awake() {
    _questPoint = GetGameObject().GetComponent<OldQuestSystem::Visuals::QuestPoint>();
    std::vector<Engine::Collider*> colliders;
    GetGameObject().GetComponents(colliders);
    for (Engine::Collider* collider : colliders) {
        collider->SetEnabled(false);
        collider->SetIsTrigger(true);
    }
}

void QuestFinding::SwitchColliders(bool on) {
    std::vector<Engine::Collider*> colliders;
    GetGameObject().GetComponents(colliders);
    for (Engine::Collider* collider : colliders) collider->SetEnabled(on);
}

void QuestFinding::Dispose() {
    SwitchColliders(false);
    // A count that reached its end has already cleared `_routine` and closed the bar, so there is
    // nothing left to undo.
    if (!_routine.IsRunning()) return;
    _routine.Stop();
    if (Engine::Slider* bar = _ui->TimerProgressBar()) bar->GetGameObject().SetActive(false);
    _pointWasShown = false;  // hidden with the quest
}

void QuestFinding::Show() {
    if (_questPoint) _questPoint->Show();
}

void QuestFinding::Hide() {
    if (_questPoint) _questPoint->Hide();
}

void QuestFinding::OnTriggerEnter(Engine::Collider& other) {
    if (!IsActive() || !IsPlayer(other)) return;
    Engine::TimelinePlayer* director = _playableDirector.Get();
    if (!director) return;
    // A second collider entered without a leave: the running count starts over, and the point
    // keeps the state it had when the player first came in.
    if (_routine.IsRunning()) {
        _routine.Stop();
    } else {
        _pointWasShown = _questPoint && _questPoint->IsShow();
        if (_pointWasShown) _questPoint->Hide();
    }
    director->SetTime(0.0f);
    // Playback has to be under way before Progress starts, because its loop takes an idle timeline
    // for a finished count.
    director->Play();
    if (Engine::Slider* bar = _ui->TimerProgressBar()) bar->GetGameObject().SetActive(true);
    _routine = Engine::StartRoutine(*this, Progress());
}

Engine::Routine QuestFinding::Progress() {
    const Engine::Ref<Engine::TimelinePlayer> director = _playableDirector;
    const float duration = director ? director->Duration() : 0.0f;
    const Engine::Ref<Engine::Slider> bar = _ui->TimerProgressBar();
    // The bar works in seconds: for a timeline of 5 seconds the maximum is 5, and a time of 2 is
    // written as 2.
    if (bar) bar->SetMaxValue(duration);
    while (director && director->IsPlaying()) {
        if (bar) bar->SetValue(director->Time());
        co_await Engine::NextFrame{};
    }
    // The last time copied in the loop can fall short of the end, so the full value is written
    // here.
    if (bar) bar->SetValue(duration);
    // Cleared first: closing the bar stops a running routine, and this one has yet to finish.
    _routine = {};
    CloseBar();
    Done();
}

void QuestFinding::OnTriggerExit(Engine::Collider& other) {
    if (!IsActive() || !IsPlayer(other)) return;
    // Stopping the routine keeps a departure from completing the quest, since Progress would read
    // the stopped timeline below as a finished count.
    CloseBar();
    if (Engine::TimelinePlayer* director = _playableDirector.Get()) {
        director->SetTime(0.0f);
        director->Evaluate();
        director->Stop();
    }
}

void QuestFinding::CloseBar() {
    _routine.Stop();
    if (Engine::Slider* bar = _ui->TimerProgressBar()) bar->GetGameObject().SetActive(false);
    if (_pointWasShown && _questPoint) _questPoint->Show();
    // Cleared so that a second call, such as the exit of another player collider, does not show
    // the point again.
    _pointWasShown = false;
}

}  // namespace Velkor::QuestSystem
