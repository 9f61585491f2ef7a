#pragma once
/// The player's store of items: an ordered list of slots with first-fit adding, growth by general
/// slots when resizable, and shrinking back to the built capacity.
///
/// Events are raised synchronously inside the operation, right after the change they report;
/// subscribers must not add or remove slots from within an item event.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/content/CustomField.h"
#include "engine/events/Event.h"
#include "game/inventory/Item.h"

namespace Engine {
class RecordCheck;
}

namespace Velkor::InventorySystem {

class Slot {
public:
    using AddedItem = Engine::Event<const std::shared_ptr<IItem>&, int>;
    using RemovedItem = Engine::Event<const std::shared_ptr<IItem>&, int>;

    /// A run of equal slots for building an inventory.
    struct SlotGroupData {
        SlotGroupData() = default;
        SlotGroupData(bool visible, InventorySystem::ItemGroup itemGroup, std::int32_t count)
            : Visible(visible), ItemGroup(itemGroup), Count(count) {}
        bool Visible = true;
        InventorySystem::ItemGroup ItemGroup = InventorySystem::ItemGroup::Any;
        std::int32_t Count = 0;

        void Reflect(Engine::FieldVisitor& v) {
            v.Field("Visible", Visible);
            v.Field("ItemGroup", ItemGroup);
            v.Field("Count", Count);
        }
    };

    Slot() = default;
    Slot(bool visible, InventorySystem::ItemGroup itemGroup) : _visible(visible), _itemGroup(itemGroup) {}

    const std::shared_ptr<IItem>& Item() const { return _item; }
    void SetItem(std::shared_ptr<IItem> item) { _item = std::move(item); }
    std::int32_t Count() const { return _count; }
    void SetCount(std::int32_t count) { _count = count; }
    bool Visible() const { return _visible; }
    InventorySystem::ItemGroup ItemGroup() const { return _itemGroup; }

    AddedItem OnAddedItem;
    RemovedItem OnRemovedItem;

    /// Whether this slot takes `item`, with how much of `count` it would take and leave.
    bool CanAddItem(const IItem& item, int count, int& lastCount, int& addedCount) const;
    bool CanAddItem(const IItem& item, int count, int& lastCount) const;
    bool TryAddItem(const std::shared_ptr<IItem>& item, int count, int& lastCount);
    /// When the slot holds the same item (by ID), takes up to `count` out.
    bool TryRemoveItem(const IItem& item, int count, int& lastCount);
    /// Takes up to `count` out whatever the item; raises OnRemovedItem even when nothing was taken.
    void RemoveItem(int count, int& lastCount);
    void RemoveItem();

    /// The stored form of a slot.
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Item", _item);
        v.Field("Count", _count);
        v.Field("Visible", _visible);
        v.Field("ItemGroup", _itemGroup);
    }

private:
    std::shared_ptr<IItem> _item;
    std::int32_t _count = 0;
    bool _visible = true;
    InventorySystem::ItemGroup _itemGroup = InventorySystem::ItemGroup::Any;
};

class Inventory {
public:
    using AddedSlot = Engine::Event<const std::shared_ptr<Slot>&>;
    using RemovedSlot = Engine::Event<const std::shared_ptr<Slot>&>;
    using AddedItem = Engine::Event<const std::shared_ptr<Slot>&, const std::shared_ptr<IItem>&, int>;
    using RemovedItem = Engine::Event<const std::shared_ptr<Slot>&, const std::shared_ptr<IItem>&, int>;

    /// The stored form.
    struct InventoryData {
        InventoryData() = default;
        InventoryData(std::vector<std::shared_ptr<Slot>> slots, bool resizable)
            : Slots(std::move(slots)), Resizable(resizable) {}
        /// Empty when the record has no slot array (null or absent).
        std::optional<std::vector<std::shared_ptr<Slot>>> Slots;
        bool Resizable = false;

