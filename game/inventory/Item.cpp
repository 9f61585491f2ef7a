#include "game/inventory/Item.h"

#include "engine/core/Errors.h"

namespace Velkor::InventorySystem {

std::shared_ptr<IItem> BaseItemData::CreateItem() const {
    if (!ItemTemplate)
        throw Engine::InvalidOperation("item " + std::to_string(ID) + " (" + Title + ") has no item template");
    return ItemTemplate->CreateInstance(*this);
}

}  // namespace Velkor::InventorySystem
