/*
 * Passes a quest's outcome on to other parts: one result can run several others, invoke an event
 * list or start another quest.
 */
#include "game/quests/OldQuestSystem/Results/Results.h"

namespace Velkor::OldQuestSystem::Results {
namespace {
const auto kCombine = Engine::RegisterType<CombineResults>();
const auto kEvent = Engine::RegisterType<InvokeResultEvent>();
const auto kNext = Engine::RegisterType<NextQuest>();
}  // namespace

void CombineResults::OnValidate() { RefuseEmptyEntries(_results, "_results"); }

void CombineResults::OnResult() {
    for (const Engine::Ref<QuestResult>& result : _results)
        if (QuestResult* each = result.Get()) each->Result();
}

void NextQuest::OnResult() {
    // Goes through StartQ, so the next quest's own rule can still refuse the start.
    if (QuestBase* quest = _quest.Get()) quest->StartQ();
}

}  // namespace Velkor::OldQuestSystem::Results