        void Reflect(Engine::FieldVisitor& v) {
            v.Field("Slots", Slots);
            v.Field("Resizable", Resizable);
        }
        /// A stored slot holds no negative count, a count only with an item (an item with count 0
        /// is allowed), and an item only with its data asset.
        void CheckRecord(Engine::RecordCheck& check) const;
    };

    /// `slots` may be null (no array); not resizable without an array is std::invalid_argument
    /// "Inventory created with zero size and don't resizable".
    Inventory(bool resizable, const std::vector<std::shared_ptr<Slot>>* slots);
    explicit Inventory(const InventoryData& data);
    Inventory(bool resizable, const std::vector<Slot::SlotGroupData>& slotGroupsData);

    /// `Count` new empty slots per group record, in order.
    static std::vector<std::shared_ptr<Slot>> GetEnumeratorByGroups(const std::vector<Slot::SlotGroupData>& groups);

    AddedSlot OnAddedSlot;
    RemovedSlot OnRemovedSlot;
    AddedItem OnAddedItem;
    RemovedItem OnRemovedItem;

    bool TryAddItem(const std::shared_ptr<IItem>& item, int count, int& lastCount, bool tryResize);
    void AddItemWithResize(const std::shared_ptr<IItem>& item, int count);
    bool TryRemoveItem(const std::shared_ptr<IItem>& item, int count, int& lastCount);
    bool TryRemoveItem(const std::shared_ptr<Slot>& slot, const std::shared_ptr<IItem>& item, int count,
                       int& lastCount);
    bool TryClearSlot(const std::shared_ptr<Slot>& slot);
    void Clear();
    /// Takes `other`'s slots, capacity and resizability; listeners stay subscribed and hear nothing
    /// (a new game, before any view shows it).
    void ReplaceWith(Inventory&& other) {
        _slots = std::move(other._slots);
        _minCapacity = other._minCapacity;
        _resizable = other._resizable;
    }
    std::shared_ptr<Slot> AddSlot(std::shared_ptr<Slot> slot);
    std::shared_ptr<Slot> AddSlot(bool visible, ItemGroup itemGroup);
    bool TryRemoveSlot(const std::shared_ptr<Slot>& slot, bool checkItem, bool tryMoveItems);

    /// The slot order: special slots first by descending group value, general (Any) slots last.
    static int SlotComparer(const Slot& x, const Slot& y);

    /// Slots sharing a bit with `itemGroup` (and visible, when asked), in list order.
    std::vector<std::shared_ptr<Slot>> GetSlots(ItemGroup itemGroup, bool onlyVisible) const;
    /// Of those, the slots holding `data`'s item (an empty slot counts as ID -1).
    std::vector<std::shared_ptr<Slot>> GetSlots(const BaseItemData& data, ItemGroup itemGroup, bool onlyVisible) const;
    InventoryData GetData() const { return InventoryData(_slots, _resizable); }

    const std::vector<std::shared_ptr<Slot>>& Slots() const { return _slots; }
    int MinCapacity() const { return _minCapacity; }
    bool Resizable() const { return _resizable; }

private:
    void SortSlots();
    void ShrinkIfEmptyGeneral(const std::shared_ptr<Slot>& slot);

    std::vector<std::shared_ptr<Slot>> _slots;
    int _minCapacity = 0;
    bool _resizable = false;
};

}  // namespace Velkor::InventorySystem

namespace Engine {

namespace Internal {
/// The slot list of the stored inventory: an array of slot records, or null for none.
class SlotListField final : public CustomFieldType {
public:
    using Value = std::optional<std::vector<std::shared_ptr<Velkor::InventorySystem::Slot>>>;
    SlotListField() : CustomFieldType("an array of slots or null", sizeof(Value), typeid(Value)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override;
};
}  // namespace Internal

template <>
struct FieldTypeFor<Internal::SlotListField::Value> {
    static const FieldType& Get() {
        static const Internal::SlotListField type;
        return type;
    }
};

}  // namespace Engine
