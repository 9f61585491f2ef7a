/*
 * Moves counted items in and out of an ordered list of slots, and checks, reads and writes the
 * stored form of that list. Inventory walks its slots and hands each one the count still to be
 * placed or taken; the slot does what it can and returns the remainder through lastCount, which
 * becomes the next request. The slot changes and raises its own event first, then Inventory raises
 * one for the same change. Growth goes through AddSlot, shrinking through ShrinkIfEmptyGeneral,
 * and shrinking stops at _minCapacity, which construction sets.
 */
#include "game/inventory/Inventory.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/content/RecordSerializer.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"

namespace Velkor::InventorySystem {

// ---- The stored form ----------------------------------------------------------------------------

void Inventory::InventoryData::CheckRecord(Engine::RecordCheck& check) const {
    // A record without a slot array passes here; the Inventory constructor then refuses it unless
    // Resizable is true.
    if (!Slots) return;
    for (std::size_t i = 0; i < Slots->size(); ++i) {
        const std::string at = "/Slots/" + std::to_string(i);
        const Slot* slot = (*Slots)[i].get();
        if (!slot) {
            check.Fail(at, "expected a slot, got null");
            continue;
        }
        // The checks are independent, so one slot can fail twice: a count of -2 without an item is
        // reported by both count checks.
        if (slot->Count() < 0)
            check.Fail(at + "/Count", "a count is never negative, got " + std::to_string(slot->Count()));
        if (!slot->Item() && slot->Count() != 0)
            check.Fail(at + "/Count", "a slot without an item holds 0, got " + std::to_string(slot->Count()));
        if (slot->Item() && !slot->Item()->HasData())
            check.Fail(at + "/Item/ConcreteData", "an item needs its data asset, got none");
    }
}

// ---- Slot ---------------------------------------------------------------------------------------

bool Slot::CanAddItem(const IItem& item, int count, int& lastCount, int& addedCount) const {
    // The outputs are set for a refusal first, so an early return leaves nothing added and the
    // whole request left over.
    addedCount = 0;
    lastCount = count;
    const BaseItemData& data = item.Data();
    if (_itemGroup != InventorySystem::ItemGroup::Any && !SharesBits(_itemGroup, data.Group())) return false;
    // An item left with count 0 does not block the slot, so a different item may take its place.
    if (_item && _count != 0) {
        if (_item->Data().ID != data.ID) return false;
        if (_count >= _item->Data().MaxCount()) return false;
    }
    // With 6 held, a maximum of 10 and 7 offered, 4 are added and 3 are left. The result is true
    // even if 0 were added, so callers must look at the counts too.
    addedCount = std::max(0, std::min(count, data.MaxCount() - _count));  // a slot never takes less than 0
    lastCount = count - addedCount;
    return true;
}

bool Slot::CanAddItem(const IItem& item, int count, int& lastCount) const {
    int added = 0;
    return CanAddItem(item, count, lastCount, added);
}

bool Slot::TryAddItem(const std::shared_ptr<IItem>& item, int count, int& lastCount) {
    int added = 0;
    if (!CanAddItem(*item, count, lastCount, added)) return false;
    // The pointer is replaced even when the slot already holds the same ID, so after a merge it
    // refers to the instance added last. Both fields change before the event, so listeners read
    // the new state.
    _item = item;
    _count += added;
    OnAddedItem.Raise(item, added);
    return true;
}

void Slot::RemoveItem(int count, int& lastCount) {
    const int removed = std::min(count, _count);
    // Keeps the item for the event, since the slot drops its own pointer when the count reaches 0.
    std::shared_ptr<IItem> previous = _item;
    _count -= removed;
    if (_count == 0) _item.reset();
    lastCount = count - removed;
    OnRemovedItem.Raise(previous, removed);
}

void Slot::RemoveItem() {
    int last = 0;
    RemoveItem(_count, last);
}

// Compares IDs and not pointers, so another instance of the same item will do. On a mismatch no
// event is raised.
bool Slot::TryRemoveItem(const IItem& item, int count, int& lastCount) {
    if (_item && _item->Data().ID == item.Data().ID) {
        RemoveItem(count, lastCount);
        return true;
    }
    lastCount = count;
    return false;
}

// ---- Inventory ----------------------------------------------------------------------------------

Inventory::Inventory(bool resizable, const std::vector<std::shared_ptr<Slot>>* slots)
    : _minCapacity(slots ? static_cast<int>(slots->size()) : 0), _resizable(resizable) {
    // Null and an empty list differ: an empty list is accepted even for a fixed inventory and
    // gives one with no slots.
    if (!slots) {
        if (!resizable) throw std::invalid_argument("Inventory created with zero size and don't resizable");
        return;
    }
    // Construction places the given slots even in an inventory that may not grow later.
    for (const auto& slot : *slots) {
        _slots.push_back(slot);
        SortSlots();
        OnAddedSlot.Raise(slot);
    }
}

namespace {
// The temporary lives to the end of the delegating constructor's full-expression.
const std::vector<std::shared_ptr<Slot>>* AddressOf(const std::vector<std::shared_ptr<Slot>>& slots) { return &slots; }
}  // namespace

// The slots are shared with the record and not cloned, so items added to this inventory also show
// in the data it was built from.
Inventory::Inventory(const InventoryData& data)
    : Inventory(data.Resizable, data.Slots ? &*data.Slots : nullptr) {}

Inventory::Inventory(bool resizable, const std::vector<Slot::SlotGroupData>& slotGroupsData)
    : Inventory(resizable, AddressOf(GetEnumeratorByGroups(slotGroupsData))) {}

std::vector<std::shared_ptr<Slot>> Inventory::GetEnumeratorByGroups(const std::vector<Slot::SlotGroupData>& groups) {
    std::vector<std::shared_ptr<Slot>> slots;
    for (const auto& group : groups)
        for (std::int32_t i = 0; i < group.Count; ++i) slots.push_back(std::make_shared<Slot>(group.Visible, group.ItemGroup));
    return slots;
}

// Any is tested before the bits are compared, so it sorts last whatever its numeric value. Groups
// with bits 1 and 4 plus a general slot come out as 4, 1, Any.
int Inventory::SlotComparer(const Slot& x, const Slot& y) {
    if (x.ItemGroup() == y.ItemGroup()) return 0;
    if (x.ItemGroup() == ItemGroup::Any) return 1;
    if (y.ItemGroup() == ItemGroup::Any) return -1;
    return ToBits(x.ItemGroup()) < ToBits(y.ItemGroup()) ? 1 : -1;
}

void Inventory::SortSlots() {
    // Stable, so that a slot added by growth lands at the end among the general slots.
    std::stable_sort(_slots.begin(), _slots.end(), [](const auto& a, const auto& b) { return SlotComparer(*a, *b) < 0; });
}

// Sorting comes before the event, so listeners find the slot at its final position, which need not
// be the end.
std::shared_ptr<Slot> Inventory::AddSlot(std::shared_ptr<Slot> slot) {
    if (!_resizable) throw Engine::InvalidOperation("AddSlot: Inventory has not resizable");
    _slots.push_back(slot);
    SortSlots();
    OnAddedSlot.Raise(slot);
    return slot;
}

std::shared_ptr<Slot> Inventory::AddSlot(bool visible, ItemGroup itemGroup) {
    return AddSlot(std::make_shared<Slot>(visible, itemGroup));
}

// False does not mean that nothing happened: items already placed stay placed. With a maximum of
// 10 and one empty slot, adding 15 without growth places 10, sets lastCount to 5 and returns
// false.
bool Inventory::TryAddItem(const std::shared_ptr<IItem>& item, int count, int& lastCount, bool tryResize) {
    lastCount = count;
    // AddItemWithResize calls back with tryResize false, which ends the recursion. It places
    // everything or throws, hence the 0.
    if (_resizable && tryResize) {
        AddItemWithResize(item, count);
        lastCount = 0;
        return true;
    }
    int rest = count;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        const std::shared_ptr<Slot> slot = _slots[i];
        if (!slot->TryAddItem(item, rest, lastCount)) {
            lastCount = rest;
            continue;
        }
        OnAddedItem.Raise(slot, item, rest - lastCount);
        rest = lastCount;
        if (rest == 0) return true;
    }
    lastCount = rest;
    return false;
}

