/*
 * Opens the collider when the quest begins, closes it when the quest ends, and completes the quest
 * on an entry that the shared trigger test accepts.
 */
#include "game/quests/QuestCollideTrigger.h"

#include "game/quests/QuestGoals.h"
#include "game/signals/Interaction.h"

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered = Engine::RegisterType<QuestCollideTrigger>().Base<QuestBase>();
}

void QuestCollideTrigger::OnValidate() { RequireCollider(*this, false); }

void QuestCollideTrigger::Initialize() { OpenTrigger(*this); }

void QuestCollideTrigger::Dispose() { CloseTrigger(*this); }

void QuestCollideTrigger::OnTriggerEnter(Engine::Collider& other) {
    if (PlayerEnteredOpenTrigger(*this, other)) Done();
}

}  // namespace Velkor::QuestSystem
