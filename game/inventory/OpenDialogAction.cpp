/*
 * Opens a dialog when an item is used, by finding the dialog view in the level's world; the item,
 * slot and inventory play no part.
 */
#include "game/inventory/OpenDialogAction.h"

#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "game/dialogs/DialogActions.h"
#include "game/dialogs/DialogView.h"

namespace Velkor::InventorySystem {
namespace {
const auto kRegistered = Engine::RegisterType<OpenDialogAction>().Base<GeneralAction>();
}  // namespace

void OpenDialogAction::Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory&) {
    Engine::World* world = DialogSystem::LevelWorld("OpenDialogAction");
    // The caller is not told of an early return, so a SingleDeleteAction around this one still
    // consumes the piece.
    if (!world) return;
    DialogSystem::DialogView* view = world->FindObjectOfType<DialogSystem::DialogView>(true);
    if (!view) {
        Engine::Log::Error("OpenDialogAction: the level has no dialog screen (DialogView)");
        return;
    }
    view->ShowDialog(_dialog.Get());
}

}  // namespace Velkor::InventorySystem
