/*
 * Decides from the completion of listed quests whether another may start, and defines how such a
 * list is read, written, copied and remapped as a content field. The list keeps a flag beside its
 * entries, so that "not set" and "empty" stay distinct; both rules test that flag before they look
 * at the count.
 */
#include "game/quests/OldQuestSystem/Rules/Rules.h"

#include <string>

#include "engine/core/Errors.h"

namespace Velkor::OldQuestSystem::Rules {
namespace {
const auto kAll = Engine::RegisterType<AllCompleted>();
const auto kAny = Engine::RegisterType<AnyCompleted>();

using Quests = std::vector<Engine::Ref<QuestBase>>;

// `null` (or nothing) is a list not set; an array is read as a list of references, none empty.
class QuestListField final : public Engine::CustomFieldType {
public:
    QuestListField() : CustomFieldType("an array of references to quests, or null", sizeof(QuestList), typeid(QuestList)) {}

    bool Read(const nlohmann::json& json, void* value, Engine::ReadContext& context) const override {
        auto& list = *static_cast<QuestList*>(value);
        // Reset first, so that reading over a used value keeps no old entries and null ends as not
        // set.
        list = {};
        if (json.is_null()) return true;
        if (!json.is_array()) return context.Expected(json);
        list.IsSet = true;
        // Checked before the list is filled, so the error carries the index of the entry: a null
        // in second place fails at "1".
        for (std::size_t i = 0; i < json.size(); ++i)
            if (json[i].is_null()) return context.FailAt(std::to_string(i), "an entry of _quests must name a quest");
        return context.ReadHere(json, list.Quests);
    }
    void Write(const void* value, Engine::WriteContext& context) const override {
        const auto& list = *static_cast<const QuestList*>(value);
        // Writing an unset list as an empty array would change its meaning: read back, it would be
        // set, and AnyCompleted would refuse the start it allowed before.
        if (list.IsSet)
            context.Write(list.Quests);
        else
            context.Out().Null();
    }
    void Copy(const void* from, void* to) const override {
        *static_cast<QuestList*>(to) = *static_cast<const QuestList*>(from);
    }
    void Remap(void* value, const Engine::CloneMap& map) const override {
        for (Engine::Ref<QuestBase>& quest : static_cast<QuestList*>(value)->Quests) quest = map.Remap(quest);
    }
};
}  // namespace

std::size_t QuestsRule::CompletedCount() const {
    std::size_t completed = 0;
    for (const Engine::Ref<QuestBase>& quest : _quests.Quests)
        if (const QuestBase* q = quest.Get(); q && q->IsCompleted()) ++completed;
    return completed;
}

// An empty set passes as 0 == 0. An entry that no longer resolves still counts in the size but not
// as completed, so it holds the start back: with three entries and one gone, the count reaches 2
// at most.
bool AllCompleted::StartPossible() const { return !_quests.IsSet || CompletedCount() == _quests.Quests.size(); }

bool AnyCompleted::StartPossible() const { return !_quests.IsSet || CompletedCount() > 0; }

}  // namespace Velkor::OldQuestSystem::Rules

// The local static is built on the first call, so a caller that runs during static initialization,
// in whatever order, still gets a finished object.
const Engine::FieldType& Engine::FieldTypeFor<Velkor::OldQuestSystem::Rules::QuestList>::Get() {
    static const Velkor::OldQuestSystem::Rules::QuestListField type;
    return type;
}