// Fills the existing slots before opening new ones. With a maximum of 10 and one slot already
// holding 4, adding 25 puts 6 into that slot, then 10 and 9 into two new slots.
void Inventory::AddItemWithResize(const std::shared_ptr<IItem>& item, int count) {
    if (!_resizable) throw Engine::InvalidOperation("AddItemWithResize: Inventory has not resizable");
    int rest = 0;
    if (TryAddItem(item, count, rest, false)) return;
    while (rest >= 1) {
        const std::shared_ptr<Slot> slot = AddSlot(true, ItemGroup::Any);
        int after = rest;
        slot->TryAddItem(item, rest, after);
        OnAddedItem.Raise(slot, item, rest - after);
        // Without this the loop would add slots without end for an item whose maximum count is 0,
        // as each slot accepts it but takes none.
        if (after == rest) throw std::overflow_error("a new general slot took none of " + std::to_string(rest) + " items");
        rest = after;
    }
}

// Special slots stay even when empty. The _resizable test must come first, because TryRemoveSlot
// throws for a fixed inventory.
void Inventory::ShrinkIfEmptyGeneral(const std::shared_ptr<Slot>& slot) {
    if (_resizable && slot->Count() == 0 && slot->ItemGroup() == ItemGroup::Any &&
        static_cast<int>(_slots.size()) > _minCapacity)
        TryRemoveSlot(slot, false, false);
}

