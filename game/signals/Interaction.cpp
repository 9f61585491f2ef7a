/*
 * Runs the interactive objects of a level: switching colliders, forwarding events and passing a
 * route from marker to marker. OnValidate refuses bad content with an exception, whereas at run
 * time a handle or collider that is gone is simply skipped. The observers turn an interaction or a
 * trigger entry into an event list, and a marker hands over by activating the next object and
 * deactivating its own.
 */
#include "game/signals/Interaction.h"

#include <stdexcept>
#include <string>

#include "engine/physics/Collider.h"

namespace Velkor {
namespace {
const auto kInteractable = Engine::RegisterType<Interactable>().Method("Interact", &Interactable::Interact);
const auto kObserver = Engine::RegisterType<InteractableObserver>();
const auto kTrigger = Engine::RegisterType<TriggerEnterObserver>();
const auto kMarkers = Engine::RegisterType<desablingMarkers>();
}  // namespace

Engine::Collider* FirstCollider(const Engine::GameObject& object) { return object.GetComponent<Engine::Collider>(); }

// Goes through all components instead of stopping at the first collider, so a solid collider
// followed by a trigger one satisfies a caller that needs a trigger.
void RequireCollider(const Engine::Component& owner, bool trigger) {
    for (const auto& component : owner.GetGameObject().Components())
        if (const auto* collider = dynamic_cast<const Engine::Collider*>(component.get());
            collider && (!trigger || collider->IsTrigger()))
            return;
    throw std::invalid_argument(owner.TypeName() + " needs a " + (trigger ? "trigger collider" : "collider") +
                                " on its object \"" + owner.GetGameObject().Name() + "\"");
}

// ---- Interactable -------------------------------------------------------------------------------

void Interactable::OnValidate() {
    // Checked as a number because a stored value need not match any enumerator: 3 and -1 throw, 0
    // to 2 pass.
    const auto type = static_cast<std::int32_t>(Type);
    if (type < 0 || type > 2)
        throw std::invalid_argument("Type " + std::to_string(type) + " is not 0 (None), 1 (Usable) or 2 (Pickable)");
    RequireCollider(*this, false);
}

void Interactable::SwitchCollider(bool on) {
    if (Engine::Collider* collider = FirstCollider(GetGameObject())) collider->SetEnabled(on);
}

void Interactable::Awake() {
    if (!Enabled()) SwitchCollider(false);  // never enabled, so never disabled either
}

void Interactable::OnEnable() { SwitchCollider(true); }

void Interactable::OnDisable() { SwitchCollider(false); }

// ---- Observers ----------------------------------------------------------------------------------

void InteractableObserver::Start() {
    // The target is resolved once, here; if it is already gone, no connection is made and the
    // observer stays silent.
    if (Interactable* target = _listeningObject.Get())
        _connection = target->OnInteract.SubscribeScoped(Engine::Callback<void()>::Bind(this, &InteractableObserver::Interacted));
}

void TriggerEnterObserver::OnValidate() { RequireCollider(*this, true); }

void TriggerEnterObserver::OnTriggerEnter(Engine::Collider&) { _onTriggerEnter.Invoke(); }

// ---- Route markers ------------------------------------------------------------------------------

void desablingMarkers::OnValidate() {
    RequireCollider(*this, true);
    if (isLast && finish.IsEmpty()) throw std::invalid_argument("a last marker (isLast) needs its finish object");
}

void desablingMarkers::OnEnable() { _arming = Engine::StartRoutine(*this, ArmAfterASecond()); }

Engine::Routine desablingMarkers::ArmAfterASecond() {
    co_await Engine::WaitSeconds{1.0f};
    if (Engine::Collider* collider = FirstCollider(GetGameObject())) collider->SetEnabled(true);
}

// The tag test guards only the hiding of destroyTarget. Whatever else enters still shows the next
// target and switches this marker off.
void desablingMarkers::OnTriggerEnter(Engine::Collider& other) {
    if (other.GetGameObject().Tag() == "Player")
        if (Engine::GameObject* target = destroyTarget.Get()) target->SetActive(false);
    if (Engine::GameObject* next = nextTarget.Get()) next->SetActive(true);
    GetGameObject().SetActive(false);
    // Left off so that a marker activated again cannot react until ArmAfterASecond has turned the
    // collider back on.
    if (Engine::Collider* collider = FirstCollider(GetGameObject())) collider->SetEnabled(false);
}

void desablingMarkers::Update() {
    if (!isLast) return;
    // Counted afresh every frame, since children may come and go: one or three keep the marker
    // waiting, and exactly two show the finish.
    startChildrens = static_cast<std::int32_t>(GetTransform().ChildCount());
    if (startChildrens != 2) return;
    // A finish destroyed since the level was authored: the marker only switches itself off.
    if (Engine::GameObject* target = finish.Get()) target->SetActive(true);
    GetGameObject().SetActive(false);
}

}  // namespace Velkor
