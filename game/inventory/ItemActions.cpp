/*
 * Runs what happens when an item is used. UseItem finds the usable item in a slot and calls its
 * use action, which runs one general action, possibly a group of more, and then takes a piece from
 * the slot or leaves it. Item, slot and inventory are handed down the tree as they are, so an
 * inner action can change the slot before the outer one looks at it again. A content check walks
 * the same tree to find items that could not be made.
 */
#include "game/inventory/ItemActions.h"

#include <nlohmann/json.hpp>

#include "engine/content/Validation.h"
#include "engine/core/Errors.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/core/GameInstaller.h"

namespace Velkor::InventorySystem {
namespace {

const auto kGeneral = Engine::RegisterType<GeneralAction>().NotCreatable();
const auto kUse = Engine::RegisterType<UsableItem::IItemAction>().NotCreatable().Base<GeneralAction>();
const auto kGroup = Engine::RegisterType<GroupAction>().Base<GeneralAction>();
const auto kAdd = Engine::RegisterType<AddItemAction>().Base<GeneralAction>();
const auto kRemove = Engine::RegisterType<RemoveItemAction>().Base<GeneralAction>();
const auto kSignal = Engine::RegisterType<SendSignalAction>().Base<GeneralAction>();
const auto kDebugLog = Engine::RegisterType<DebugLog>().Base<GeneralAction>();
const auto kSingleDelete = Engine::RegisterType<SingleDeleteAction>().Base<UsableItem::IItemAction>();
const auto kNotDelete = Engine::RegisterType<NotDeleteAction>().Base<UsableItem::IItemAction>();
const auto kCollection = Engine::RegisterType<ItemsCollection>();
const auto kClear = Engine::RegisterType<ClearInventory>();

// Walks the general actions under `action`, depth first.
template <class Visit>
void ForEachAction(const GeneralAction* action, Visit&& visit) {
    // Inner actions are optional, so an empty one simply ends its branch.
    if (!action) return;
    visit(*action);
    // These are the classes here that hold inner actions. A new class that wraps others needs its
    // own branch, or the content check will not see what lies inside it.
    if (const auto* group = dynamic_cast<const GroupAction*>(action))
        for (const auto& inner : group->OnUseActions) ForEachAction(inner.get(), visit);
    else if (const auto* single = dynamic_cast<const SingleDeleteAction*>(action))
        ForEachAction(single->OnUseAction.get(), visit);
    else if (const auto* keep = dynamic_cast<const NotDeleteAction*>(action))
        ForEachAction(keep->OnUseAction.get(), visit);
}

// An action's item must be able to make items; checked across files, as the item named may be the
// one whose template holds the action.
const auto kMakeable = Engine::RegisterContentCheck("items of item actions", [](Engine::ContentCheckContext& c) {
    for (const BaseItemData* data : c.Assets<BaseItemData>()) {
        const auto* usable = dynamic_cast<const UsableItem*>(data->ItemTemplate.get());
        if (!usable) continue;
        ForEachAction(usable->OnUseAction.get(), [&c](const GeneralAction& action) {
            const auto* counted = dynamic_cast<const ItemCountAction*>(&action);
            // An empty reference is passed over because CheckItemCount refuses it already.
            // Removing actions are checked too, since they also call CreateItem, and a count of 0
            // makes no difference to that call.
            if (counted && counted->_itemData && !counted->_itemData->ItemTemplate)
                c.Error(c.PlaceOf(&counted->_itemData),
                        "item " + counted->_itemData->AssetPath() + " has no ItemTemplate: no item can be made of it");
        });
    }
});

}  // namespace

void GroupAction::Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) {
    // A copy: an action may not change the group, but the group must not change under the walk.
    const std::vector<std::shared_ptr<GeneralAction>> actions = OnUseActions;
    for (const auto& action : actions)
        if (action) action->Invoke(item, slot, inventory);
}

void CheckItemCount(const Engine::Ref<BaseItemData>& itemData, std::int32_t count) {
    if (itemData.IsEmpty()) throw Engine::FieldError("_itemData", "an item action needs its item (_itemData)");
    if (count < 0) throw Engine::FieldError("_count", "_count must not be negative, got " + std::to_string(count));
}

void ItemCountAction::OnValidate() const { CheckItemCount(_itemData, _count); }

void AddItemAction::Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory& inventory) {
    int last = 0;
    inventory.TryAddItem(_itemData->CreateItem(), _count, last, true);
}

void RemoveItemAction::Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory& inventory) {
    int last = 0;
    // The new item only tells the inventory which kind to remove: items match by the ID of their
    // data, so it stands for the ones in the slots.
    inventory.TryRemoveItem(_itemData->CreateItem(), _count, last);
}

void SendSignalAction::Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory&) { _identifierReference.Fire(); }

void DebugLog::Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory&) { Engine::Log::Info(_message); }

void SingleDeleteAction::Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) {
    // The inner action runs before the piece is consumed. With 3 pieces in the slot, an inner
    // action that takes 2 of them leaves 1 to consume here; one that takes all 3 leaves none.
    if (OnUseAction) OnUseAction->Invoke(item, slot, inventory);
    // What the slot holds now: the inner action may have taken the last piece already, and
    // then there is nothing left to consume.
    const std::shared_ptr<IItem> held = slot->Item();
    if (!held) return;
    int last = 0;
    inventory.TryRemoveItem(slot, held, 1, last);
}

void SingleDeleteAction::Invoke(UsableItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) {
    // The cast selects the general overload; without it this method would call itself without end.
    Invoke(static_cast<IItem&>(item), slot, inventory);
}

void NotDeleteAction::Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) {
    // This class takes nothing itself, but an inner RemoveItemAction can still remove pieces of
    // the used item.
    if (OnUseAction) OnUseAction->Invoke(item, slot, inventory);
}

void NotDeleteAction::Invoke(UsableItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) {
    Invoke(static_cast<IItem&>(item), slot, inventory);
}

void ClearInventory::Start() {
    // The player's inventory must be set before this runs; if it is null, nothing is cleared and
    // there is no second try.
    if (GameInstaller::PlayerInventory) GameInstaller::PlayerInventory->Clear();
}

bool UseItem(const std::shared_ptr<Slot>& slot, Inventory& inventory, Engine::Trace* trace) {
    if (!slot) return false;
    const std::shared_ptr<Slot> held = slot;              // the inventory may drop the slot as it shrinks
    const std::shared_ptr<IItem> item = held->Item();     // and the slot its item as it empties
    const auto usable = std::dynamic_pointer_cast<UsableItem>(item);
    if (!usable) return false;
    // OnValidate refuses such an item in content, but the constructor accepts a null action, so an
    // item built in code can still arrive here without one.
    if (!usable->OnUseAction)
        throw Engine::InvalidOperation("the usable item " + usable->Data().AssetPath() + " has no use action");
    usable->OnUseAction->Invoke(*usable, held, inventory);
    if (trace) {
        // The fields are built only while recording. The count is read after the action, so using
        // one of 3 pieces through a SingleDeleteAction with no inner action writes 2.
        if (trace->IsRecording())
            trace->Write("item.use", {{"item", usable->Data().AssetPath()}, {"count", held->Count()}});
        else
            trace->Write("item.use");
    }
    return true;
}

}  // namespace Velkor::InventorySystem
