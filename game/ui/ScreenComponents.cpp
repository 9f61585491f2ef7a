/*
 * Registers the small screen components and gives the panel-opening button its behaviour.
 * OnValidate finds the Button, OnEnable and OnDisable add and remove the click listener on it, and
 * a click hands the panel to UISelector.
 */
#include "game/ui/ScreenComponents.h"

#include <stdexcept>

#include "engine/events/Callback.h"
#include "engine/ui/Controls.h"
#include "game/ui/UISelector.h"

namespace Velkor {
namespace {
const auto kUIEnableButton = Engine::RegisterType<UIEnableButton>();
const auto kUIElement = Engine::RegisterType<UIManager::UIElement>();
const auto kUIManager = Engine::RegisterType<UIManager>();
const auto kTextWithAutoSize = Engine::RegisterType<UI::TextWithAutoSize>();
}  // namespace

void UIEnableButton::OnValidate() {
    _button = GetGameObject().GetComponent<Engine::Button>();
    if (!_button) throw std::invalid_argument("UIEnableButton needs a Button on its object");
}

void UIEnableButton::OnClick() {
    if (!_uiSelector) return;
    // The panel is held as a handle, so a click after its destruction does nothing.
    if (Engine::GameObject* panel = _enablingUI.Get()) _uiSelector->EnableUI(*panel);
}

void UIEnableButton::OnEnable() {
    if (Engine::Button* button = _button.Get())
        button->OnClick.AddListener(Engine::Callback<void()>::Bind(this, &UIEnableButton::OnClick));
}

void UIEnableButton::OnDisable() {
    // Binds the same object and method as OnEnable, which is what identifies the listener to
    // remove.
    if (Engine::Button* button = _button.Get())
        button->OnClick.RemoveListener(Engine::Callback<void()>::Bind(this, &UIEnableButton::OnClick));
}

}  // namespace Velkor
