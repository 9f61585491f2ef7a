#pragma once
/// A quest banner of the HUD: the quest's title and task texts, shown and hidden by the banner's
/// tween animation (played forwards to show, backwards to hide). The HUD holds two
/// (`GameUI::QuestContext`, `GameUI::BigQuestContext`); the quest manager drives them.
///
/// A swap (`HideAndShow`) hides the banner and shows it again with new texts; a pop-up
/// (`ShowAndHide`) shows it for a while and hides it. Either runs as a routine on the banner when
/// its object is active and enabled, and each started one runs to its end. Label texts written
/// through `SetLabelText` while one runs win over the text it was started with, so a count
/// written during the wait is not replaced by an older one.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace Engine {
class Text;
class TweenAnimation;
}  // namespace Engine

namespace Velkor::UI {

class QuestContext final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v);
    /// Negative waits are refused.
    void OnValidate() override;
    void Start() override;

    /// The quest's title (null when the banner has none).
    Engine::Text* Title() const { return _title.Get(); }
    void SetTitle(Engine::Text* title) { _title = title; }
    /// The quest's task text.
    Engine::Text* Label() const { return _label.Get(); }
    void SetLabel(Engine::Text* label) { _label = label; }
    /// Writes the task text now; a swap or pop-up under way then ends with it.
    void SetLabelText(std::string_view text);

    /// Takes the animation and deactivates the banner's object.
    void Initialize();
    /// Sets both texts and plays the animation forwards.
    void Show(std::string_view title, std::string_view label);
    /// Plays the animation backwards.
    void Hide();
    /// A swap on an active banner; otherwise `Show` at once.
    void HideAndShow(std::string title, std::string label);
    /// A pop-up on an active banner; otherwise `Hide` at once.
    void ShowAndHide(std::string title, std::string label);
    /// The banner is shown (its animation was last played forwards).
    bool IsForward() const { return _forward; }

    /// Seconds between the two halves of a swap, and that a pop-up stays up.
    float _pauseTime = 0.0f;
    /// Seconds before a swap or pop-up starts.
    float _delayTime = 0.0f;

private:
    Engine::Routine Swap(std::string title, std::string label);
    Engine::Routine PopUp(std::string title, std::string label);
    Engine::Routine WaitForAnimation();
    /// `label`, or the last text written since `writes` was read.
    std::string_view LatestLabel(const std::string& label, std::uint32_t writes) const;

    Engine::Ref<Engine::Text> _title;
    Engine::Ref<Engine::Text> _label;
    Engine::Ref<Engine::TweenAnimation> _showTween;
    bool _forward = false;
    std::uint32_t _labelWrites = 0;
};

}  // namespace Velkor::UI
