#include "game/quests/OldQuestSystem/Results/Results.h"

#include <string>

#include "engine/core/Errors.h"

namespace Velkor::OldQuestSystem::Results {
namespace {
const auto kCombine = Engine::RegisterType<CombineResults>();
const auto kEvent = Engine::RegisterType<InvokeResultEvent>();
const auto kNext = Engine::RegisterType<NextQuest>();
}  // namespace

void CombineResults::OnValidate() {
    for (std::size_t i = 0; i < _results.size(); ++i)
        if (_results[i].IsEmpty())
            throw Engine::FieldError("_results/" + std::to_string(i), "an entry of _results must not be empty");
}

void CombineResults::OnResult() {
    for (const Engine::Ref<QuestResult>& result : _results)
        if (QuestResult* each = result.Get()) each->Result();
}

void NextQuest::OnResult() {
    if (QuestBase* quest = _quest.Get()) quest->StartQ();
}

}  // namespace Velkor::OldQuestSystem::Results
