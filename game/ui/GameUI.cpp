#include "game/ui/GameUI.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/entities/Player.h"
#include "game/movement/TouchControls.h"
#include "game/quests/QuestContext.h"
#include "game/signals/Interaction.h"
#include "game/ui/UISelector.h"

namespace Velkor::UI {
namespace {
const auto kRegistered = Engine::RegisterType<GameUI>();
}

const Engine::DI::Injectable<GameUI> GameUI::Injection{&GameUI::Construct};

void GameUI::Reflect(Engine::FieldVisitor& v) {
    v.Field("FPSController", _fpsController);
    v.Field("BigQuestContext", _bigQuestContext);
    v.Field("QuestContext", _questContext);
    v.Field("PlayerHealthBar", _playerHealthBar, {.required = true});
    v.Field("PlayerHealthLabel", _playerHealthLabel, {.required = true});
    v.Field("TimerProgressBar", _timerProgressBar);
    v.Field("PickableVisual", _pickableVisual, {.required = true});
    v.Field("UsableVisual", _usableVisual, {.required = true});
}

void GameUI::Construct(EntitySystem::Player& player) { _player = &player; }

void GameUI::Awake() {
    EntitySystem::Player* player = _player.Get();
    if (!player)
        throw Engine::InvalidOperation("GameUI on " + Engine::ObjectPath(GetGameObject()) +
                                       " was not given the player (is it in a scene with a LevelInstaller?)");
    VitalSystem::Health& health = player->Health();
    _valueChanged = health.OnValueChanged.SubscribeScoped([this](float value) { OnHealthChanged(value); });
    _maxValueChanged = health.OnMaxValueChanged.SubscribeScoped([this](float) { InitializeHealthBar(); });
    _revived = player->OnRevive.SubscribeScoped([this] { InitializeHealthBar(); });
}

void GameUI::OnEnable() { Refresh(); }

void GameUI::Start() {
    UISelector* selector = UISelector::Instance;
    if (!selector)
        throw Engine::InvalidOperation("GameUI on " + Engine::ObjectPath(GetGameObject()) +
                                       " found no UISelector to register with (the level installer makes it)");
    selector->AddUI(GetGameObject());
    selector->SetDefaultUI(GetGameObject());
    Refresh();
}

void GameUI::InitializeHealthBar() { Refresh(); }

void GameUI::OnHealthChanged(float) { Refresh(); }

void GameUI::Refresh() {
    EntitySystem::Player* player = _player.Get();
    if (!player) return;
    const VitalSystem::Health& health = player->Health();
    const float value = health.Value();
    if (Engine::Slider* bar = _playerHealthBar.Get()) {
        bar->SetMaxValue(health.MaxValue());
        bar->SetValue(value);
    }
    if (Engine::Text* label = _playerHealthLabel.Get()) label->SetText(Engine::Format("{0:f0}", std::trunc(value)));
}

void GameUI::ViewInteractable(const Interactable& interactable) {
    switch (interactable.Type) {
        case Interactable::InteractableType::None:
        case Interactable::InteractableType::Usable:
        case Interactable::InteractableType::Pickable:
            break;
        default:
            HideInteractable();
            throw std::out_of_range("Interactable.Type is " +
                                    std::to_string(static_cast<std::int32_t>(interactable.Type)) +
                                    ", not None (0), Usable (1) or Pickable (2)");
    }
    // Each hint straight to its end state: the ray calls this every frame, and hiding a hint only
    // to show it again would wake its components every frame.
    if (Engine::GameObject* hint = _usableVisual.Get())
        hint->SetActive(interactable.Type == Interactable::InteractableType::Usable);
    if (Engine::GameObject* hint = _pickableVisual.Get())
        hint->SetActive(interactable.Type == Interactable::InteractableType::Pickable);
}

void GameUI::HideInteractable() {
    if (Engine::GameObject* hint = _usableVisual.Get()) hint->SetActive(false);
    if (Engine::GameObject* hint = _pickableVisual.Get()) hint->SetActive(false);
}

}  // namespace Velkor::UI
