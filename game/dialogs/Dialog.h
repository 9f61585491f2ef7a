#pragma once
/// Dialogs: trees of variants authored as data assets. A variant is one step of a conversation, a
/// run of messages followed by the answers the player may choose; each answer is the next variant.
/// Variants live inside their dialog, each its own object: its identity is its place in the asset.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"
#include "engine/core/Object.h"
#include "game/quests/QuestsCollection.h"

namespace Velkor::DialogSystem {

class Dialog;
class IDialogAction;

/// One line of a speaker.
struct Message {
    std::string Title;
    std::string Text;
    /// Advance to the next message by itself, after `TimeAutoSwipe` seconds of scaled time.
    bool AutoSwipe = false;
    float TimeAutoSwipe = 0.0f;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Title", Title);
        v.Field("Text", Text);
        v.Field("AutoSwipe", AutoSwipe);
        v.Field("TimeAutoSwipe", TimeAutoSwipe);
    }
};

class DialogVariant {
public:
    /// What the variant shows and does, and when it is offered as an answer.
    struct DialogVariantData {
        /// The answer's text on its choice button.
        std::string DialogTitle;
        std::vector<Message> Messages;
        bool ReturnToStartOnClick = false;
        bool ReturnToPrevVariantOnClick = false;
        bool ExitFromDialog = false;
        /// Run when the variant is entered, before anything changes on screen; may be empty.
        std::shared_ptr<IDialogAction> OnClick;
        /// No condition while its collection is not set.
        QuestSystem::QuestDataReference RequireQuest;
        /// A mask of `QuestState` flags (0 to 15).
        QuestSystem::QuestState RequireQuestState = QuestSystem::QuestState::None;
        /// The quest manager's step at which the answer is offered (−1: no manager).
        std::int32_t RequireQuestStep = 0;

        void Reflect(Engine::FieldVisitor& v);
    };

    DialogVariantData Data;
    /// Dialogs whose begin variants are offered before the inline answers.
    std::vector<Engine::Ref<Dialog>> _nextDialogs;
    std::vector<DialogVariant> _nextVariants;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Data", Data);
        v.Field("_nextDialogs", _nextDialogs);
        v.Field("_nextVariants", _nextVariants);
    }

    /// The begin variants of `_nextDialogs`, then `_nextVariants`, each in array order; computed on
    /// every read and kept until the next.
    const std::vector<DialogVariant*>& NextVariants();

private:
    std::vector<DialogVariant*> _allNextVariants;
};

/// A dialog asset ("$type": "Dialog").
class Dialog final : public Engine::DataAsset {
public:
    void Reflect(Engine::FieldVisitor& v) { v.Field("BeginVariant", _beginVariant); }
    /// Refuses a negative `TimeAutoSwipe`, a `RequireQuestState` outside 0 to 15 and an empty
    /// entry in `_nextDialogs`, anywhere in the tree.
    void OnValidate() override;

    DialogVariant& BeginVariant() { return _beginVariant; }
    const DialogVariant& BeginVariant() const { return _beginVariant; }

private:
    DialogVariant _beginVariant;
};

/// Calls `visit(variant, pointer)` for every variant of `dialog` written inline, depth first, with
/// the JSON pointer of each below the asset, starting from `pointer` ("BeginVariant/_nextVariants/1").
template <class Visit>
void ForEachVariant(DialogVariant& variant, const std::string& pointer, Visit&& visit) {
    visit(variant, pointer);
    for (std::size_t i = 0; i < variant._nextVariants.size(); ++i)
        ForEachVariant(variant._nextVariants[i], pointer + "/_nextVariants/" + std::to_string(i), visit);
}

}  // namespace Velkor::DialogSystem

namespace Velkor::DialogSystem {

/// Whether `answer` is offered while the level's quest manager plays `managerRecord` (null: no
/// manager, or one without a record) at step `managerStep` (−1 without a manager). An answer whose
/// `RequireQuest` has no collection is always offered; otherwise the record's state must meet the
/// mask and be the manager's record, and the step must match. A number that matches no record
/// leaves the step test alone.
bool IsOffered(DialogVariant& answer, const QuestSystem::QuestData* managerRecord, std::int32_t managerStep);

}  // namespace Velkor::DialogSystem
