#pragma once
/// The item action that starts a buff: a potion, a ration. The buff record is the action's own and
/// is used by reference, so every piece of the item shares its one timer.

#include <memory>

#include "game/inventory/ItemActions.h"
#include "game/progression/StatsBuff.h"

namespace Velkor::InventorySystem {

class AddBuff final : public GeneralAction {
public:
    std::shared_ptr<StatsBuff> _buff;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_buff", _buff); }
    /// Hands `_buff` to the project's buff holder (`GameInstaller::PlayerBuffing`); without a
    /// buff or a holder this is an InvalidOperation.
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

}  // namespace Velkor::InventorySystem
