#pragma once
/// The in-game HUD: the player's health bar and label, the hints for what is in view, and the
/// pieces other systems drive (the touch controls, the quest banners, the timer bar).
///
/// When created it follows the player's health, maximum health and revive for good (a hidden HUD
/// still refreshes); it refreshes the bar when enabled and on its first frame, where it also
/// registers its object with `UISelector::Instance` as the default panel.

#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/movement/TouchControls.h"
#include "game/quests/QuestContext.h"

namespace Velkor {
class Interactable;
namespace EntitySystem {
class Player;
}
}  // namespace Velkor

namespace Velkor::UI {

class GameUI final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v);

    void Construct(EntitySystem::Player& player);
    static const Engine::DI::Injectable<GameUI> Injection;

    /// The touch controls (their object is authored inactive; the mobile controller shows it).
    UI::FPSController* FPSController() const { return _fpsController.Get(); }
    void SetFPSController(UI::FPSController* controls) { _fpsController = controls; }
    UI::QuestContext* BigQuestContext() const { return _bigQuestContext.Get(); }
    void SetBigQuestContext(UI::QuestContext* banner) { _bigQuestContext = banner; }
    UI::QuestContext* QuestContext() const { return _questContext.Get(); }
    void SetQuestContext(UI::QuestContext* banner) { _questContext = banner; }
    Engine::Slider* PlayerHealthBar() const { return _playerHealthBar.Get(); }
    void SetPlayerHealthBar(Engine::Slider* bar) { _playerHealthBar = bar; }
    Engine::Text* PlayerHealthLabel() const { return _playerHealthLabel.Get(); }
    void SetPlayerHealthLabel(Engine::Text* label) { _playerHealthLabel = label; }
    Engine::Slider* TimerProgressBar() const { return _timerProgressBar.Get(); }
    void SetTimerProgressBar(Engine::Slider* bar) { _timerProgressBar = bar; }
    Engine::GameObject* PickableVisual() const { return _pickableVisual.Get(); }
    void SetPickableVisual(Engine::GameObject* hint) { _pickableVisual = hint; }
    Engine::GameObject* UsableVisual() const { return _usableVisual.Get(); }
    void SetUsableVisual(Engine::GameObject* hint) { _usableVisual = hint; }

    /// Shows the hint for `interactable`'s kind and hides the other (both for `None`); a hint
    /// already in its state is left alone. A kind outside None, Usable and Pickable hides both
    /// and is std::out_of_range.
    void ViewInteractable(const Interactable& interactable);
    /// Hides both hints.
    void HideInteractable();
    /// Bar maximum = the health's maximum, value = the health, label = the health truncated to a
    /// whole number.
    void InitializeHealthBar();
    /// The same refresh (the value is not used).
    void OnHealthChanged(float value);

    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void Refresh();

    Engine::Ref<UI::FPSController> _fpsController;
    Engine::Ref<UI::QuestContext> _bigQuestContext;
    Engine::Ref<UI::QuestContext> _questContext;
    Engine::Ref<Engine::Slider> _playerHealthBar;
    Engine::Ref<Engine::Text> _playerHealthLabel;
    Engine::Ref<Engine::Slider> _timerProgressBar;
    Engine::Ref<Engine::GameObject> _pickableVisual;
    Engine::Ref<Engine::GameObject> _usableVisual;

    Engine::Ref<EntitySystem::Player> _player;
    Engine::ScopedConnection _valueChanged;
    Engine::ScopedConnection _maxValueChanged;
    Engine::ScopedConnection _revived;
};

}  // namespace Velkor::UI
