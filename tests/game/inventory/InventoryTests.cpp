/*
 * Drives an Inventory through its public calls and checks the results from three sides: the
 * returned flag with its leftover count, the slot list afterwards, and the events fired on the
 * way. The fixture turns events into text lines, and a test empties that log before the step it
 * wants to examine, so order matters within each test. The slot numbers in the expected lines are
 * positions in a list that grows and shrinks while the events fire. The last tests need no event
 * log and check refusal messages, slot queries and how items are created from their data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "game/inventory/Inventory.h"

using namespace Velkor::InventorySystem;

namespace {

// An item refers back to the very data object that created it (the last test compares addresses),
// so callers must keep the returned value in a variable that stays put while its items are in use.
// The template is set because CreateItem throws without one.
BaseItemData MakeData(int id, int maxCount, ItemGroup group) {
    BaseItemData data;
    data.ID = id;
    data.Title = "item " + std::to_string(id);
    data._maxCount = maxCount;
    data._group = group;
    data.ItemTemplate = std::make_shared<BaseItem>();
    return data;
}

// Each entry gives visibility, group and number of slots, so the default is 1 + 1 + 20 = 22 slots,
// two of them hidden.
const std::vector<Slot::SlotGroupData> kDefaultGroups = {
    {false, ItemGroup::Money, 1}, {false, ItemGroup::Energy, 1}, {true, ItemGroup::Any, 20}};

// Writes every inventory event as text, in firing order.
struct InventoryFixture : ::testing::Test {
    BaseItemData coin = MakeData(1, 1000000, ItemGroup::Money);
    // Apple and stone share a group and a stack limit but differ in ID, so one can fill the
    // general slots and leave no room for the other.
    BaseItemData apple = MakeData(2, 5, ItemGroup::Any);
    BaseItemData stone = MakeData(3, 5, ItemGroup::Any);
    std::vector<std::string> log;

    // The handlers capture the fixture and a raw pointer to the inventory. Both stay valid because
    // returning the unique_ptr does not move the inventory itself, and each test's local inventory
    // is destroyed before the fixture.
    std::unique_ptr<Inventory> Make(bool resizable = true) {
        auto inv = std::make_unique<Inventory>(resizable, kDefaultGroups);
        Inventory* raw = inv.get();
        // The position is looked up when the event fires, so the same slot can be logged under a
        // lower number once a slot before it has gone. A slot no longer listed is logged as
        // "gone".
        auto index = [raw](const std::shared_ptr<Slot>& s) {
            for (std::size_t i = 0; i < raw->Slots().size(); ++i)
                if (raw->Slots()[i] == s) return std::to_string(i);
            return std::string("gone");
        };
        inv->OnAddedSlot += [this, index](const std::shared_ptr<Slot>& s) { log.push_back("addslot " + index(s)); };
        inv->OnRemovedSlot += [this](const std::shared_ptr<Slot>&) { log.push_back("removeslot"); };
        inv->OnAddedItem += [this, index](const std::shared_ptr<Slot>& s, const std::shared_ptr<IItem>&, int n) {
            log.push_back("add " + index(s) + " " + std::to_string(n));
        };
        inv->OnRemovedItem += [this, index](const std::shared_ptr<Slot>& s, const std::shared_ptr<IItem>&, int n) {
            log.push_back("remove " + index(s) + " " + std::to_string(n));
        };
        return inv;
    }
    // Hands over the log and leaves it empty, so the next check sees only what happened since. A
    // bare call is used to discard the events of a preparation step.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    using Log = std::vector<std::string>;
    static std::vector<int> Counts(const Inventory& inv) {
        std::vector<int> counts;
        for (const auto& s : inv.Slots()) counts.push_back(s->Count());
        return counts;
    }
};

TEST_F(InventoryFixture, DefaultInventoryListsSpecialSlotsByDescendingGroupThenGeneralOnes) {
    auto inv = Make();
    ASSERT_EQ(inv->Slots().size(), 22u);
    EXPECT_EQ(inv->MinCapacity(), 22);
    // Money comes first in kDefaultGroups, yet Energy gets position 0: the order follows the
    // group, not the list passed in.
    EXPECT_EQ(inv->Slots()[0]->ItemGroup(), ItemGroup::Energy);
    EXPECT_EQ(inv->Slots()[1]->ItemGroup(), ItemGroup::Money);
    for (std::size_t i = 2; i < 22; ++i) EXPECT_EQ(inv->Slots()[i]->ItemGroup(), ItemGroup::Any);
    EXPECT_FALSE(inv->Slots()[0]->Visible());
    EXPECT_TRUE(inv->Slots()[2]->Visible());
}

TEST_F(InventoryFixture, ItemsGoToTheFirstAcceptingSlotInListOrder) {
    auto inv = Make();
    int last = -1;
    EXPECT_TRUE(inv->TryAddItem(coin.CreateItem(), 10, last, false));
    EXPECT_EQ(inv->Slots()[1]->Count(), 10);
    // The hidden slots 0 and 1 do not accept the Any group, so 12 apples at 5 per slot fall into
    // slots 2, 3 and 4 as 5 + 5 + 2, which leaves 0 over.
    EXPECT_TRUE(inv->TryAddItem(apple.CreateItem(), 12, last, false));
    EXPECT_EQ(last, 0);
    EXPECT_EQ(Take(), (Log{"add 1 10", "add 2 5", "add 3 5", "add 4 2"}));
    // First fit: an empty slot before a partial stack of the same item takes the next one.
    inv->TryClearSlot(inv->Slots()[2]);
    Take();
    EXPECT_TRUE(inv->TryAddItem(apple.CreateItem(), 1, last, false));
    EXPECT_EQ(Take(), (Log{"add 2 1"}));
    EXPECT_EQ(inv->Slots()[4]->Count(), 2);
}

TEST_F(InventoryFixture, AFullInventoryGrowsOneGeneralSlotPerMaxCountOfTheRest) {
    auto inv = Make();
    int last = -1;
    // Twenty stacks of 5 fill all twenty general slots, so an apple finds neither an empty slot
    // nor a stack to join.
    for (int i = 0; i < 20; ++i) inv->TryAddItem(stone.CreateItem(), 5, last, false);
    Take();
    // Without growth nothing is placed: all 7 come back as the leftover and no event fires.
    EXPECT_FALSE(inv->TryAddItem(apple.CreateItem(), 7, last, false));
    EXPECT_EQ(last, 7);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(inv->TryAddItem(apple.CreateItem(), 7, last, true));
    EXPECT_EQ(last, 0);
    // Each new slot is filled before the next is added, hence the alternating lines. Seven apples
    // at 5 per slot need two slots, 5 + 2.
    EXPECT_EQ(Take(), (Log{"addslot 22", "add 22 5", "addslot 23", "add 23 2"}));
}

TEST_F(InventoryFixture, RemovingBeyondTheMinimumDropsEmptiedGeneralSlots) {
    auto inv = Make();
    int last = -1;
    for (int i = 0; i < 20; ++i) inv->TryAddItem(stone.CreateItem(), 5, last, false);
    inv->AddItemWithResize(apple.CreateItem(), 10);  // slots 22 and 23 hold 5 + 5
    Take();
    EXPECT_TRUE(inv->TryRemoveItem(apple.CreateItem(), 7, last));
    EXPECT_EQ(last, 0);
    // Taking 5 empties slot 22, which is dropped because 23 slots still remain. The former slot 23
    // has then moved up to 22, so the other 2 are logged under the same number and 3 apples are
    // left.
    EXPECT_EQ(Take(), (Log{"remove 22 5", "removeslot", "remove 22 2"}));
    EXPECT_EQ(inv->Slots().size(), 23u);
    EXPECT_TRUE(inv->TryRemoveItem(apple.CreateItem(), 3, last));
    EXPECT_EQ(inv->Slots().size(), 22u);
    // At the minimum, an emptied slot stays.
    EXPECT_TRUE(inv->TryRemoveItem(stone.CreateItem(), 5, last));
    EXPECT_EQ(inv->Slots().size(), 22u);
    EXPECT_EQ(inv->Slots()[2]->Count(), 0);
}

TEST_F(InventoryFixture, RemovingWhatIsNotThereAnswersFalseSilently) {
    auto inv = Make();
    int last = -1;
    EXPECT_FALSE(inv->TryRemoveItem(apple.CreateItem(), 3, last));
    EXPECT_EQ(last, 3);
    inv->TryAddItem(apple.CreateItem(), 2, last, false);
    Take();
    // False does not mean untouched: the 2 apples present are removed and the leftover is 3 - 2 =
    // 1.
    EXPECT_FALSE(inv->TryRemoveItem(apple.CreateItem(), 3, last));
    EXPECT_EQ(last, 1);
    EXPECT_EQ(Take(), (Log{"remove 2 2"}));
}

TEST_F(InventoryFixture, ClearRemovesGrownSlotsAndASecondClearIsSilent) {
    auto inv = Make();
    int last = -1;
    inv->TryAddItem(coin.CreateItem(), 3, last, false);
    // The first 20 stacks fill the general slots and the other 3 each add one, so 22 + 3 = 25.
    for (int i = 0; i < 23; ++i) inv->AddItemWithResize(stone.CreateItem(), 5);
    ASSERT_EQ(inv->Slots().size(), 25u);
    // Energy has nothing to hold; give it something so that every slot holds items.
    BaseItemData energy = MakeData(4, 10, ItemGroup::Energy);
    inv->TryAddItem(energy.CreateItem(), 1, last, false);
    Take();
    inv->Clear();
    EXPECT_EQ(inv->Slots().size(), 22u);
    EXPECT_EQ(Counts(*inv), std::vector<int>(22, 0));
    // Drops the events of the first Clear, so that the check below sees only those of the second.
    Take();
    inv->Clear();
    EXPECT_TRUE(Take().empty());
}

TEST_F(InventoryFixture, RemovingASlotChecksOrMovesItsItems) {
    auto inv = Make();
    int last = -1;
    inv->TryAddItem(apple.CreateItem(), 3, last, false);
    // A copy of the pointer keeps the slot alive after it leaves the list, so its content can
    // still be read at the end.
    const std::shared_ptr<Slot> filled = inv->Slots()[2];
    // With the second argument true, a slot that holds items is refused. With the third true, its
    // items go to another slot first. An explicit removal may also take the list below its initial
    // 22 slots.
    EXPECT_FALSE(inv->TryRemoveSlot(filled, true, false));
    EXPECT_EQ(inv->Slots().size(), 22u);
    EXPECT_TRUE(inv->TryRemoveSlot(filled, false, true));
    EXPECT_EQ(inv->Slots().size(), 21u);
    EXPECT_EQ(inv->Slots()[2]->Count(), 3);  // moved into the next general slot
    EXPECT_EQ(filled->Count(), 3);           // the removed slot keeps its content
}

TEST_F(InventoryFixture, ACountOfZeroLeavesAnItemInAnEmptySlot) {
    auto inv = Make();
    int last = -1;
    EXPECT_TRUE(inv->TryAddItem(apple.CreateItem(), 0, last, false));
    // A count of 0 therefore does not prove that a slot has no item; the two must be tested
    // separately.
    EXPECT_TRUE(inv->Slots()[2]->Item());
    EXPECT_EQ(inv->Slots()[2]->Count(), 0);
}

TEST_F(InventoryFixture, AnItemThatFitsNowhereOverflowsWhenGrowingAndANegativeMaxCountIsNoDifferent) {
    for (const int maxCount : {0, -1}) {
        auto inv = Make();
        BaseItemData broken = MakeData(9, maxCount, ItemGroup::Any);
        int last = -1;
        EXPECT_FALSE(inv->TryAddItem(broken.CreateItem(), 1, last, false)) << maxCount;
        EXPECT_EQ(last, 1) << "nothing placed";
        EXPECT_EQ(Counts(*inv), std::vector<int>(22, 0)) << maxCount;
        // Growing adds one slot, finds that even an empty one cannot take the item, and ends with
        // the exception. That slot is not taken back, hence 23 slots afterwards.
        EXPECT_THROW(inv->AddItemWithResize(broken.CreateItem(), 1), std::overflow_error);
        EXPECT_EQ(inv->Slots().size(), 23u);  // the added slot stays, empty
        EXPECT_EQ(Counts(*inv), std::vector<int>(23, 0)) << maxCount;
    }
    BaseItemData authored = MakeData(9, 0, ItemGroup::Any);
    EXPECT_THROW(authored.OnValidate(), std::invalid_argument) << "content refuses a MaxCount below 1";
}

TEST_F(InventoryFixture, ASlotListedTwiceLeavesOneEntryPerRemoval) {
    std::vector<std::shared_ptr<Slot>> slots{std::make_shared<Slot>()};
    slots.push_back(slots[0]);
    Inventory inv(true, &slots);
    int removed = 0;
    inv.OnRemovedSlot += [&removed](const std::shared_ptr<Slot>&) { ++removed; };
    // One call removes one entry and fires one event even though both entries are the same slot,
    // so the list goes from 2 to 1 to 0.
    EXPECT_TRUE(inv.TryRemoveSlot(slots[0], false, false));
    EXPECT_EQ(inv.Slots().size(), 1u);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(inv.TryRemoveSlot(slots[0], false, false));
    EXPECT_TRUE(inv.Slots().empty());
    EXPECT_EQ(removed, 2);
}

TEST(Inventory, FixedRefusalsCarryTheirMessages) {
    // Compares the whole text, and records a failure when the call returns normally. The type of
    // the exception is left to a separate check.
    auto expectMessage = [](auto&& call, const char* message) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    // The cast picks the constructor that takes a slot list by pointer. A fixed inventory refuses
    // a null list, while the empty list below is accepted.
    expectMessage([] { Inventory(false, static_cast<const std::vector<std::shared_ptr<Slot>>*>(nullptr)); },
                  "Inventory created with zero size and don't resizable");
    std::vector<std::shared_ptr<Slot>> none;
    Inventory fixed(false, &none);
    expectMessage([&] { fixed.AddSlot(true, ItemGroup::Any); }, "AddSlot: Inventory has not resizable");
    BaseItemData data = MakeData(1, 5, ItemGroup::Any);
    expectMessage([&] { fixed.AddItemWithResize(data.CreateItem(), 1); }, "AddItemWithResize: Inventory has not resizable");
    // The slot passed was never in this inventory, yet the answer is the refusal to resize.
    expectMessage([&] { fixed.TryRemoveSlot(std::make_shared<Slot>(), false, false); }, "RemoveSlot: Inventory has not resizable");
    EXPECT_THROW(fixed.AddSlot(true, ItemGroup::Any), Engine::InvalidOperation);
    int last = -1;
    // Unlike AddItemWithResize, this call does not throw when growth is impossible; it answers
    // false and reports both items as left over.
    EXPECT_FALSE(fixed.TryAddItem(data.CreateItem(), 2, last, true));  // not resizable: no growth
    EXPECT_EQ(last, 2);
}

TEST(Inventory, QueriesFilterByGroupVisibilityAndItem) {
    BaseItemData coin = MakeData(1, 100, ItemGroup::Money);
    Inventory inv(true, kDefaultGroups);
    int last = -1;
    inv.TryAddItem(coin.CreateItem(), 10, last, false);
    EXPECT_EQ(inv.GetSlots(ItemGroup::Money, false).size(), 1u);
    EXPECT_EQ(inv.GetSlots(ItemGroup::Money, true).size(), 0u);
    // Any selects only the slots of that group, whereas All spans every group. A true last
    // argument leaves out hidden slots.
    EXPECT_EQ(inv.GetSlots(ItemGroup::Any, true).size(), 20u);
    EXPECT_EQ(inv.GetSlots(ItemGroup::All, false).size(), 22u);
    EXPECT_EQ(inv.GetSlots(coin, ItemGroup::All, false).size(), 1u);
    BaseItemData nothing = MakeData(-1, 1, ItemGroup::Any);
    EXPECT_EQ(inv.GetSlots(nothing, ItemGroup::Any, false).size(), 20u);  // empty slots count as ID -1
}

TEST(Items, ItemsOfOneDataAreDistinctObjectsThatStackAndUsableOnesShareTheirAction) {
    struct Count : UsableItem::IItemAction {
        int calls = 0;
        void Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory&) override { ++calls; }
        void Invoke(UsableItem&, const std::shared_ptr<Slot>&, Inventory&) override { ++calls; }
    };
    BaseItemData data = MakeData(5, 10, ItemGroup::Any);
    auto action = std::make_shared<Count>();
    // The template has no data of its own; CreateItem ties each new item to the data it was called
    // on, while the action is shared by pointer, not copied.
    data.ItemTemplate = std::make_shared<UsableItem>(nullptr, action);
    auto a = std::dynamic_pointer_cast<UsableItem>(data.CreateItem());
    auto b = std::dynamic_pointer_cast<UsableItem>(data.CreateItem());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->OnUseAction, b->OnUseAction);
    EXPECT_EQ(&a->Data(), &data);
    BaseItemData noTemplate;
    EXPECT_THROW(noTemplate.CreateItem(), Engine::InvalidOperation);
}

}  // namespace
