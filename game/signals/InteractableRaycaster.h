#pragma once
/// The player's look-at ray: every tick it finds the nearest collider within `RayLength` along
/// the head's forward (triggers included, so a trigger volume in front hides what is behind it),
/// shows the HUD's hint for an interactable found there and the interact buttons, or hides them;
/// a press interacts with what the last tick found, without casting again.

#include <vector>

#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/events/Event.h"
#include "game/core/Settings.h"
#include "game/signals/Interaction.h"

namespace Engine {
class Physics;
class Trace;
class Transform;
}  // namespace Engine

namespace Velkor::UI {
class CustomButton;
class GameUI;
}  // namespace Velkor::UI

namespace Velkor {

class InteractableRaycaster final : public Engine::DI::IInitializable, public Engine::DI::ITickable {
public:
    /// `gameUI` is the level's HUD; a level without one shows no hints and has no interact
    /// buttons (the interact key still works).
    void Construct(const Installers::PlayerInteractableSettings& settings, Engine::Transform& head,
                   UI::GameUI* gameUI = nullptr);
    static const Engine::DI::Injectable<InteractableRaycaster> Injection;  // in the .cpp, where GameUI is complete

    /// Raised by every interaction, before the object's own `OnInteract`.
    Engine::Event<Interactable&> OnInteract;

    /// Takes the HUD's interact buttons (`FPSController.InteractButtons`), hides them and makes
    /// their release interact. A HUD without touch controls has none: one warning names it.
    void Initialize() override;
    /// Casts the ray and shows or hides the hint and the buttons, every frame, changed or not.
    void Tick() override;
    /// Interacts with what the last tick found; nothing when that was nothing or is gone.
    void ButtonClicked();

    /// What the last tick found (null when nothing, or once it has been destroyed).
    Interactable* LastInteractable() const { return _lastInteractable.Get(); }

private:
    void ShowButtons(bool shown) const;

    const Installers::PlayerInteractableSettings* _settings = nullptr;
    Engine::Ref<Engine::Transform> _head;
    Engine::Ref<UI::GameUI> _gameUI;
    std::vector<Engine::Ref<UI::CustomButton>> _buttons;
    std::vector<Engine::ScopedConnection> _released;  // a button outliving the player calls no one
    Engine::Physics* _physics = nullptr;
    Engine::Trace* _trace = nullptr;
    Engine::Ref<Interactable> _lastInteractable;
};

}  // namespace Velkor
