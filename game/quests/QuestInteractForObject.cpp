/*
 * Switches an interactable along with the quest and completes the quest from its interaction
 * event. Enabling or beginning the quest turns the interactable on, disabling or ending it turns
 * it off. The subscription is made in Initialize and dropped in Dispose, and the handler also
 * checks that the quest is active before calling Done.
 */
#include "game/quests/QuestInteractForObject.h"

#include "engine/ui/Canvas.h"  // complete for the quest point's accessors
#include "engine/ui/RectTransform.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"
#include "game/quests/QuestGoals.h"

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered = Engine::RegisterType<QuestInteractForObject>().Base<QuestBase>();
}

void QuestInteractForObject::Reflect(Engine::FieldVisitor& v) {
    QuestBase::Reflect(v);
    v.Field("_interactable", _interactable, {.required = true});
}

void QuestInteractForObject::OnValidate() { RequireQuestPoint(*this); }

void QuestInteractForObject::Awake() {
    _questPoint = GetGameObject().GetComponent<OldQuestSystem::Visuals::QuestPoint>();
    if (_questPoint) _questPoint->SetEnabled(false);
    if (!Enabled()) SwitchInteractable(false);  // never enabled, so never disabled either
}

void QuestInteractForObject::OnEnable() { SwitchInteractable(true); }

void QuestInteractForObject::OnDisable() { SwitchInteractable(false); }

void QuestInteractForObject::SwitchInteractable(bool on) {
    if (Interactable* interactable = _interactable.Get()) interactable->SetEnabled(on);
}

void QuestInteractForObject::Initialize() {
    SwitchInteractable(true);
    // Subscribing only now means that a use made while the quest is enabled but not yet begun does
    // not count towards it.
    if (Interactable* interactable = _interactable.Get())
        _interacted = interactable->OnInteract.SubscribeScoped([this] { Interacted(); });
}

void QuestInteractForObject::Dispose() {
    SwitchInteractable(false);
    // The handler captures `this`; once disconnected, a later use of the object no longer reaches
    // the ended quest.
    _interacted.Disconnect();
}

void QuestInteractForObject::Show() {
    if (_questPoint) _questPoint->Show();
}

void QuestInteractForObject::Hide() {
    if (_questPoint) _questPoint->Hide();
}

}  // namespace Velkor::QuestSystem
