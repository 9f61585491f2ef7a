/*
 * Completes the quest when the player enters its collider, opened and closed by the shared trigger
 * helpers, and passes Show and Hide on to the quest point found in Awake.
 */
#include "game/quests/QuestGoTo.h"

#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"  // complete for the quest point's accessors
#include "engine/ui/RectTransform.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"
#include "game/quests/QuestGoals.h"
#include "game/signals/Interaction.h"

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered = Engine::RegisterType<QuestGoTo>().Base<QuestBase>();
}

void QuestGoTo::OnValidate() {
    RequireCollider(*this, false);
    RequireQuestPoint(*this);
}

void QuestGoTo::Awake() {
    _questPoint = GetGameObject().GetComponent<OldQuestSystem::Visuals::QuestPoint>();
    // OnTriggerEnter does not ask whether the quest is active; the collider being off is what
    // holds back an entry before the quest begins.
    CloseTrigger(*this);
}

void QuestGoTo::Initialize() { OpenTrigger(*this); }

void QuestGoTo::Dispose() { CloseTrigger(*this); }

void QuestGoTo::Show() {
    if (_questPoint) _questPoint->Show();
}

void QuestGoTo::Hide() {
    if (_questPoint) _questPoint->Hide();
}

void QuestGoTo::OnTriggerEnter(Engine::Collider& other) {
    if (PlayerEnteredOpenTrigger(*this, other)) Done();
}

}  // namespace Velkor::QuestSystem
