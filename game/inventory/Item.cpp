/*
 * Registers the item classes as content types and checks item data and usable items when they are
 * validated. CreateItem leaves the making of an item to the data's template.
 */
#include "game/inventory/Item.h"

#include <stdexcept>
#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"

namespace Velkor::InventorySystem {
namespace {
const auto kData = Engine::RegisterType<BaseItemData>();
const auto kItem = Engine::RegisterType<IItem>().NotCreatable();
const auto kBaseItem = Engine::RegisterType<BaseItem>().Base<IItem>();
const auto kUsableItem = Engine::RegisterType<UsableItem>().Base<IItem>();
}  // namespace

void BaseItemData::OnValidate() {
    if (_maxCount < 1) throw std::invalid_argument("MaxCount must be at least 1, got " + std::to_string(_maxCount));
    // The data is kept without its template, so the mismatch surfaces only when CreateItem is
    // called, which then throws.
    if (ItemTemplate && !ItemTemplate->CanCreate(*this)) ItemTemplate.reset();
}

void UsableItem::OnValidate() const {
    if (!OnUseAction) throw Engine::FieldError("OnUseAction", "a usable item needs a use action");
}

std::shared_ptr<IItem> BaseItemData::CreateItem() const {
    if (!ItemTemplate)
        throw Engine::InvalidOperation("item " + std::to_string(ID) + " (" + Title + ") has no item template");
    return ItemTemplate->CreateInstance(*this);
}

}  // namespace Velkor::InventorySystem
