/*
 * The tests drive item use through a real inventory and the shipped flare and coin records. The
 * fixture loads both items and the signal set, declares the signal on a bus and counts its
 * firings, so a use can be judged by its log line, its signal and the pieces left. One test sends
 * an inventory through its text form and back. Another puts hand-built action trees in the flare's
 * template and compares what remains. The last writes bad item records to a temporary folder and
 * checks the exact error text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/inventory/ItemActions.h"

using namespace Velkor::InventorySystem;
using Velkor::SignalsSystem::IdentifierReference;
using Velkor::SignalsSystem::SignalsCollection;

namespace {

const std::vector<Slot::SlotGroupData> kGroups = {{false, ItemGroup::Money, 1}, {true, ItemGroup::Any, 2}};

// The shipped flare over a real inventory, its signal declared and counted.
struct Flare : ::testing::Test {
    // The bus outlives the world: receivers still on it leave the bus as the world goes.
    Engine::DI::SignalBus bus;
    Engine::World world;
    // This reference is taken from the world, so the world has to be declared above it: members
    // are initialised in order of declaration.
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    BaseItemData* flare = nullptr;
    BaseItemData* coin = nullptr;
    int fired = 0;
    Inventory inventory{true, kGroups};

    // Setup failures are thrown, because a fatal gtest assertion cannot be used in a constructor.
    // The check stands before the first use of the loaded pointers.
    Flare() {
        library.SetRoot(VELKOR_CONTENT_DIR);
        Engine::LoadStatus status;
        flare = library.LoadAsset<BaseItemData>("items/Flare.json", &status);
        coin = library.LoadAsset<BaseItemData>("items/Coin.json", &status);
        auto* signals = library.LoadAsset<SignalsCollection>("signals/Outpost.json", &status);
        if (!status.Ok()) throw std::runtime_error(status.Message());
        signals->Declare(bus);
        // The action group built further down sends the same identifier, 2, so this one counter
        // serves both the shipped flare and the hand-built tree.
        IdentifierReference(signals, 2).Subscribe([this] { ++fired; });
    }
    // A slot without an item adds 0 whatever count it holds, so an emptied slot cannot distort the
    // total.
    int Count(const BaseItemData& data) const {
        int total = 0;
        for (const auto& slot : inventory.GetSlots(data, ItemGroup::All, false)) total += slot->Item() ? slot->Count() : 0;
        return total;
    }
    // Matching goes by ID and the first hit wins. The result is null when no slot holds the item,
    // so callers add a piece before they ask.
    std::shared_ptr<Slot> SlotOf(const BaseItemData& data) const {
        for (const auto& slot : inventory.Slots())
            if (slot->Item() && slot->Item()->Data().ID == data.ID) return slot;
        return nullptr;
    }
};

TEST_F(Flare, UsingAFlareLogsFiresItsSignalAndConsumesOnePiece) {
    int last = 0;
    inventory.TryAddItem(flare->CreateItem(), 2, last, true);
    // The capture starts after the item was added, and the whole list is compared below, so one
    // extra log line during the use would fail the test.
    Engine::LogCapture log;
    Engine::Trace& trace = world.Module<Engine::Trace>();
    std::ostringstream lines;
    trace.SetOutput(&lines);
    EXPECT_TRUE(UseItem(SlotOf(*flare), inventory, &trace));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"A flare goes up."});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Count(*flare), 1);
    // The slot is looked up afresh and loses its last piece here: 2 were added, the first use left
    // 1, this one leaves 0.
    EXPECT_TRUE(UseItem(SlotOf(*flare), inventory, &trace));
    EXPECT_EQ(Count(*flare), 0);
    // Both uses wrote to the same stream. The record looked for holds the 0 pieces left after the
    // second use, so the count is the one after consumption.
    EXPECT_NE(lines.str().find(R"("kind":"item.use","count":0,"item":"items/Flare.json")"), std::string::npos)
        << lines.str();

    inventory.TryAddItem(coin->CreateItem(), 3, last, true);
    EXPECT_FALSE(UseItem(SlotOf(*coin), inventory)) << "a plain item has no use";
    // The flares are used up and the coins do not reach the last slot, so this is a slot that
    // exists but holds no item.
    EXPECT_FALSE(UseItem(inventory.Slots().back(), inventory)) << "nor has an empty slot";
    EXPECT_EQ(Count(*coin), 3);
    // The trace belongs to the world, which outlives this test body, while the stream is a local.
    // Without the reset the trace would keep a pointer to a dead stream.
    trace.SetOutput(nullptr);
}

TEST_F(Flare, AStoredInventoryRunsTheActionTreeStoredWithIt) {
    int last = 0;
    inventory.TryAddItem(flare->CreateItem(), 1, last, true);
    const std::string text = Engine::WriteRecord(inventory.GetData());
    Inventory::InventoryData data;
    // The library goes in with the read so that asset references in the text can be resolved to
    // loaded items.
    const Engine::LoadStatus status = Engine::ReadRecord(text, data, {"PlayerInventory", &library});
    ASSERT_TRUE(status.Ok()) << status.Message();
    Inventory stored(data);
    const Engine::LogCapture log;
    std::shared_ptr<Slot> held;
    for (const auto& slot : stored.Slots())
        if (slot->Item()) held = slot;
    ASSERT_TRUE(UseItem(held, stored));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"A flare goes up."});
    // The counter belongs to the fixture's bus, so the action tree read from text still reaches
    // the signal declared there.
    EXPECT_EQ(fired, 1);
    // One flare was stored, so its use empties the slot: the slot stays and its item goes.
    EXPECT_FALSE(held->Item());

    // Damaged progress: a usable item whose action was lost cannot be read back.
    std::string damaged = text;
    const std::string action = R"("OnUseAction":{"$type":"Velkor.InventorySystem.SingleDeleteAction")";
    const auto at = damaged.find(action);
    ASSERT_NE(at, std::string::npos) << text;
    // The cut takes the first three characters of "]}}}": the end of the action list and the two
    // braces that close the nested actions. The fourth brace closes the object around OnUseAction
    // and has to stay, or the text would fail as broken JSON and not for the missing action.
    damaged.replace(at, damaged.find("]}}}", at) + 3 - at, R"("OnUseAction":null)");
    Inventory::InventoryData lost;
    const Engine::LoadStatus refused = Engine::ReadRecord(damaged, lost, {"PlayerInventory", &library});
    ASSERT_FALSE(refused.Ok()) << damaged;
    EXPECT_NE(refused.Message().find("/OnUseAction: a usable item needs a use action"), std::string::npos)
        << refused.Message();
}

// An action that calls back into the test from inside a tree. The callback must be set before use,
// since calling an empty std::function throws.
struct Recorder final : GeneralAction {
    std::function<void()> run;
    void Invoke(IItem&, const std::shared_ptr<Slot>&, Inventory&) override { run(); }
};

TEST_F(Flare, UseActionsRunTheirActionFirstAndConsumeAtMostOnePiece) {
    auto remove = [this](int count) {
        auto action = std::make_shared<RemoveItemAction>();
        action->_itemData = flare;
        action->_count = count;
        return action;
    };
    // Runs one use of a flare with the given action and returns the pieces left. The template is
    // swapped on the shared item data before the item is created and put back after the use, so
    // the next case starts from the shipped one. Clearing the inventory first drops leftovers,
    // coins included.
    auto use = [this](std::shared_ptr<UsableItem::IItemAction> action, int pieces) {
        BaseItemData& data = *flare;
        auto previous = data.ItemTemplate;
        data.ItemTemplate = std::make_shared<UsableItem>(nullptr, std::move(action));
        inventory.Clear();
        int last = 0;
        inventory.TryAddItem(data.CreateItem(), pieces, last, true);
        UseItem(SlotOf(data), inventory);
        data.ItemTemplate = previous;
        return Count(data);
    };
    auto single = [](std::shared_ptr<GeneralAction> inner) {
        auto action = std::make_shared<SingleDeleteAction>();
        action->OnUseAction = std::move(inner);
        return action;
    };
    auto keep = [](std::shared_ptr<GeneralAction> inner) {
        auto action = std::make_shared<NotDeleteAction>();
        action->OnUseAction = std::move(inner);
        return action;
    };
    EXPECT_EQ(use(single(nullptr), 3), 2);
    EXPECT_EQ(use(single(nullptr), 1), 0);
    EXPECT_EQ(use(keep(nullptr), 3), 3);
    EXPECT_EQ(use(single(std::make_shared<GroupAction>()), 2), 1) << "an empty group does nothing";
    EXPECT_EQ(use(keep(remove(9)), 3), 0) << "removing more than there is takes what there is";
    // The inner action takes both pieces, 2 - 2 = 0, and the delete that follows must cope with a
    // slot that has just become empty.
    EXPECT_EQ(use(single(remove(2)), 2), 0) << "the inner action emptied the slot: nothing more to take";

    // A group runs in order: the coins are in before the signal goes.
    auto group = std::make_shared<GroupAction>();
    auto add = std::make_shared<AddItemAction>();
    add->_itemData = coin;
    add->_count = 5;
    auto signal = std::make_shared<SendSignalAction>();
    signal->_identifierReference = IdentifierReference(library.LoadAsset<SignalsCollection>("signals/Outpost.json"), 2);
    // The start value of -1 tells a probe that did not run from one that ran and saw no coins.
    int coinsWhenFired = -1;
    auto probe = std::make_shared<Recorder>();
    probe->run = [&] { coinsWhenFired = Count(*coin); };
    // The probe stands last, behind a null entry. Seeing 5 coins there shows that the group passed
    // over the null and had added the coins by then.
    group->OnUseActions = {add, signal, nullptr, probe};
    EXPECT_EQ(use(single(group), 1), 0);
    EXPECT_EQ(coinsWhenFired, 5);
    // The earlier cases replaced the shipped action tree with ones that send no signal, so the
    // single firing comes from this group.
    EXPECT_EQ(fired, 1);
}

TEST(ItemContent, BadActionsAreContentErrorsAtTheirField) {
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                       ("velkor_items_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "items");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // load reads it. The negative-count case needs this valid item to get past the item check.
    std::ofstream(root / "items/stone.json") << R"({"$type": "BaseItemData", "ID": 4})";
    // The head leaves two objects open, the record and its ItemTemplate. The "}}" added when the
    // file is written closes them.
    const std::string head = R"({"$type": "BaseItemData", "ID": 5, "ItemTemplate": {"$type": "UsableItem", "OnUseAction": )";
    const struct {
        std::string action;
        std::string error;
    } cases[] = {
        {R"(null)", "#/ItemTemplate/OnUseAction: a usable item needs a use action"},
        {R"({"$type": "NotDeleteAction", "OnUseAction": {"$type": "AddItemAction", "_count": 1}})",
         "#/ItemTemplate/OnUseAction/OnUseAction/_itemData: an item action needs its item (_itemData)"},
        {R"({"$type": "NotDeleteAction", "OnUseAction": {"$type": "RemoveItemAction", "_itemData": "items/stone.json", "_count": -1}})",
         "#/ItemTemplate/OnUseAction/OnUseAction/_count: _count must not be negative, got -1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = "items/bad" + std::to_string(n++) + ".json";
        std::ofstream(root / path) << head + c.action + "}}";
        // A fresh world per case keeps assets and errors of one load out of the next.
        Engine::World world;
        world.Module<Engine::ContentLibrary>().SetRoot(root);
        Engine::LoadStatus status;
        EXPECT_EQ(world.Module<Engine::ContentLibrary>().LoadAsset(path, &status), nullptr) << c.action;
        EXPECT_EQ(status.Message(), (root / path).generic_string() + c.error);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
