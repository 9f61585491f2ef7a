#pragma once
/// The player's look-at ray: every tick it finds the nearest collider within `RayLength` along
/// the head's forward (triggers included, so a trigger volume in front hides what is behind it);
/// a press interacts with what the last tick found, without casting again.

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

namespace Velkor {

class InteractableRaycaster final : public Engine::DI::IInitializable, public Engine::DI::ITickable {
public:
    void Construct(const Installers::PlayerInteractableSettings& settings, Engine::Transform& head);
    static inline const Engine::DI::Injectable<InteractableRaycaster> Injection{
        &InteractableRaycaster::Construct, {"", "PlayerHead"}};

    /// Raised by every interaction, before the object's own `OnInteract`.
    Engine::Event<Interactable&> OnInteract;

    void Initialize() override;
    void Tick() override;
    /// Interacts with what the last tick found; nothing when that was nothing or is gone.
    void ButtonClicked();

    /// What the last tick found (null when nothing, or once it has been destroyed).
    Interactable* LastInteractable() const { return _lastInteractable.Get(); }

private:
    const Installers::PlayerInteractableSettings* _settings = nullptr;
    Engine::Ref<Engine::Transform> _head;
    Engine::Physics* _physics = nullptr;
    Engine::Trace* _trace = nullptr;
    Engine::Ref<Interactable> _lastInteractable;
};

}  // namespace Velkor
