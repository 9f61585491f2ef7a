/*
 * Walks the player through a dialog as a small state machine. ShowDialog enters the begin variant
 * through ViewVariant, which runs its action and then closes, goes back or moves forward;
 * ViewMessage shows a line and, at the last one, has BuildAnswers make the buttons, whose clicks
 * lead into ViewVariant again. The current variant, the previous one, the message index and the
 * handle of the pending automatic advance are shared by these steps. Variants are held by bare
 * pointer into the dialog assets.
 */
#include "game/dialogs/DialogView.h"

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/dialogs/DialogActions.h"
#include "game/entities/Player.h"
#include "game/quests/QuestManager.h"
#include "game/ui/UISelector.h"

namespace Velkor::DialogSystem {
namespace {
const auto kVariantView = Engine::RegisterType<DialogVariantView>();
const auto kView = Engine::RegisterType<DialogView>()
                       .Method("ShowDialog", &DialogView::ShowDialog)
                       .Method("CloseDialog", &DialogView::CloseDialog);

// Three messages give 2 and none gives −1: the size is made signed before the subtraction, so it
// cannot wrap around.
std::int32_t LastIndex(const DialogVariant& variant) { return static_cast<std::int32_t>(variant.Data.Messages.size()) - 1; }
}  // namespace

const Engine::DI::Injectable<DialogView> DialogView::Injection{&DialogView::Initialize};

void DialogView::Reflect(Engine::FieldVisitor& v) {
    // Not required, unlike the widgets below: ShowDialog is handed its dialog and stores it here,
    // and ShowDialogEditor reports an empty one.
    v.Field("_dialog", _dialog);
    v.Field("_titleLabel", _titleLabel, {.required = true});
    v.Field("_textLabel", _textLabel, {.required = true});
    v.Field("_variantsContainer", _variantsContainer, {.required = true});
    v.Field("_variantViewTemplate", _variantViewTemplate, {.required = true});
}

void DialogView::Initialize(UISelector& uiSelector, EntitySystem::Player* player, QuestSystem::QuestManager* questManager) {
    _uiSelector = &uiSelector;
    _player = player;
    _questManager = questManager;
    _uiSelector->AddUI(GetGameObject());
    auto& commands = GetWorld().Module<Engine::DebugCommands>();
    std::string name = "ShowDialogEditor";
    // Command names must be unique, so a second view registers as "ShowDialogEditor (2)" and a
    // third as "ShowDialogEditor (3)".
    for (int n = 2; commands.Has(name); ++n) name = "ShowDialogEditor (" + std::to_string(n) + ")";
    _command = commands.Add(name, [this] { ShowDialogEditor(); });
}

void DialogView::ShowDialogEditor() { ShowDialog(_dialog.Get()); }

void DialogView::ShowDialog(Dialog* dialog) {
    if (!dialog) {
        Engine::Log::Error("DialogView.ShowDialog on \"" + GetGameObject().Name() + "\": no dialog was given; nothing opens");
        return;
    }
    _dialog = dialog;
    _currentVariant = &dialog->BeginVariant();
    TraceWrite("dialog.open", {{"dialog", dialog->AssetPath()}});
    // The screen is shown first: an automatic advance runs on the view's object, which must be
    // active by then.
    if (EntitySystem::Player* player = _player.Get()) player->DisableControl();
    if (_uiSelector) _uiSelector->EnableUI(GetGameObject());
    // The begin variant is already current here, so a normal entry makes it the previous variant
    // too, replacing whatever an earlier dialog left in _redoVariant.
    ViewVariant(*_currentVariant, 0);
}

void DialogView::CloseDialog() {
    if (_uiSelector) _uiSelector->DisableUI(GetGameObject());
    if (EntitySystem::Player* player = _player.Get()) player->EnableControl();
    TraceWrite("dialog.close", nlohmann::json::object());
}

void DialogView::OnPointerDown(const Engine::PointerEvent&) {
    if (_currentVariant) ViewMessage(_currentMessage + 1);
}

// The order of the tests sets the priority: the action runs in every case, exit beats both
// returns, and return to start beats return to previous. A return chosen while the begin variant
// is current closes the dialog, as there is nothing further back.
void DialogView::ViewVariant(DialogVariant& variant, std::int32_t changeMessage) {
    _currentMessage = changeMessage;
    const DialogVariant::DialogVariantData& data = variant.Data;
    if (data.OnClick) data.OnClick->Invoke();
    if (data.ExitFromDialog) return CloseDialog();
    if (data.ReturnToStartOnClick || data.ReturnToPrevVariantOnClick) {
        Dialog* dialog = _dialog.Get();
        if (!dialog || _currentVariant == &dialog->BeginVariant()) return CloseDialog();
        // With B entered from A and C from B, the current variant is C and the previous one B. A
        // back answer enters B at its last message, so its answers appear at once, and C becomes
        // the previous one. B's own action runs again.
        DialogVariant* target = data.ReturnToStartOnClick ? &dialog->BeginVariant() : _redoVariant;
        if (!target) return CloseDialog();
        // The back answer is itself the step entered: going back swaps the two ends of the history.
        ViewVariant(*target, LastIndex(*target));
        return;
    }
    _redoVariant = _currentVariant;
    _currentVariant = &variant;
    // Must precede ViewMessage, which builds the new buttons at once when the variant has a single
    // message; clearing later would remove them.
    ClearAnswers();
    ViewMessage(_currentMessage);
}

void DialogView::ViewMessage(std::int32_t index) {
    // A press may arrive while an automatic advance is waiting. Left running, it would show the
    // same message again later and, if that is the last one, add a second set of buttons.
    _nextMessageRoutine.Stop();
    _currentMessage = index;
    DialogVariant& variant = *_currentVariant;
    // Answers are built only on reaching the last index exactly. With three messages, a press at
    // index 2 moves to 3, which matches nothing, so the text and the buttons stay as they are.
    if (index == LastIndex(variant)) BuildAnswers();
    if (index < 0 || index > LastIndex(variant)) return;
    const Message& message = variant.Data.Messages[static_cast<std::size_t>(index)];
    if (Engine::Text* title = _titleLabel.Get()) title->SetText(message.Title);
    if (Engine::Text* text = _textLabel.Get()) text->SetText(message.Text);
    TraceWrite("dialog.message", {{"index", index}, {"title", message.Title}, {"text", message.Text}});
    if (message.AutoSwipe) _nextMessageRoutine = Engine::StartRoutine(*this, NextMessageAfter(message.TimeAutoSwipe, index + 1));
}

Engine::Routine DialogView::NextMessageAfter(float seconds, std::int32_t index) {
    co_await Engine::WaitSeconds{seconds};
    // Emptied first because ViewMessage stops whatever this handle names, which would be the very
    // routine making the call.
    _nextMessageRoutine = {};
    ViewMessage(index);
}

void DialogView::BuildAnswers() {
    QuestSystem::QuestManager* manager = _questManager.Get();
    const QuestSystem::QuestData* record = manager ? manager->QuestData() : nullptr;
    const std::int32_t step = manager ? manager->CurrentStep() : -1;
    const DialogVariantView* original = _variantViewTemplate.Get();
    Engine::RectTransform* container = _variantsContainer.Get();
    if (!original || !container) {
        Engine::Log::Error("DialogView on \"" + GetGameObject().Name() +
                           "\": its choice-button template or answer container is gone; no answers are shown");
        return;
    }
    nlohmann::json titles = nlohmann::json::array();
    for (DialogVariant* answer : _currentVariant->NextVariants()) {
        if (!IsOffered(*answer, record, step)) continue;
        Engine::GameObject& copy = GetWorld().Instantiate(original->GetGameObject(), &container->GetTransform());
        // Numbers count the offered answers, not their places in the variant: if the second of
        // three is refused, the third becomes "Answer 1".
        copy.SetName("Answer " + std::to_string(_variantViews.size()));
        copy.SetActive(true);
        auto* view = copy.GetComponent<DialogVariantView>();
        _variantViews.emplace_back(view);
        Engine::Button* button = view->_button.Get();
        // Drops listeners copied from the template, leaving the one added below. That one captures
        // the variant itself, not an entry of the list, which is recomputed on each read.
        button->OnClick.RemoveAllListeners();
        button->OnClick.AddListener([this, answer] {
            TraceWrite("dialog.answer", {{"title", answer->Data.DialogTitle}});
            ViewVariant(*answer, 0);
        });
        view->_label->SetText(answer->Data.DialogTitle);
        titles.push_back(answer->Data.DialogTitle);
    }
    TraceWrite("dialog.answers", {{"titles", std::move(titles)}});
}

void DialogView::ClearAnswers() {
    // Often reached from a click on one of these buttons. A reference is tested because its button
    // may already be gone.
    for (const Engine::Ref<DialogVariantView>& view : _variantViews)
        if (view) {
            view->GetGameObject().SetActive(false);  // out of hit tests and scripts at once
            GetWorld().Destroy(&view->GetGameObject());
        }
    _variantViews.clear();
}

void DialogView::TraceWrite(const char* kind, const nlohmann::json& fields) const {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording())
        trace.Write(kind, fields);
    else
        trace.Write(kind);
}

}  // namespace Velkor::DialogSystem
