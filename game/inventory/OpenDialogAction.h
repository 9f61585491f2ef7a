#pragma once
/// The item action that opens a dialog on the level's dialog screen: a letter, a photograph.

#include "game/dialogs/Dialog.h"
#include "game/inventory/ItemActions.h"

namespace Velkor::InventorySystem {

class OpenDialogAction final : public GeneralAction {
public:
    Engine::Ref<DialogSystem::Dialog> _dialog;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_dialog", _dialog, {.required = true}); }
    /// Shows `_dialog` on the loaded level's dialog view (an inactive one too); a level without a
    /// view gets an error line.
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

}  // namespace Velkor::InventorySystem
