#pragma once
/// The actions a used item runs, authored as a small tree in the item's template: a use action
/// (`SingleDeleteAction`, `NotDeleteAction`) that decides whether a piece is consumed, around one
/// general action, which may be a `GroupAction` of general actions. Actions ignore the answers of
/// the inventory operations they make.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/TypeRegistry.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Item.h"
#include "game/signals/Signals.h"

namespace Engine {
class Trace;
}

namespace Velkor::InventorySystem {

using GeneralAction = IItem::IItemAction;

/// Throws a FieldError unless `itemData` is set and `count` is 0 or more: what every action that
/// gives or takes items needs, in items and in dialogs alike.
void CheckItemCount(const Engine::Ref<BaseItemData>& itemData, std::int32_t count);

/// Runs each action in array order with the same arguments; empty entries are skipped.
class GroupAction final : public GeneralAction {
public:
    std::vector<std::shared_ptr<GeneralAction>> OnUseActions;
    void Reflect(Engine::FieldVisitor& v) { v.Field("OnUseActions", OnUseActions); }
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// What the actions that add and remove items share: the item and how many.
class ItemCountAction : public GeneralAction {
public:
    Engine::Ref<BaseItemData> _itemData;
    std::int32_t _count = 0;
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_itemData", _itemData);
        v.Field("_count", _count);
    }
    /// An empty `_itemData` or a negative `_count` is refused.
    void OnValidate() const;
};

/// Adds `_count` of a new item of `_itemData` (growing the inventory if need be).
class AddItemAction final : public ItemCountAction {
public:
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// Removes up to `_count` of `_itemData`'s item; a shortfall is no error.
class RemoveItemAction final : public ItemCountAction {
public:
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// Fires its signal.
class SendSignalAction final : public GeneralAction {
public:
    SignalsSystem::IdentifierReference _identifierReference;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_identifierReference", _identifierReference); }
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// Writes `_message` to the debug log.
class DebugLog final : public GeneralAction {
public:
    std::string _message;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_message", _message); }
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// Runs its general action, then takes one piece of the used item out of its slot (shrinking the
/// inventory by the usual rule). When the action itself emptied the slot, nothing more is taken.
class SingleDeleteAction final : public UsableItem::IItemAction {
public:
    std::shared_ptr<GeneralAction> OnUseAction;
    void Reflect(Engine::FieldVisitor& v) { v.Field("OnUseAction", OnUseAction); }
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
    void Invoke(UsableItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// Runs its general action; the item stays.
class NotDeleteAction final : public UsableItem::IItemAction {
public:
    std::shared_ptr<GeneralAction> OnUseAction;
    void Reflect(Engine::FieldVisitor& v) { v.Field("OnUseAction", OnUseAction); }
    void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
    void Invoke(UsableItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override;
};

/// A catalogue of item assets, for authoring; no game logic reads it.
class ItemsCollection final : public Engine::DataAsset {
public:
    std::vector<Engine::Ref<BaseItemData>> _items;
    const std::vector<Engine::Ref<BaseItemData>>& Items() const { return _items; }
    void Reflect(Engine::FieldVisitor& v) { v.Field("_items", _items); }
};

/// Empties the player's inventory on its first frame.
class ClearInventory final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Start() override;
};

/// Uses the item in `slot` of `inventory` (the inventory screen's use button): a `UsableItem` runs
/// its use action's typed `Invoke` and answers true; any other item (or an empty slot) answers
/// false. Traces `item.use` with the item's asset path and the count left in the slot.
bool UseItem(const std::shared_ptr<Slot>& slot, Inventory& inventory, Engine::Trace* trace = nullptr);

}  // namespace Velkor::InventorySystem
