/*
 * Joins the head's ray to the HUD and to the interaction events. Construct must run before
 * Initialize, which throws otherwise, and Tick relies on the pointers set there. The head, the
 * HUD, the buttons and the last find are held as handles and resolved at each use, so whatever was
 * destroyed in between is skipped. Tick writes the last find and ButtonClicked reads it, which is
 * all the two share.
 */
#include "game/signals/InteractableRaycaster.h"

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/movement/TouchControls.h"
#include "game/ui/GameUI.h"

namespace Velkor {

namespace {

// The final "?" answers for a number outside the enum, which Interactable::OnValidate refuses in
// content but code could still assign.
const char* TypeName(Interactable::InteractableType type) {
    switch (type) {
        case Interactable::InteractableType::None: return "None";
        case Interactable::InteractableType::Usable: return "Usable";
        case Interactable::InteractableType::Pickable: return "Pickable";
    }
    return "?";
}

}  // namespace

// The names go with Construct's parameters by position, so "PlayerHead" belongs to the head; a
// change in the order of the parameters needs the same change here.
const Engine::DI::Injectable<InteractableRaycaster> InteractableRaycaster::Injection{
    &InteractableRaycaster::Construct, {"", "PlayerHead", ""}};

void InteractableRaycaster::Construct(const Installers::PlayerInteractableSettings& settings, Engine::Transform& head,
                                      UI::GameUI* gameUI) {
    _settings = &settings;
    _head = head;
    _gameUI = gameUI;
    Engine::World& world = head.GetWorld();
    _physics = &Engine::Physics::Of(world);
    _trace = &world.Module<Engine::Trace>();
}

void InteractableRaycaster::Initialize() {
    if (!_settings) throw Engine::InvalidOperation("InteractableRaycaster was not injected before it was initialized");
    UI::GameUI* gameUI = _gameUI.Get();
    if (!gameUI) return;
    UI::FPSController* controls = gameUI->FPSController();
    if (!controls) {
        Engine::Log::Warning("InteractableRaycaster: the HUD on " + Engine::ObjectPath(gameUI->GetGameObject()) +
                             " has no FPSController, so there are no interact buttons");
        return;
    }
    _buttons.reserve(controls->InteractButtons.size());
    _released.reserve(controls->InteractButtons.size());
    for (const Engine::Ref<UI::CustomButton>& ref : controls->InteractButtons) {
        UI::CustomButton* button = ref.Get();
        if (!button) continue;  // content refuses empty entries; a destroyed button is simply gone
        _buttons.push_back(ref);
        // Hidden from the start because nothing has been found before the first tick; from then on
        // ShowButtons decides.
        button->GetGameObject().SetActive(false);
        _released.push_back(button->OnPointerUp.SubscribeScoped(
            Engine::Callback<void()>::Bind(this, &InteractableRaycaster::ButtonClicked)));
    }
}

void InteractableRaycaster::Tick() {
    Engine::Transform* head = _head.Get();
    // Stays null when the head is gone, when the ray misses and when the object hit has no
    // Interactable, and all three hide the hint and the buttons.
    Interactable* found = nullptr;
    Engine::RaycastHit hit;
    if (head && _physics->Raycast(head->Position(), head->Forward(), _settings->RayLength, hit,
                                  _settings->CollideLayer, Engine::QueryTriggers::Collide))
        found = hit.GetGameObject().GetComponent<Interactable>();
    // A handle assignment only when the find changes: the tick runs every frame.
    if (found != _lastInteractable.Get()) _lastInteractable = found;
    if (UI::GameUI* gameUI = _gameUI.Get()) {
        if (found)
            gameUI->ViewInteractable(*found);
        else
            gameUI->HideInteractable();
    }
    ShowButtons(found != nullptr);
}

void InteractableRaycaster::ShowButtons(bool shown) const {
    for (const Engine::Ref<UI::CustomButton>& ref : _buttons)
        if (UI::CustomButton* button = ref.Get()) button->GetGameObject().SetActive(shown);
}

void InteractableRaycaster::ButtonClicked() {
    Interactable* interactable = _lastInteractable.Get();
    if (!interactable) return;
    // Written before the events are raised, while the object is still there to give its name and
    // type.
    if (_trace->IsRecording())
        _trace->Write("interact",
                      {{"object", interactable->GetGameObject().Name()}, {"type", TypeName(interactable->Type)}});
    // The object may be destroyed by a listener; the handle tells.
    Engine::Ref<Interactable> target = *interactable;
    OnInteract.Raise(*interactable);
    if (Interactable* still = target.Get()) still->Interact();
}

}  // namespace Velkor
