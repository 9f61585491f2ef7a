/*
 * Checks authored dialogs and works out which answers follow a variant and whether an answer may
 * be shown. OnValidate rejects bad entries with the path of the field, NextVariants gathers the
 * possible answers, and IsOffered tests one answer against the quest manager's current record and
 * step.
 */
#include "game/dialogs/Dialog.h"

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "game/dialogs/DialogActions.h"

namespace Velkor::DialogSystem {
namespace {
const auto kDialog = Engine::RegisterType<Dialog>();
}  // namespace

void DialogVariant::DialogVariantData::Reflect(Engine::FieldVisitor& v) {
    v.Field("DialogTitle", DialogTitle);
    v.Field("Messages", Messages);
    v.Field("ReturnToStartOnClick", ReturnToStartOnClick);
    v.Field("ReturnToPrevVariantOnClick", ReturnToPrevVariantOnClick);
    v.Field("ExitFromDialog", ExitFromDialog);
    v.Field("OnClick", OnClick);
    v.Field("RequireQuest", RequireQuest);
    v.Field("RequireQuestState", RequireQuestState);
    v.Field("RequireQuestStep", RequireQuestStep);
}

// Refills one member list and returns a reference to it, so another call on the same variant
// changes what an earlier caller still holds. Linked dialogs come first: links to A and B plus an
// own variant X give A's begin variant, B's, then X.
const std::vector<DialogVariant*>& DialogVariant::NextVariants() {
    _allNextVariants.clear();
    for (const Engine::Ref<Dialog>& dialog : _nextDialogs)
        if (Dialog* next = dialog.Get()) _allNextVariants.push_back(&next->BeginVariant());
    for (DialogVariant& variant : _nextVariants) _allNextVariants.push_back(&variant);
    return _allNextVariants;
}

void Dialog::OnValidate() {
    ForEachVariant(_beginVariant, "BeginVariant", [](DialogVariant& variant, const std::string& at) {
        for (std::size_t i = 0; i < variant._nextDialogs.size(); ++i)
            if (variant._nextDialogs[i].IsEmpty())
                throw Engine::FieldError(at + "/_nextDialogs/" + std::to_string(i),
                                         "an entry of _nextDialogs must name a dialog");
        // The limit 15 admits each combination of the four lowest bits, such as 5 (1 + 4); 16
        // needs a fifth bit and is refused.
        const auto mask = static_cast<std::int32_t>(variant.Data.RequireQuestState);
        if (mask < 0 || mask > 15)
            throw Engine::FieldError(at + "/Data/RequireQuestState",
                                     "RequireQuestState is a mask of quest states, 0 to 15, got " + std::to_string(mask));
        const std::vector<Message>& messages = variant.Data.Messages;
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].TimeAutoSwipe < 0.0f)
                throw Engine::FieldError(at + "/Data/Messages/" + std::to_string(i) + "/TimeAutoSwipe",
                                         "TimeAutoSwipe must not be negative, got " +
                                             std::to_string(messages[i].TimeAutoSwipe));
    });
}

}  // namespace Velkor::DialogSystem

namespace Velkor::DialogSystem {

// An answer with no quests collection is offered regardless of the manager.
bool IsOffered(DialogVariant& answer, const QuestSystem::QuestData* managerRecord, std::int32_t managerStep) {
    QuestSystem::QuestDataReference& required = answer.Data.RequireQuest;
    if (!required.GetQuestsCollection()) return true;
    if (const QuestSystem::QuestData* record = required.GetQuestData()) {
        // One shared bit is enough: mask 5 with state 4 leaves 4 and goes on, while mask 5 with
        // state 2 leaves nothing and hides the answer.
        if ((answer.Data.RequireQuestState & record->State()) == QuestSystem::QuestState::None) return false;
        if (!managerRecord || !(*record == *managerRecord)) return false;
    }
    // The step must match exactly, so a required 2 is not met by 3. When the collection yields no
    // record, this comparison alone decides.
    return managerStep == answer.Data.RequireQuestStep;
}

}  // namespace Velkor::DialogSystem