// Takes from the front of the list and, like adding, can return false after a partial removal.
// With general slots of 3 and 5 and a capacity of 1, removing 6 empties and drops the first slot,
// then takes 3 from the one that moved into its place.
bool Inventory::TryRemoveItem(const std::shared_ptr<IItem>& item, int count, int& lastCount) {
    lastCount = count;
    int rest = count;
    for (std::size_t i = 0; i < _slots.size();) {
        const std::shared_ptr<Slot> slot = _slots[i];
        if (!slot->TryRemoveItem(*item, rest, lastCount)) {
            ++i;
            continue;
        }
        OnRemovedItem.Raise(slot, item, rest - lastCount);
        const std::size_t before = _slots.size();
        ShrinkIfEmptyGeneral(slot);
        if (_slots.size() == before) ++i;  // a removed slot's followers shift into its place
        rest = lastCount;
        if (rest == 0) return true;
    }
    lastCount = rest;
    return false;
}

// False covers a different item and also a slot that held too few; in the second case its content
// is still taken out.
bool Inventory::TryRemoveItem(const std::shared_ptr<Slot>& slot, const std::shared_ptr<IItem>& item, int count,
                              int& lastCount) {
    lastCount = count;
    if (!slot->TryRemoveItem(*item, count, lastCount)) return false;
    OnRemovedItem.Raise(slot, item, count - lastCount);
    ShrinkIfEmptyGeneral(slot);
    return lastCount == 0;
}

bool Inventory::TryClearSlot(const std::shared_ptr<Slot>& slot) {
    if (!slot->Item()) return false;
    const std::shared_ptr<IItem> item = slot->Item();  // the slot drops it as it empties
    int last = 0;
    return TryRemoveItem(slot, item, slot->Count(), last);
}

