/*
 * Draws an inventory as one view per slot, tracks the selected view and lets the player use its
 * item. InventoryContainer holds the pairs of slot and view and makes or destroys views as slots
 * come and go, while each SlotView listens to its own slot and redraws itself. Clicks and holds on
 * a view go to the container's ChangeSelected, which updates the description panel and the use
 * button. The container's Initialize must run before the enabling that is to show the slots,
 * because OnEnable creates the views. ItemCountObserver works apart from these and shows the count
 * of one item in a label.
 */
#include "game/inventory/InventoryViews.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/content/Validation.h"
#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/events/Callback.h"
#include "engine/trace/Trace.h"
#include "game/core/Utils.h"
#include "game/inventory/ItemActions.h"
#include "game/ui/UISelector.h"

namespace Velkor::InventorySystem {
namespace {
const auto kSlotView = Engine::RegisterType<SlotView>();
// OnUse is registered under its name as well, besides being bound to the use button in Initialize.
const auto kInventoryContainer = Engine::RegisterType<InventoryContainer>().Method("OnUse", &InventoryContainer::OnUse);
const auto kItemCountObserver = Engine::RegisterType<ItemCountObserver>();

// Formats sample values and throws the text away, so that a bad format string fails at validation
// and not at the first redraw. The error is thrown again with the field's name in front.
template <class... Args>
void Probe(const char* field, const std::string& format, const Args&... args) {
    std::string out;
    try {
        Engine::FormatTo(out, format, args...);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(field) + ": " + e.what());
    }
}

// Accepts a null view, a view without a slot and an empty slot, and answers false for each.
bool HoldsUsable(const SlotView* view) {
    return view && view->Slot() && std::dynamic_pointer_cast<UsableItem>(view->Slot()->Item()) != nullptr;
}

// An item whose data asset is missing counts as no item, which lets callers read Data() after this
// check.
bool HoldsItem(const Slot& slot) { return slot.Item() && slot.Item()->HasData(); }

// An item's icon must name a PNG of the content: the inventory screen shows it, and a missing one
// would fail only when the item first appears in a slot.
void CheckItemIcons(Engine::ContentCheckContext& context) {
    static constexpr std::array<unsigned char, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const BaseItemData* data : context.Assets<BaseItemData>()) {
        if (data->Icon.empty()) continue;
        const std::string file = context.PlaceOfAsset(*data).file;
        // Cuts the asset's own path off the end of its file path to get the content root. If the
        // file is content/items/a.json and the asset path items/a.json, the root is content/ and
        // an icon img/a.png is looked up as content/img/a.png.
        const std::filesystem::path root = file.substr(0, file.size() - data->AssetPath().size());
        const std::filesystem::path icon = (root / data->Icon).lexically_normal();
        std::array<unsigned char, 8> head{};
        std::ifstream in(icon, std::ios::binary);
        // Compares just the leading signature and does not decode the image. A missing file and
        // one shorter than the signature both fail here.
        const bool png = in && in.read(reinterpret_cast<char*>(head.data()), head.size()) && head == kPng;
        if (!png) context.Error(context.PlaceOf(&data->Icon), "Icon \"" + data->Icon + "\" names no PNG image of the content");
    }
}

const auto kItemIcons = Engine::RegisterContentCheck("item icons", CheckItemIcons);
}  // namespace

// ---- SlotView ------------------------------------------------------------------------------------

void SlotView::Reflect(Engine::FieldVisitor& v) {
    v.Field("_iconImage", _iconImage, {.required = true});
    v.Field("_selectedImage", _selectedImage, {.required = true});
    v.Field("_countLabel", _countLabel, {.required = true});
    v.Field("_countFormat", _countFormat);
    v.Field("_contextTimer", _contextTimer);
}

void SlotView::OnValidate() {
    // The format receives two integers, the count and the maximum, as in Changed.
    Probe("_countFormat", _countFormat, 1, 1);
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!(_contextTimer >= 0.0f)) throw std::invalid_argument("_contextTimer must be 0 or more seconds");
}

