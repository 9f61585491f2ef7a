#pragma once
/// The legacy quests' results: what runs after an outcome.

#include <vector>

#include "engine/content/EventListField.h"
#include "game/quests/OldQuestSystem/QuestBase.h"

namespace Velkor::OldQuestSystem::Results {

/// Runs each of `_results` in array order.
class CombineResults final : public QuestResult {
public:
    std::vector<Engine::Ref<QuestResult>> _results;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_results", _results); }
    /// Refuses an empty entry.
    void OnValidate() override;

protected:
    void OnResult() override;
};

class InvokeResultEvent final : public QuestResult {
public:
    Engine::EventList<> _event;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_event", _event); }

protected:
    void OnResult() override { _event.Invoke(); }
};

/// Starts `_quest`.
class NextQuest final : public QuestResult {
public:
    Engine::Ref<QuestBase> _quest;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_quest", _quest, {.required = true}); }

protected:
    void OnResult() override;
};

}  // namespace Velkor::OldQuestSystem::Results
