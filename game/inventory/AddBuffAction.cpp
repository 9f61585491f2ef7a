/*
 * An item action that passes its configured buff to the game-wide buff holder, whatever item, slot
 * or inventory it is invoked with.
 */
#include "game/inventory/AddBuffAction.h"

#include "engine/core/Errors.h"
#include "game/core/GameInstaller.h"
#include "game/progression/PlayerBuffing.h"

namespace Velkor::InventorySystem {
namespace {
const auto kRegistered = Engine::RegisterType<AddBuff>().Base<GeneralAction>();
}  // namespace

void AddBuff::Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory&) {
    if (!_buff) throw Engine::InvalidOperation("AddBuff: the item action has no buff (_buff)");
    // The holder is a static pointer, so using the action before it is set ends in this error, not
    // a null dereference.
    if (!GameInstaller::PlayerBuffing)
        throw Engine::InvalidOperation("AddBuff: there is no buff holder; the game installer makes it");
    GameInstaller::PlayerBuffing->AddBuff(_buff);
}

}  // namespace Velkor::InventorySystem
