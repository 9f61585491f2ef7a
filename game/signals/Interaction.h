#pragma once
/// Level objects the player uses or walks through: interactables (looked at and used), the observer
/// that turns an interaction into an event list, the trigger observer, and route markers.
///
/// Each needs a collider on its object, a trigger one where it reacts to entries; a missing one is
/// a content error when the file loads.

#include <cstdint>

#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"

namespace Engine {
class Collider;
}

namespace Velkor {

/// Something the player can use by looking at it. Enabling it switches its object's first collider
/// on, disabling it (also when it wakes disabled) off, which hides it from the look-at ray.
class Interactable : public Engine::Reflected<> {
public:
    enum class InteractableType : std::int32_t { None = 0, Usable = 1, Pickable = 2 };

    /// Which marker the HUD shows while the player looks at it.
    InteractableType Type = InteractableType::None;
    /// Raised by every interaction; listeners may remove themselves while it is raised.
    Engine::Event<> OnInteract;

    void Interact() { OnInteract.Raise(); }

    void Reflect(Engine::FieldVisitor& v) { v.Field("Type", Type); }
    /// A type outside None, Usable and Pickable, or no collider on the object, is refused.
    void OnValidate() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void SwitchCollider(bool on);
};

/// Runs `OnInteract` whenever `_listeningObject` is interacted with (from its first frame on).
class InteractableObserver final : public Engine::Reflected<> {
public:
    Engine::Ref<Interactable> _listeningObject;
    Engine::EventList<> OnInteract;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_listeningObject", _listeningObject, {.required = true});
        v.Field("OnInteract", OnInteract);
    }
    void Start() override;

private:
    void Interacted() { OnInteract.Invoke(); }
    Engine::ScopedConnection _connection;  // a destroyed observer is not called
};

/// Runs `_onTriggerEnter` whenever anything enters its trigger volume.
class TriggerEnterObserver final : public Engine::Reflected<> {
public:
    Engine::EventList<> _onTriggerEnter;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_onTriggerEnter", _onTriggerEnter); }
    void OnValidate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
};

/// A route marker: passing it shows `nextTarget`, hides `destroyTarget` (when the player passed)
/// and switches the marker off; it arms itself 1 s after it is enabled. The last marker of a chain
/// shows `finish` once it has exactly two child transforms.
class desablingMarkers final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::GameObject> finish;
    bool isLast = false;
    Engine::Ref<Engine::GameObject> nextTarget;
    Engine::Ref<Engine::GameObject> destroyTarget;
    /// The marker's number of child transforms, written every frame while `isLast`.
    std::int32_t startChildrens = 0;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("finish", finish);
        v.Field("isLast", isLast);
        v.Field("nextTarget", nextTarget);
        v.Field("destroyTarget", destroyTarget);
    }
    /// Needs a trigger collider, and a last marker its `finish`.
    void OnValidate() override;
    void OnEnable() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void Update() override;

private:
    Engine::Routine ArmAfterASecond();
    Engine::RoutineHandle _arming;
};

/// The first collider on `object`, or null.
Engine::Collider* FirstCollider(const Engine::GameObject& object);
/// Throws std::invalid_argument naming `owner` unless its object has a collider (a trigger one
/// when `trigger`).
void RequireCollider(const Engine::Component& owner, bool trigger);

}  // namespace Velkor
