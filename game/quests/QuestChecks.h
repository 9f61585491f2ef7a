#pragma once
/// What content checks say of quest references, shared by every file that names quest records.

#include <string>

#include "game/quests/QuestsCollection.h"

namespace Velkor::QuestSystem {

/// For a reference whose collection is set but has no record of its number: "no quest record 7 in
/// quests/tests/QuestTest.json (it has 0, 1)". Empty otherwise.
std::string MissingRecord(const QuestDataReference& reference);

}  // namespace Velkor::QuestSystem
