#pragma once
/// Item data assets and the item objects that lie in slots.

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"
#include "engine/core/Object.h"

namespace Velkor::InventorySystem {

/// A flag set classifying items and the slots that take them.
enum class ItemGroup : std::int32_t {
    None = 0,
    Any = 1,
    Money = 2,
    Energy = 4,
    Armor = 8,
    Weapon = 16,
    All = 2147483647,
};
constexpr std::int32_t ToBits(ItemGroup g) { return static_cast<std::int32_t>(g); }
constexpr bool SharesBits(ItemGroup a, ItemGroup b) { return (ToBits(a) & ToBits(b)) != 0; }

class IItem;
class Slot;
class Inventory;

/// One kind of item, authored once and shared read-only by every item object of that kind.
class BaseItemData : public Engine::DataAsset {
public:
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("ID", ID);
        v.Field("Title", Title);
        v.Field("Description", Description);
        v.Field("Icon", Icon);
        v.Field("MaxCount", _maxCount);
        v.Field("Group", _group);
        v.Field("ItemTemplate", ItemTemplate);
    }
    /// Refuses a `MaxCount` below 1; clears a template that cannot make items of this data.
    void OnValidate() override;

    /// Identity: items whose data have equal IDs stack together and remove each other.
    std::int32_t ID = -1;
    std::string Title;
    std::string Description;
    std::string Icon;  ///< asset path of the image, empty for none
    std::int32_t _maxCount = INT_MAX;
    ItemGroup _group = ItemGroup::Any;
    /// The template that new item objects of this kind are made from; may be empty.
    std::shared_ptr<IItem> ItemTemplate;

    virtual std::int32_t MaxCount() const { return _maxCount; }
    virtual ItemGroup Group() const { return _group; }

    /// A new item object of the template's class for this data. Without a template this is an
    /// InvalidOperation naming the item.
    std::shared_ptr<IItem> CreateItem() const;
};

/// Every item object.
class IItem {
public:
    /// The general action a used item runs.
    class IItemAction {
    public:
        virtual ~IItemAction() = default;
        /// `slot` is the slot's shared handle, so that an action may take pieces out of it; the
        /// caller holds the item and the slot for the whole call.
        virtual void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) = 0;
    };

    virtual ~IItem() = default;
    virtual const BaseItemData& Data() const = 0;
    /// False for an item read from a record that names no data asset (`Data()` is then invalid).
    /// Items that hold their data by reference override it.
    virtual bool HasData() const { return true; }
    /// A new item of the same class for `data`; data of the wrong class is std::invalid_argument.
    virtual std::shared_ptr<IItem> CreateInstance(const BaseItemData& data) const = 0;
    virtual bool CanCreate(const BaseItemData& /*data*/) const { return true; }
};

/// The typed item interface: `TData` is a BaseItemData class.
template <class TItem, class TData>
class IItemOf : public IItem {
public:
    /// The typed action; its general `Invoke` forwards to the typed one by default.
    class IItemAction : public IItem::IItemAction {
    public:
        void Invoke(IItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) override = 0;
        virtual void Invoke(TItem& item, const std::shared_ptr<Slot>& slot, Inventory& inventory) = 0;
    };

    virtual const TData& ConcreteData() const = 0;
    virtual std::shared_ptr<TItem> CreateInstanceOf(const TData& data) const = 0;

    const BaseItemData& Data() const override { return ConcreteData(); }
    std::shared_ptr<IItem> CreateInstance(const BaseItemData& data) const override {
        if constexpr (std::is_same_v<TData, BaseItemData>) {
            return CreateInstanceOf(data);
        } else {
            const auto* typed = dynamic_cast<const TData*>(&data);
            if (!typed) throw std::invalid_argument("item data of the wrong class");
            return CreateInstanceOf(*typed);
        }
    }
    bool CanCreate(const BaseItemData& data) const override {
        if constexpr (std::is_same_v<TData, BaseItemData>) {
            return true;
        } else {
            return dynamic_cast<const TData*>(&data) != nullptr;
        }
    }
};

/// The plain item.
class BaseItem final : public IItemOf<BaseItem, BaseItemData> {
public:
    BaseItem() = default;
    explicit BaseItem(const BaseItemData* data) : _concreteData(const_cast<BaseItemData*>(data)) {}

    const BaseItemData& ConcreteData() const override { return *_concreteData.Get(); }
    bool HasData() const override { return static_cast<bool>(_concreteData); }
    std::shared_ptr<BaseItem> CreateInstanceOf(const BaseItemData& data) const override {
        return std::make_shared<BaseItem>(&data);
    }
    void Reflect(Engine::FieldVisitor& v) { v.Field("ConcreteData", _concreteData); }

    /// Stored with the item as the asset's path; assets outlive every item object.
    Engine::Ref<BaseItemData> _concreteData;
};

/// An item that runs its use action when used.
class UsableItem final : public IItemOf<UsableItem, BaseItemData> {
public:
    using IItemAction = IItemOf<UsableItem, BaseItemData>::IItemAction;

    UsableItem() = default;
    UsableItem(const BaseItemData* data, std::shared_ptr<IItemAction> action)
        : _concreteData(const_cast<BaseItemData*>(data)), OnUseAction(std::move(action)) {}

    const BaseItemData& ConcreteData() const override { return *_concreteData.Get(); }
    bool HasData() const override { return static_cast<bool>(_concreteData); }
    /// Shares this template's action object with the new item.
    std::shared_ptr<UsableItem> CreateInstanceOf(const BaseItemData& data) const override {
        return std::make_shared<UsableItem>(&data, OnUseAction);
    }
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("ConcreteData", _concreteData);
        v.Field("OnUseAction", OnUseAction);
    }
    /// Using an item runs its action unchecked, so one without an action is refused when read.
    void OnValidate() const;

    Engine::Ref<BaseItemData> _concreteData;
    std::shared_ptr<IItemAction> OnUseAction;
};

}  // namespace Velkor::InventorySystem
