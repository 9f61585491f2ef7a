#pragma once
/// The inventory screen: a grid of slot views that follows the player's inventory, selection by a
/// tap, the item's title and description in a context panel while a finger is held on a slot, a
/// use button for usable items; and a counter label for one item.
///
/// Views are held as handles: a view destroyed with its slot is never touched again, and the
/// selection lets go of it then (the use button hides).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Item.h"

namespace Velkor {
class UISelector;
}

namespace Velkor::InventorySystem {

class InventoryContainer;

/// One slot of the screen, made from the container's template. A press held `_contextTimer`
/// seconds of game time selects it with its description; a tap selects it without.
class SlotView : public Engine::Reflected<>,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IPointerClickHandler {
public:
    Engine::Ref<Engine::Image> _iconImage;
    Engine::Ref<Engine::Image> _selectedImage;
    Engine::Ref<Engine::Text> _countLabel;
    /// {0}: the slot's count, {1}: the item's MaxCount.
    std::string _countFormat = "{0}/{1}";
    /// Seconds of game time a press must last to show the context panel.
    float _contextTimer = 1.0f;

    void Reflect(Engine::FieldVisitor& v);
    void OnValidate() override;

    void Initialize(std::shared_ptr<InventorySystem::Slot> slot, InventorySystem::Inventory& inventory,
                    InventoryContainer& container);
    /// Refreshes icon and count, and the selection when this view is selected.
    void Changed();
    void Deselect();
    void AddedItem(const std::shared_ptr<IItem>& item, int addedCount);
    void RemovedItem(const std::shared_ptr<IItem>& item, int removedCount);

    const std::shared_ptr<InventorySystem::Slot>& Slot() const { return _slot; }
    InventorySystem::Inventory* Inventory() const { return _inventory; }
    InventoryContainer* Container() const { return _container.Get(); }
    Engine::RectTransform* RectTransform() const { return _rectTransform.Get(); }
    bool Selected() const { return _selected; }
    bool WithDescription() const { return _withDescription; }

    // What a specialised view may change, in the order they are called from.
    void OnPointerDown(const Engine::PointerEvent& eventData) override;
    void OnPointerUp(const Engine::PointerEvent& eventData) override;
    void OnPointerClick(const Engine::PointerEvent& eventData) override;
    virtual void OnInitialize() {}
    virtual void OnAddedItem(const std::shared_ptr<IItem>& /*item*/, int /*addedCount*/) {}
    virtual void OnRemovedItem(const std::shared_ptr<IItem>& /*item*/, int /*removedCount*/) {}
    virtual void OnChanged() {}

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Routine HoldRoutine();
    void Highlight(bool on);

    std::shared_ptr<InventorySystem::Slot> _slot;
    InventorySystem::Inventory* _inventory = nullptr;
    Engine::Ref<InventoryContainer> _container;
    Engine::Ref<Engine::RectTransform> _rectTransform;
    Engine::RoutineHandle _holdTimer;
    bool _selected = false;
    bool _withDescription = false;
    Engine::ScopedConnection _addedItem;
    Engine::ScopedConnection _removedItem;
    std::string _text;  // formatting buffer: a refresh allocates nothing
};

/// The screen: one of the switchable panels of the level.
class InventoryContainer final : public Engine::Reflected<> {
public:
    /// A template whose root carries a `SlotView`.
    Engine::Ref<Engine::GameObject> _slotViewTemplate;
    Engine::Ref<Engine::RectTransform> _containerTransform;
    Engine::Ref<Engine::RectTransform> _contextTransform;
    Engine::Ref<Engine::Text> _contextTitle;
    Engine::Ref<Engine::Text> _contextDescription;
    ItemGroup _slotItemGroup = ItemGroup::Any;
    Engine::Ref<Engine::Button> _useButton;

    void Reflect(Engine::FieldVisitor& v);
    /// A template without a SlotView is a content error.
    void OnValidate() override;

    /// `inventory` may be absent: the screen then shows nothing.
    void Initialize(InventorySystem::Inventory* inventory, UISelector& uiSelector);
    static inline const Engine::DI::Injectable<InventoryContainer> Injection{&InventoryContainer::Initialize,
                                                                             {"PlayerInventory", ""}};

    void AddedSlot(const std::shared_ptr<InventorySystem::Slot>& slot);
    void RemovedSlot(const std::shared_ptr<InventorySystem::Slot>& slot);
    /// Deselects the view selected before, places or hides the context panel, shows the use
    /// button exactly when a usable item is selected.
    void ChangeSelected(SlotView* view, bool withDescription);
    /// Uses the selected slot's item; nothing selected, nothing done.
    void OnUse();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The views shown, in grid order (destroyed ones are gone at once).
    std::vector<SlotView*> Views() const;
    SlotView* SelectedSlotView() const { return _selectedSlotView.Get(); }

private:
    void CreateView(const std::shared_ptr<InventorySystem::Slot>& slot);
    void DestroyView(Engine::Ref<SlotView>& view);
    int IndexOf(const SlotView* view) const;
    void Unsubscribe();

    InventorySystem::Inventory* _inventory = nullptr;
    std::vector<std::pair<std::shared_ptr<InventorySystem::Slot>, Engine::Ref<SlotView>>> _slots;
    Engine::Ref<SlotView> _selectedSlotView;
    Engine::ScopedConnection _addedSlot;
    Engine::ScopedConnection _removedSlot;
    bool _useListening = false;
};

/// A label with how many of one item the player has.
class ItemCountObserver final : public Engine::Reflected<> {
public:
    Engine::Ref<Engine::Text> _label;
    /// {0}: the count.
    std::string _textFormat = "Count: {0}";
    Engine::Ref<BaseItemData> baseItemData;

    void Reflect(Engine::FieldVisitor& v);
    void OnValidate() override;

    void Initialize(InventorySystem::Inventory& inventory);
    static inline const Engine::DI::Injectable<ItemCountObserver> Injection{&ItemCountObserver::Initialize,
                                                                            {"PlayerInventory"}};

    void ChangeCount(int count);
    /// Shows the changed slot's own count when it holds the item.
    void OnItemsCountChanged(const std::shared_ptr<InventorySystem::Slot>& slot, const std::shared_ptr<IItem>& item,
                             int count);

private:
    Engine::ScopedConnection _added;
    Engine::ScopedConnection _removed;
    std::string _text;
};

}  // namespace Velkor::InventorySystem