// Ties a fresh copy of the template to its slot. The slot must be stored before SetActive(true),
// because OnEnable hides the object again when it finds none.
void SlotView::Initialize(std::shared_ptr<InventorySystem::Slot> slot, InventorySystem::Inventory& inventory,
                          InventoryContainer& container) {
    _slot = std::move(slot);
    _inventory = &inventory;
    _container = &container;
    GetGameObject().SetActive(true);
    if (!_addedItem.Connected() && Enabled()) OnEnable();  // already active: subscribe now
    Highlight(false);
    _rectTransform = Engine::RectTransform::Of(GetGameObject());
    Changed();
    OnInitialize();
}

void SlotView::OnEnable() {
    if (!_slot) {
        // Fresh from the template: it waits hidden for its slot.
        GetGameObject().SetActive(false);
        return;
    }
    // The handlers capture this, so the connections must end when the view is disabled or
    // destroyed. A disabled view misses changes; the container's OnEnable calls Changed on the
    // views it keeps to catch up.
    _addedItem = _slot->OnAddedItem.SubscribeScoped(
        [this](const std::shared_ptr<IItem>& item, int count) { AddedItem(item, count); });
    _removedItem = _slot->OnRemovedItem.SubscribeScoped(
        [this](const std::shared_ptr<IItem>& item, int count) { RemovedItem(item, count); });
}

void SlotView::OnDisable() {
    _addedItem.Disconnect();
    _removedItem.Disconnect();
}

void SlotView::OnDestroy() { OnDisable(); }

// The OnAddedItem call comes before the redraw, so it runs while the icon and label still show the
// old content.
void SlotView::AddedItem(const std::shared_ptr<IItem>& item, int addedCount) {
    OnAddedItem(item, addedCount);
    Changed();
}

void SlotView::RemovedItem(const std::shared_ptr<IItem>& item, int removedCount) {
    OnRemovedItem(item, removedCount);
    Changed();
}

// Redraws everything from the slot's present state and not from the event's count, so it can be
// called at any time, also for an empty slot.
void SlotView::Changed() {
    const bool held = _slot && HoldsItem(*_slot);
    if (Engine::Image* icon = _iconImage.Get()) {
        const std::string* path = held ? &_slot->Item()->Data().Icon : nullptr;
        if (path && !path->empty()) {
            // Sets the sprite only when the path differs, so a mere change of count leaves the
            // image's sprite alone.
            if (icon->Sprite() != *path) icon->SetSprite(*path);
            icon->SetEnabled(true);
        } else {
            icon->SetEnabled(false);
        }
    }
    if (Engine::Text* label = _countLabel.Get()) {
        // The label goes blank for an empty slot and for items with a maximum of 1, where a count
        // would tell nothing.
        _text.clear();
        if (held && _slot->Item()->Data().MaxCount() > 1)
            Engine::FormatTo(_text, _countFormat, _slot->Count(), _slot->Item()->Data().MaxCount());
        label->SetText(_text);
    }
    // A selected view reports itself again so that the panel and the use button follow the new
    // content. When the last item leaves, both are hidden while the view stays selected.
    if (_selected)
        if (InventoryContainer* container = _container.Get()) container->ChangeSelected(this, _withDescription);
    OnChanged();
}

// Called by the container when another view takes over. It changes this view alone and does not
// call back, so the two cannot loop.
void SlotView::Deselect() {
    _selected = false;
    _withDescription = false;
    Highlight(false);
}

void SlotView::Highlight(bool on) {
    if (Engine::Image* image = _selectedImage.Get()) image->SetEnabled(on);
}

// A press starts the wait for the description; a wait still running from an earlier press is
// stopped first, so one press has one timer.
void SlotView::OnPointerDown(const Engine::PointerEvent&) {
    if (_holdTimer.IsRunning()) _holdTimer.Stop();
    _holdTimer = Engine::StartRoutine(*this, HoldRoutine());
}

void SlotView::OnPointerUp(const Engine::PointerEvent&) {
    // Once the hold has completed, the timer is cleared and this returns early, so releasing the
    // pointer leaves the opened description alone.
    if (!_holdTimer.IsRunning()) return;
    _holdTimer.Stop();
    _holdTimer = {};
    _withDescription = false;
}

