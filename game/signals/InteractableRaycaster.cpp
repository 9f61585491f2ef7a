#include "game/signals/InteractableRaycaster.h"

#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/trace/Trace.h"

namespace Velkor {

namespace {

const char* TypeName(Interactable::InteractableType type) {
    switch (type) {
        case Interactable::InteractableType::None: return "None";
        case Interactable::InteractableType::Usable: return "Usable";
        case Interactable::InteractableType::Pickable: return "Pickable";
    }
    return "?";
}

}  // namespace

void InteractableRaycaster::Construct(const Installers::PlayerInteractableSettings& settings, Engine::Transform& head) {
    _settings = &settings;
    _head = head;
    Engine::World& world = head.GetWorld();
    _physics = &Engine::Physics::Of(world);
    _trace = &world.Module<Engine::Trace>();
}

void InteractableRaycaster::Initialize() {
    if (!_settings) throw Engine::InvalidOperation("InteractableRaycaster was not injected before it was initialized");
}

void InteractableRaycaster::Tick() {
    Engine::Transform* head = _head.Get();
    Interactable* found = nullptr;
    Engine::RaycastHit hit;
    if (head && _physics->Raycast(head->Position(), head->Forward(), _settings->RayLength, hit,
                                  _settings->CollideLayer, Engine::QueryTriggers::Collide))
        found = hit.GetGameObject().GetComponent<Interactable>();
    // A handle assignment only when the find changes: the tick runs every frame.
    if (found != _lastInteractable.Get()) _lastInteractable = found;
}

void InteractableRaycaster::ButtonClicked() {
    Interactable* interactable = _lastInteractable.Get();
    if (!interactable) return;
    if (_trace->IsRecording())
        _trace->Write("interact",
                      {{"object", interactable->GetGameObject().Name()}, {"type", TypeName(interactable->Type)}});
    // The object may be destroyed by a listener; the handle tells.
    Engine::Ref<Interactable> target = *interactable;
    OnInteract.Raise(*interactable);
    if (Interactable* still = target.Get()) still->Interact();
}

}  // namespace Velkor