void Inventory::Clear() {
    // Runs from the end because TryClearSlot may drop the slot it empties, and this way the slots
    // still to be visited do not shift. The bound is tested again because event listeners run
    // inside the call.
    for (std::size_t i = _slots.size(); i-- > 0;) {
        if (i >= _slots.size()) continue;
        const std::shared_ptr<Slot> slot = _slots[i];
        TryClearSlot(slot);
    }
}

bool Inventory::TryRemoveSlot(const std::shared_ptr<Slot>& slot, bool checkItem, bool tryMoveItems) {
    if (!_resizable) throw Engine::InvalidOperation("RemoveSlot: Inventory has not resizable");
    if (checkItem && slot->Item()) return false;
    const std::shared_ptr<Slot> keep = slot;  // the caller's reference may be the list entry itself
    // One entry per call, as one event tells of one removal (a slot may be listed twice).
    if (const auto entry = std::find(_slots.begin(), _slots.end(), keep); entry != _slots.end()) _slots.erase(entry);
    OnRemovedSlot.Raise(keep);
    // The entry has already left the list, so the items look for room in the remaining slots and
    // open general ones when those are full.
    if (tryMoveItems && keep->Item()) {
        int last = 0;
        TryAddItem(keep->Item(), keep->Count(), last, true);
    }
    return true;
}

std::vector<std::shared_ptr<Slot>> Inventory::GetSlots(ItemGroup itemGroup, bool onlyVisible) const {
    std::vector<std::shared_ptr<Slot>> result;
    for (const auto& slot : _slots)
        if (SharesBits(slot->ItemGroup(), itemGroup) && (!onlyVisible || slot->Visible())) result.push_back(slot);
    return result;
}

std::vector<std::shared_ptr<Slot>> Inventory::GetSlots(const BaseItemData& data, ItemGroup itemGroup,
                                                       bool onlyVisible) const {
    std::vector<std::shared_ptr<Slot>> result;
    for (const auto& slot : GetSlots(itemGroup, onlyVisible)) {
        const std::int32_t id = slot->Item() ? slot->Item()->Data().ID : -1;
        if (id == data.ID) result.push_back(slot);
    }
    return result;
}

}  // namespace Velkor::InventorySystem

namespace Engine::Internal {

// Builds the list aside and moves it in at the end, so a failed element leaves the old value in
// place.
bool SlotListField::Read(const nlohmann::json& json, void* value, ReadContext& context) const {
    auto& slots = *static_cast<Value*>(value);
    if (json.is_null()) {
        slots.reset();
        return true;
    }
    if (!json.is_array()) return context.Expected(json);
    std::vector<std::shared_ptr<Velkor::InventorySystem::Slot>> read;
    read.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        auto slot = std::make_shared<Velkor::InventorySystem::Slot>();
        if (!context.Read(json[i], std::to_string(i), *slot)) return false;
        read.push_back(std::move(slot));
    }
    slots = std::move(read);
    return true;
}

// A missing list becomes null and an empty one an empty array, which Read keeps apart.
void SlotListField::Write(const void* value, WriteContext& context) const {
    const auto& slots = *static_cast<const Value*>(value);
    if (!slots) {
        context.Out().Null();
        return;
    }
    context.Out().BeginArray();
    for (const auto& slot : *slots) context.Write(*slot);
    context.Out().EndArray();
}

// Makes new Slot objects so that the two lists share none. The source and target must be different
// objects, since emplace discards the target's old list before the source is read.
void SlotListField::Copy(const void* from, void* to) const {
    const auto& source = *static_cast<const Value*>(from);
    auto& target = *static_cast<Value*>(to);
    if (!source) {
        target.reset();
        return;
    }
    target.emplace();
    for (const auto& slot : *source) {
        auto copy = std::make_shared<Velkor::InventorySystem::Slot>();
        CopyValue(*slot, *copy);
        target->push_back(std::move(copy));
    }
}

}  // namespace Engine::Internal
