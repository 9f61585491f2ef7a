/*
 * Writes the banner's texts and plays its tween, at once through Show and Hide or after waits
 * through the Swap and PopUp routines. `_forward` holds the direction last asked for, which Swap
 * reads to decide whether there is anything to hide. `_labelWrites` counts calls of SetLabelText,
 * so a routine can compare the count from its start with the present one.
 */
#include "game/quests/QuestContext.h"

#include <stdexcept>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Graphics.h"

namespace Velkor::UI {
namespace {
const auto kRegistered = Engine::RegisterType<QuestContext>();
}

void QuestContext::Reflect(Engine::FieldVisitor& v) {
    v.Field("Title", _title);
    v.Field("Label", _label);
    v.Field("_pauseTime", _pauseTime);
    v.Field("_delayTime", _delayTime);
}

void QuestContext::OnValidate() {
    // Written as a negated comparison so that NaN is refused too: a comparison with NaN is false.
    if (!(_pauseTime >= 0.0f)) throw std::invalid_argument("_pauseTime must be 0 or more seconds");
    if (!(_delayTime >= 0.0f)) throw std::invalid_argument("_delayTime must be 0 or more seconds");
}

void QuestContext::Start() { _showTween = GetGameObject().GetComponent<Engine::TweenAnimation>(); }

void QuestContext::Initialize() {
    _showTween = GetGameObject().GetComponent<Engine::TweenAnimation>();
    GetGameObject().SetActive(false);
}

void QuestContext::SetLabelText(std::string_view text) {
    ++_labelWrites;
    if (Engine::Text* label = _label.Get()) label->SetText(text);
}

void QuestContext::Show(std::string_view title, std::string_view label) {
    if (Engine::Text* text = _title.Get()) text->SetText(title);
    // Does not count as a label write, so a text shown by one routine is not taken for a newer one
    // by another.
    if (Engine::Text* text = _label.Get()) text->SetText(label);
    if (Engine::TweenAnimation* tween = _showTween.Get()) tween->PlayForward();
    _forward = true;
}

void QuestContext::Hide() {
    if (Engine::TweenAnimation* tween = _showTween.Get()) tween->PlayBackwards();
    _forward = false;
}

void QuestContext::HideAndShow(std::string title, std::string label) {
    if (IsActiveAndEnabled())
        Engine::StartRoutine(*this, Swap(std::move(title), std::move(label)));
    else
        Show(title, label);
}

void QuestContext::ShowAndHide(std::string title, std::string label) {
    if (IsActiveAndEnabled())
        Engine::StartRoutine(*this, PopUp(std::move(title), std::move(label)));
    else
        Hide();
}

std::string_view QuestContext::LatestLabel(const std::string& label, std::uint32_t writes) const {
    const Engine::Text* text = _label.Get();
    // A routine that started at count 4 and now finds 5 takes the label's present text. Without a
    // label component it falls back to its own.
    return writes != _labelWrites && text ? std::string_view(text->GetText()) : std::string_view(label);
}

Engine::Routine QuestContext::WaitForAnimation() {
    auto playing = [this] {
        const Engine::TweenAnimation* tween = _showTween.Get();
        return tween && tween->IsPlaying();
    };
    // A banner without a tween, or with one at rest, goes on without waiting.
    if (playing()) co_await Engine::WaitWhile{playing};
}

// Texts are taken by value because the routine's frame must own them across the waits, after the
// caller's strings are gone.
Engine::Routine QuestContext::Swap(std::string title, std::string label) {
    const std::uint32_t writes = _labelWrites;
    co_await Engine::WaitSeconds{_delayTime};
    if (_forward) Hide();
    co_await WaitForAnimation();
    co_await Engine::WaitSeconds{_pauseTime};
    Show(title, LatestLabel(label, writes));
}

Engine::Routine QuestContext::PopUp(std::string title, std::string label) {
    const std::uint32_t writes = _labelWrites;
    co_await Engine::WaitSeconds{_delayTime};
    Show(title, LatestLabel(label, writes));
    co_await WaitForAnimation();
    co_await Engine::WaitSeconds{_pauseTime};
    Hide();
}

}  // namespace Velkor::UI
