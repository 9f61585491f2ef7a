// Checks across quest files that loading cannot make: records refer to each other by number, and
// stored keys are scoped by a collection's file name alone.

#include <string>
#include <unordered_map>

#include "game/quests/QuestChecks.h"

#include "engine/content/Validation.h"

namespace Velkor::QuestSystem {

// Inspects the loaded quest assets and reports to the check context. The two checks register
// themselves during static initialisation, so nothing in these lines calls them directly.
// MissingRecord builds the message for one reference, and CheckReferences turns a non-empty one
// into an error placed at the field that holds the number. CheckNames remembers the first
// collection met under each name and reports later ones against it.
std::string MissingRecord(const QuestDataReference& reference) {
    QuestsCollection* collection = reference.GetQuestsCollection();
    if (!collection || collection->Find(reference.QuestDataId())) return {};
    std::string list;
    for (const QuestData& quest : collection->Quests()) list += (list.empty() ? "" : ", ") + std::to_string(quest.Id());
    return "no quest record " + std::to_string(reference.QuestDataId()) + " in " + collection->AssetPath() + " (it has " +
           (list.empty() ? "no records" : list) + ")";
}

namespace {

void CheckReferences(Engine::ContentCheckContext& context) {
    for (QuestsCollection* collection : context.Assets<QuestsCollection>())
        for (QuestData& quest : collection->Quests()) {
            const QuestDataReference& next = quest.NextQuestReference();
            if (std::string missing = MissingRecord(next); !missing.empty())
                context.Error(context.PlaceOf(&next.QuestDataIdField()), missing);
        }
}

void CheckNames(Engine::ContentCheckContext& context) {
    std::unordered_map<std::string, const QuestsCollection*> byName;
    for (QuestsCollection* collection : context.Assets<QuestsCollection>()) {
        // On a repeated name emplace keeps the stored entry, so `it->second` stays the first
        // collection. Three collections of one name give two errors, both naming the first.
        auto [it, fresh] = byName.emplace(collection->Name(), collection);
        if (fresh) continue;
        Engine::ContentPlace place = context.PlaceOf(&collection->_quests);
        // The context may know no file for the field; the asset path then still tells where the
        // error is.
        if (place.file.empty()) place.file = collection->AssetPath();
        context.Error(place,
                      "quest collection \"" + collection->Name() + "\" has the name of " + it->second->AssetPath() +
                          ": their records would share stored keys");
    }
}

const auto kReferences = Engine::RegisterContentCheck("quest references", CheckReferences);
const auto kNames = Engine::RegisterContentCheck("quest collection names", CheckNames);

}  // namespace
}  // namespace Velkor::QuestSystem