// A click selects without the description, and closes the panel if a hold on this view had opened
// it.
void SlotView::OnPointerClick(const Engine::PointerEvent&) {
    _selected = true;
    _withDescription = false;
    Highlight(true);
    if (InventoryContainer* container = _container.Get()) container->ChangeSelected(this, false);
}

// Runs to its end only when the pointer stays down for _contextTimer seconds, since OnPointerUp
// stops it before that.
Engine::Routine SlotView::HoldRoutine() {
    co_await Engine::WaitSeconds{_contextTimer};
    _selected = true;
    _withDescription = true;
    Highlight(true);
    // Cleared before the container is told, so that a later OnPointerUp sees no running hold and
    // does not reset _withDescription.
    _holdTimer = {};
    if (InventoryContainer* container = _container.Get()) container->ChangeSelected(this, true);
}

// ---- InventoryContainer --------------------------------------------------------------------------

void InventoryContainer::Reflect(Engine::FieldVisitor& v) {
    v.Field("_slotViewTemplate", _slotViewTemplate, {.required = true});
    v.Field("_containerTransform", _containerTransform, {.required = true});
    v.Field("_contextTransform", _contextTransform, {.required = true});
    v.Field("_contextTitle", _contextTitle, {.required = true});
    v.Field("_contextDescription", _contextDescription, {.required = true});
    v.Field("_slotItemGroup", _slotItemGroup);
    v.Field("_useButton", _useButton, {.required = true});
}

void InventoryContainer::OnValidate() {
    // An unset template passes here, as the field is already marked required; this check is for a
    // template of the wrong kind.
    if (const Engine::GameObject* original = _slotViewTemplate.Get(); original && !original->GetComponent<SlotView>())
        throw std::invalid_argument("_slotViewTemplate: the template \"" + original->Name() + "\" has no SlotView");
}

// Drops the views of the former inventory and hides the use button until a usable item is
// selected. It creates no views itself. The inventory may be null, in which case OnEnable stops
// after clearing the selection.
void InventoryContainer::Initialize(InventorySystem::Inventory* inventory, UISelector& uiSelector) {
    _inventory = inventory;
    for (auto& [slot, view] : _slots) DestroyView(view);
    _slots.clear();
    _selectedSlotView = nullptr;
    if (Engine::Button* button = _useButton.Get()) {
        // The flag keeps a second Initialize from adding the listener again, which would use two
        // items per press.
        if (!_useListening)
            button->OnClick.AddListener(Engine::Callback<void()>::Bind(this, &InventoryContainer::OnUse));
        _useListening = true;
        button->GetGameObject().SetActive(false);
    }
    uiSelector.AddUI(GetGameObject());
}

