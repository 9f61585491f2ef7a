#pragma once
/// The dialog screen: shows one dialog at a time, message by message, then the answers its
/// current variant offers as choice buttons. A press anywhere on the screen's area advances (the
/// choice buttons take their own presses); messages may advance by themselves in scaled time.
/// While it is open the player cannot move.
///
/// Trace: `dialog.open`, `dialog.message`, `dialog.answers`, `dialog.answer`, `dialog.close`
/// (docs/trace.md).

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "game/dialogs/Dialog.h"

namespace Velkor {
class UISelector;
namespace EntitySystem {
class Player;
}
namespace QuestSystem {
class QuestManager;
}
}  // namespace Velkor

namespace Velkor::DialogSystem {

/// One choice button (the component of the choice-button template).
class DialogVariantView final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Text> _label;
    Engine::Ref<Engine::Button> _button;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_label", _label, {.required = true});
        v.Field("_button", _button, {.required = true});
    }
};

class DialogView final : public Engine::Reflected<>, public Engine::IPointerDownHandler {
public:
    void Reflect(Engine::FieldVisitor& v);

    /// Keeps the switcher and registers the view's object as one of its screens; the player and
    /// the level's quest manager are optional (without a manager answers see step −1 and no record).
    void Initialize(UISelector& uiSelector, EntitySystem::Player* player, QuestSystem::QuestManager* questManager);
    static const Engine::DI::Injectable<DialogView> Injection;

    /// Opens `dialog` at its begin variant; none is an error line and nothing opens.
    void ShowDialog(Dialog* dialog);
    /// Hides the screen and gives the player control back; the choice buttons stay until the next
    /// variant is entered.
    void CloseDialog();
    /// Shows the dialog set in the editor ("ShowDialogEditor").
    void ShowDialogEditor();

    /// A press anywhere on the view's area shows the next message.
    void OnPointerDown(const Engine::PointerEvent& event) override;

    // Where the conversation is.
    Dialog* CurrentDialog() const { return _dialog.Get(); }
    DialogVariant* CurrentVariant() const { return _currentVariant; }
    std::int32_t CurrentMessage() const { return _currentMessage; }
    const std::vector<Engine::Ref<DialogVariantView>>& VariantViews() const { return _variantViews; }

    Engine::Ref<Dialog> _dialog;
    Engine::Ref<Engine::Text> _titleLabel;
    Engine::Ref<Engine::Text> _textLabel;
    Engine::Ref<Engine::RectTransform> _variantsContainer;
    Engine::Ref<DialogVariantView> _variantViewTemplate;

private:
    void ViewVariant(DialogVariant& variant, std::int32_t changeMessage);
    void ViewMessage(std::int32_t index);
    void BuildAnswers();
    void ClearAnswers();
    Engine::Routine NextMessageAfter(float seconds, std::int32_t index);
    void TraceWrite(const char* kind, const nlohmann::json& fields) const;

    Engine::Ref<EntitySystem::Player> _player;
    Engine::Ref<QuestSystem::QuestManager> _questManager;
    UISelector* _uiSelector = nullptr;
    std::vector<Engine::Ref<DialogVariantView>> _variantViews;
    DialogVariant* _redoVariant = nullptr;
    DialogVariant* _currentVariant = nullptr;
    std::int32_t _currentMessage = 0;
    Engine::RoutineHandle _nextMessageRoutine;
    Engine::ScopedConnection _command;
};

}  // namespace Velkor::DialogSystem
