#pragma once
/// The legacy quests' start rules, over the completion of other legacy quests. `_quests` left out
/// (or null) is "not set" and allows the start; an empty array is a set of no quests.

#include <vector>

#include "engine/content/CustomField.h"
#include "game/quests/OldQuestSystem/QuestBase.h"

namespace Velkor::OldQuestSystem::Rules {

/// A list of legacy quests that may also be not set at all (`null` in content).
struct QuestList {
    bool IsSet = false;
    std::vector<Engine::Ref<QuestBase>> Quests;
};

class QuestsRule : public QuestStartRule {
public:
    void Reflect(Engine::FieldVisitor& v) { v.Field("_quests", _quests); }
    QuestList _quests;

protected:
    /// How many quests of `_quests` are completed (destroyed ones are not).
    std::size_t CompletedCount() const;
};

/// Allows the start when every quest of `_quests` is completed (also when there are none).
class AllCompleted final : public QuestsRule {
public:
    bool StartPossible() const override;
};

/// Allows the start when at least one quest of `_quests` is completed (never when there are none).
class AnyCompleted final : public QuestsRule {
public:
    bool StartPossible() const override;
};

}  // namespace Velkor::OldQuestSystem::Rules

template <>
struct Engine::FieldTypeFor<Velkor::OldQuestSystem::Rules::QuestList> {
    static const FieldType& Get();
};