// Starts with nothing selected, then brings the views into line with the inventory. Views outlive
// a disabling, but slots added or removed meanwhile were not heard of, so the two loops below
// compare both lists.
void InventoryContainer::OnEnable() {
    if (Engine::RectTransform* context = _contextTransform.Get()) context->GetGameObject().SetActive(false);
    ChangeSelected(nullptr, false);
    if (!_inventory) return;
    _addedSlot = _inventory->OnAddedSlot.SubscribeScoped([this](const std::shared_ptr<InventorySystem::Slot>& slot) {
        AddedSlot(slot);
    });
    _removedSlot = _inventory->OnRemovedSlot.SubscribeScoped(
        [this](const std::shared_ptr<InventorySystem::Slot>& slot) { RemovedSlot(slot); });

    const std::vector<std::shared_ptr<InventorySystem::Slot>> shown = _inventory->GetSlots(_slotItemGroup, true);
    // Drops views whose slot is no longer shown. The index stays put after an erase, because the
    // next entry moves into its place.
    for (std::size_t i = 0; i < _slots.size();) {
        bool kept = false;
        for (const auto& slot : shown) kept = kept || slot == _slots[i].first;
        if (kept) {
            ++i;
            continue;
        }
        DestroyView(_slots[i].second);
        _slots.erase(_slots.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Kept views are redrawn, since they heard no item events while disabled. New ones are
    // appended to _slots, so after a reopening their order there can differ from the inventory's.
    for (const auto& slot : shown) {
        SlotView* existing = nullptr;
        for (const auto& [mapped, view] : _slots)
            if (mapped == slot) existing = view.Get();
        if (existing)
            existing->Changed();
        else
            CreateView(slot);
    }
}

void InventoryContainer::OnDisable() { Unsubscribe(); }
void InventoryContainer::OnDestroy() { Unsubscribe(); }

void InventoryContainer::Unsubscribe() {
    _addedSlot.Disconnect();
    _removedSlot.Disconnect();
}

// The copy hides itself when enabled without a slot and appears once Initialize below has given it
// one.
void InventoryContainer::CreateView(const std::shared_ptr<InventorySystem::Slot>& slot) {
    const Engine::GameObject* original = _slotViewTemplate.Get();
    Engine::RectTransform* parent = _containerTransform.Get();
    if (!original || !parent)
        throw Engine::InvalidOperation("InventoryContainer on " + Engine::ObjectPath(GetGameObject()) +
                                       ": no slot view template or container transform");
    Engine::GameObject& copy = GetWorld().Instantiate(*original, &parent->GetGameObject().GetTransform());
    SlotView* view = copy.GetComponent<SlotView>();
    if (!view)
        throw Engine::InvalidOperation("InventoryContainer on " + Engine::ObjectPath(GetGameObject()) +
                                       ": the slot view template \"" + original->Name() + "\" has no SlotView");
    _slots.emplace_back(slot, view);
    view->Initialize(slot, *_inventory, *this);
}

// Sets the caller's reference to null but leaves the entry in _slots, which the caller must erase.
// A view that is already gone is simply forgotten.
void InventoryContainer::DestroyView(Engine::Ref<SlotView>& view) {
    if (SlotView* v = view.Get()) {
        if (_selectedSlotView.Get() == v) {
            // Its slot is gone: the selection must not outlive it.
            _selectedSlotView = nullptr;
            if (Engine::RectTransform* context = _contextTransform.Get()) context->GetGameObject().SetActive(false);
            if (Engine::Button* button = _useButton.Get()) button->GetGameObject().SetActive(false);
        }
        GetWorld().Destroy(&v->GetGameObject());
    }
    view = nullptr;
}

void InventoryContainer::AddedSlot(const std::shared_ptr<InventorySystem::Slot>& slot) {
    if (_inventory) CreateView(slot);
}

// Stops at the first match, in step with TryRemoveSlot, which removes one entry per event.
void InventoryContainer::RemovedSlot(const std::shared_ptr<InventorySystem::Slot>& slot) {
    for (std::size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].first == slot) {
            DestroyView(_slots[i].second);
            _slots.erase(_slots.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

std::vector<SlotView*> InventoryContainer::Views() const {
    std::vector<SlotView*> views;
    for (const auto& [slot, view] : _slots)
        if (SlotView* v = view.Get()) views.push_back(v);
    return views;
}

// Counts live views only, so the result matches the position in Views(). With a live view, a dead
// one and another live one, the last has index 1. A view that is not listed gives -1.
int InventoryContainer::IndexOf(const SlotView* view) const {
    int index = 0;
    for (const auto& [slot, v] : _slots) {
        if (v.Get() == view) return index;
        if (v) ++index;
    }
    return -1;
}

// The single place where the selection changes. A null view clears it. Passing the view already
// selected does not deselect it, which lets SlotView::Changed use this call to refresh the panel
// and button.
void InventoryContainer::ChangeSelected(SlotView* view, bool withDescription) {
    if (SlotView* previous = _selectedSlotView.Get(); previous && previous != view) previous->Deselect();
    _selectedSlotView = view;

    Engine::RectTransform* context = _contextTransform.Get();
    // The panel needs both a hold and an item with data, so holding on an empty slot selects it
    // without a description.
    const bool described = view && view->Slot() && HoldsItem(*view->Slot()) && withDescription;
    if (context) context->GetGameObject().SetActive(described);
    if (described && context) {
        if (Engine::RectTransform* rect = view->RectTransform()) {
            const Engine::Rect own = rect->Rect();  // brings the grid's layout up to date
            const Engine::Transform& transform = rect->GetGameObject().GetTransform();
            // Scales the upper right corner of the view's rectangle to world size and adds it to
            // the view's position. With XMax and YMax of 50, a scale of 2 and a position of (300,
            // 200), the panel goes to (400, 300). Rotation is not taken into account.
            const Engine::Vector3 corner = Utils::ToVector3({own.XMax(), own.YMax()}) * transform.LossyScale();
            context->GetGameObject().GetTransform().SetPosition(transform.Position() + corner);
        }
        const BaseItemData& data = view->Slot()->Item()->Data();
        if (Engine::Text* title = _contextTitle.Get()) title->SetText(data.Title);
        if (Engine::Text* description = _contextDescription.Get()) description->SetText(data.Description);
    }
    // Does not depend on withDescription: a plain click on a usable item shows the button too.
    const bool usable = HoldsUsable(view);
    if (Engine::Button* button = _useButton.Get()) button->GetGameObject().SetActive(usable);

    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    // Leaves before the index and the JSON values are built, so selecting costs nothing extra when
    // no trace is recorded.
    if (!trace.IsRecording()) return;
    // A null view must not reach IndexOf, where it would match an entry whose view is gone. An
    // index of -1 is written as null in the trace.
    const int index = view ? IndexOf(view) : -1;
    trace.Write("inventory.select", {{"slot", index >= 0 ? nlohmann::json(index) : nlohmann::json()},
                                     {"description", described},
                                     {"use", usable}});
}

void InventoryContainer::OnUse() {
    SlotView* view = _selectedSlotView.Get();
    if (!view || !_inventory) return;
    const std::shared_ptr<InventorySystem::Slot> slot = view->Slot();  // the view may go with it
    // Asks again whether the item is usable, because the method can also be called by name and not
    // just from the visible button.
    if (!slot || !std::dynamic_pointer_cast<UsableItem>(slot->Item())) return;
    UseItem(slot, *_inventory, &GetWorld().Module<Engine::Trace>());
}

// ---- ItemCountObserver ---------------------------------------------------------------------------

void ItemCountObserver::Reflect(Engine::FieldVisitor& v) {
    v.Field("_label", _label, {.required = true});
    v.Field("_textFormat", _textFormat);
    v.Field("baseItemData", baseItemData, {.required = true});
}

// The format receives one integer, the count.
void ItemCountObserver::OnValidate() { Probe("_textFormat", _textFormat, 1); }

void ItemCountObserver::Initialize(InventorySystem::Inventory& inventory) {
    const BaseItemData* data = baseItemData.Get();
    // Without an item there is neither a group to search nor an ID to compare, so this fails
    // before anything is subscribed.
    if (!data)
        throw Engine::InvalidOperation("ItemCountObserver on " + Engine::ObjectPath(GetGameObject()) +
                                       " has no item to count (baseItemData)");
    int sum = 0;
    // The starting figure adds up the slots of the item's group that hold it, hidden ones
    // included: slots with 10 and 4 show 14.
    for (const auto& slot : inventory.GetSlots(*data, data->Group(), false)) sum += slot->Count();
    ChangeCount(sum);
    auto changed = [this](const std::shared_ptr<InventorySystem::Slot>& slot, const std::shared_ptr<IItem>& item,
                          int count) { OnItemsCountChanged(slot, item, count); };
    _added = inventory.OnAddedItem.SubscribeScoped(changed);
    _removed = inventory.OnRemovedItem.SubscribeScoped(changed);
}

void ItemCountObserver::ChangeCount(int count) {
    _text.clear();
    Engine::FormatTo(_text, _textFormat, count);
    if (Engine::Text* label = _label.Get()) label->SetText(_text);
}

void ItemCountObserver::OnItemsCountChanged(const std::shared_ptr<InventorySystem::Slot>& slot,
                                            const std::shared_ptr<IItem>& item, int) {
    const BaseItemData* data = baseItemData.Get();
    // Data() is read only when the item has its asset; otherwise -1 stands for no known item.
    const int id = item && item->HasData() ? item->Data().ID : -1;
    if (data && id == data->ID) ChangeCount(slot->Count());
}

}  // namespace Velkor::InventorySystem
