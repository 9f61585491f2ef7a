// Checks across files that loading a dialog cannot make: its answers and quest actions name quest
// records by number in collections of their own.

#include <memory>
#include <string>

#include "engine/content/Validation.h"
#include "game/dialogs/Dialog.h"
#include "game/dialogs/DialogActions.h"
#include "game/quests/QuestChecks.h"

namespace Velkor::DialogSystem {
namespace {

using QuestSystem::MissingRecord;

// A quest action must name a record that exists: without one it does nothing but log.
using Slot = std::shared_ptr<IDialogAction>;

void CheckQuestAction(Engine::ContentCheckContext& c, const Slot& slot, const QuestSystem::QuestDataReference& quest,
                      const char* action) {
    // Below the slot's place: the reference shares its address with its own first field.
    Engine::ContentPlace place = c.PlaceOf(&slot);
    place.pointer += "/_quest";
    if (!quest.GetQuestsCollection())
        c.Error(place, std::string(action) + " names no quest collection in _quest");
    else if (std::string missing = MissingRecord(quest); !missing.empty())
        c.Error(place, missing);
}

void CheckAction(Engine::ContentCheckContext& c, const Slot& slot) {
    IDialogAction* action = slot.get();
    if (!action) return;
    if (auto* start = dynamic_cast<StartQuestAction*>(action))
        CheckQuestAction(c, slot, start->_quest, "StartQuestAction");
    else if (auto* change = dynamic_cast<ChangeQuestStateAction*>(action))
        CheckQuestAction(c, slot, change->_quest, "ChangeQuestStateAction");
    else if (auto* group = dynamic_cast<GroupAction*>(action))
        for (const Slot& inner : group->_actions) CheckAction(c, inner);
    else if (auto* interstitial = dynamic_cast<InterstitialActionWithActions*>(action)) {
        CheckAction(c, interstitial->_onShow);
        CheckAction(c, interstitial->_onFailShow);
    } else if (auto* reward = dynamic_cast<RewardAction*>(action)) {
        CheckAction(c, reward->_onShow);
        CheckAction(c, reward->_onFailShow);
    }
}

void CheckDialogs(Engine::ContentCheckContext& c) {
    for (Dialog* dialog : c.Assets<Dialog>())
        ForEachVariant(dialog->BeginVariant(), "BeginVariant", [&c](DialogVariant& variant, const std::string&) {
            QuestSystem::QuestDataReference& required = variant.Data.RequireQuest;
            if (std::string missing = MissingRecord(required); !missing.empty())
                c.Error(c.PlaceOf(&required.QuestDataIdField()), missing);
            CheckAction(c, variant.Data.OnClick);
        });
}

const auto kDialogs = Engine::RegisterContentCheck("dialog quest references", CheckDialogs);

}  // namespace
}  // namespace Velkor::DialogSystem
