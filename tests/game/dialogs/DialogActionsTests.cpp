/*
 * Invokes dialog actions directly, with no dialog around them, and checks what they leave behind
 * in the log, the inventory and the quest records. Small factories build trees of actions whose
 * leaves write a log line, so the order of the captured texts is the order of execution. The
 * Actions fixture loads the item assets and points the static GameInstaller::PlayerInventory at an
 * inventory of its own. A test that needs the ads facade sets it, and the destructor clears both
 * static pointers so that nothing carries over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/services/Log.h"
#include "game/core/AdsInstaller.h"
#include "game/core/GameInstaller.h"
#include "game/dialogs/DialogActions.h"
#include "game/inventory/Inventory.h"
#include "game/services/Ads.h"
#include "game/ui/UISelector.h"

using namespace Velkor;
using namespace Velkor::DialogSystem;
using InventorySystem::BaseItemData;
using InventorySystem::Inventory;
using InventorySystem::ItemGroup;
using QuestSystem::QuestState;

namespace {

std::shared_ptr<IDialogAction> Log(std::string message) {
    auto action = std::make_shared<DebugLogAction>();
    action->_message = std::move(message);
    return action;
}

std::shared_ptr<IDialogAction> Group(std::vector<std::shared_ptr<IDialogAction>> actions) {
    auto group = std::make_shared<GroupAction>();
    group->_actions = std::move(actions);
    return group;
}

// Fits any action type that has the two slots. Either slot may be null, in which case that outcome
// runs nothing.
template <class Ad>
std::shared_ptr<IDialogAction> WithSlots(std::shared_ptr<IDialogAction> onShow, std::shared_ptr<IDialogAction> onFail) {
    auto ad = std::make_shared<Ad>();
    ad->_onShow = std::move(onShow);
    ad->_onFailShow = std::move(onFail);
    return ad;
}

// The shipped items over a small inventory of the player's, and the ads facade (set per test).
struct Actions : ::testing::Test {
    // Declared first because the library and the facade are references into it, and because it is
    // then destroyed last.
    Engine::World world;
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    Ads::MainAdsManager& facade = world.CreateObject("Ads").AddComponent<Ads::MainAdsManager>();
    // Not resizable and with a single slot for any group, so whatever exceeds one stack has
    // nowhere to go.
    Inventory inventory{false, std::vector<InventorySystem::Slot::SlotGroupData>{{true, ItemGroup::Any, 1}}};
    BaseItemData* bandage = nullptr;
    BaseItemData* coin = nullptr;

    Actions() {
        // Asset paths are relative to this root, so it is set before the two loads.
        library.SetRoot(VELKOR_CONTENT_DIR);
        bandage = library.LoadAsset<BaseItemData>("items/Bandage.json");
        coin = library.LoadAsset<BaseItemData>("items/Coin.json");
        GameInstaller::PlayerInventory = &inventory;
    }
    // The body runs before the members are destroyed, so the static pointers never refer to a dead
    // inventory or facade.
    ~Actions() override {
        GameInstaller::PlayerInventory = nullptr;
        Installers::AdsInstaller::AdsInstance = nullptr;
    }
    // Adds up the stacks of one item over the slots, comparing by ID, and skips slots without an
    // item.
    int Count(const BaseItemData& data) const {
        int total = 0;
        for (const auto& slot : inventory.Slots())
            if (slot->Item() && slot->Item()->Data().ID == data.ID) total += slot->Count();
        return total;
    }
    template <class A>
    std::shared_ptr<A> Items(BaseItemData* data, int count) {
        auto action = std::make_shared<A>();
        action->_itemData = data;
        action->_count = count;
        return action;
    }
};

// The outer group logs 1, passes over the null entry and enters the inner group. That logs 2 and
// runs the reward's show slot for 3 and 4, after which the outer group goes on with 5. A "never"
// in the log would mean that the fail slot ran as well.
TEST_F(Actions, NestedActionsRunDepthFirstInSlotOrderInsideOneCall) {
    Installers::AdsInstaller::AdsInstance = &facade;
    const auto tree = Group({Log("1"), nullptr,
                             Group({Log("2"), WithSlots<RewardAction>(Group({Log("3"), Log("4")}), Log("never"))}),
                             Log("5")});
    Engine::LogCapture log;
    tree->Invoke();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(Actions, AdActionsRunTheirShowSlotWithTheFacadeAndTheirFailSlotWithout) {
    // Each case names the log lines it expects, so an action that ran both slots, or the wrong
    // one, differs in the list. RewardActionWithActions is created here without filling any slot,
    // despite its name, and must stay silent with and without the facade.
    struct Case {
        const char* name;
        std::shared_ptr<IDialogAction> action;
        bool facade;
        std::vector<std::string> ran;
    } cases[] = {
        {"reward, facade", WithSlots<RewardAction>(Log("show"), Log("fail")), true, {"show"}},
        {"reward, no facade", WithSlots<RewardAction>(Log("show"), Log("fail")), false, {"fail"}},
        {"interstitial, facade", WithSlots<InterstitialActionWithActions>(Log("show"), Log("fail")), true, {"show"}},
        {"interstitial, no facade", WithSlots<InterstitialActionWithActions>(Log("show"), Log("fail")), false, {"fail"}},
        {"reward, empty slots", WithSlots<RewardAction>(nullptr, nullptr), false, {}},
        {"plain interstitial", std::make_shared<InterstitialAction>(), true, {}},
        {"plain reward", std::make_shared<RewardActionWithActions>(), true, {}},
        {"plain reward, no facade", std::make_shared<RewardActionWithActions>(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, as the facade is static and would otherwise carry over from the
        // previous one.
        Installers::AdsInstaller::AdsInstance = c.facade ? &facade : nullptr;
        Engine::LogCapture log;
        c.action->Invoke();
        EXPECT_EQ(log.Texts(), c.ran);
    }
}

// Of 7 bandages 5 fill the stack and 2 are dropped. Taking 3 coins when none are held changes
// nothing, and taking 2 bandages leaves 5 - 2 = 3.
TEST_F(Actions, ItemsAreAddedAsFarAsTheyFitAndRemovedAsFarAsTheyAre) {
    Items<AddItemAction>(bandage, 7)->Invoke();  // one slot of five, and no room to grow
    EXPECT_EQ(Count(*bandage), 5);
    Items<RemoveItemAction>(coin, 3)->Invoke();  // none held
    EXPECT_EQ(Count(*bandage), 5);
    EXPECT_EQ(Count(*coin), 0);
    Items<RemoveItemAction>(bandage, 2)->Invoke();
    EXPECT_EQ(Count(*bandage), 3);
}

TEST_F(Actions, AStateChangeThenASignalReachTheListenerInThatOrder) {
    Engine::DI::SignalBus bus;
    auto* signals = library.LoadAsset<SignalsSystem::SignalsCollection>("signals/Outpost.json");
    ASSERT_TRUE(signals);
    // Declaring ties the collection to this bus. The references below name just the collection and
    // an id, so they need this done before they subscribe or send.
    signals->Declare(bus);
    QuestSystem::QuestsCollection quests;
    quests._quests.resize(2);
    quests._quests[0]._id = 0;
    quests._quests[1]._id = 1;
    // Record 0 names record 1 as its successor, which is why completing the first is expected to
    // move the second to Applied.
    quests._quests[0]._nextQuest.SetQuestsCollection(&quests);
    quests._quests[0]._nextQuest.SetQuestDataId(1);
    auto change = std::make_shared<ChangeQuestStateAction>();
    change->_quest.SetQuestsCollection(&quests);
    change->_state = QuestState::Completed;
    auto signal = std::make_shared<SendSignalAction>();
    signal->_identifierReference = SignalsSystem::IdentifierReference(signals, 2);
    std::vector<QuestState> seen;
    // The listener reads the state at the moment the signal arrives. Had the signal gone out ahead
    // of the state change, it would record something other than Completed.
    SignalsSystem::IdentifierReference(signals, 2).Subscribe([&] { seen.push_back(quests._quests[0].State()); });

    Group({change, signal})->Invoke();
    // Exactly one entry, so the signal was delivered once and before Invoke returned.
    EXPECT_EQ(seen, std::vector<QuestState>{QuestState::Completed});
    EXPECT_EQ(quests._quests[1].State(), QuestState::Applied);
}

// Covers two ways for a quest to be missing: id 4 in a collection that holds just record 0, and a
// reference with no collection. Both actions must return normally, change no state and write one
// error line each.
TEST_F(Actions, AQuestActionWithoutItsRecordIsAbandonedWithAnErrorLine) {
    QuestSystem::QuestsCollection quests;
    quests._quests.resize(1);
    quests._quests[0]._id = 0;
    auto change = std::make_shared<ChangeQuestStateAction>();
    change->_quest.SetQuestsCollection(&quests);
    change->_quest.SetQuestDataId(4);
    change->_state = QuestState::Opened;
    auto start = std::make_shared<StartQuestAction>();  // no collection at all
    Engine::LogCapture log;
    change->Invoke();
    start->Invoke();
    EXPECT_EQ(quests._quests[0].State(), QuestState::None);
    // The current quest is static, so a start action that got halfway would show up here.
    EXPECT_EQ(QuestSystem::QuestsCollection::CurrentData(), nullptr);
    ASSERT_EQ(log.Lines().size(), 2u);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, Engine::LogLevel::Error) << line.text;
    EXPECT_NE(log.Lines()[0].text.find("no quest record 4"), std::string::npos) << log.Lines()[0].text;
}

TEST_F(Actions, ScreenActionsOutsideALevelWriteAnErrorLine) {
    // A precondition: with a selector left over from elsewhere, the action would find a screen and
    // the error path would not be tested.
    ASSERT_EQ(UISelector::Instance, nullptr);
    Engine::LogCapture log;
    OpenUpgradeAction().Invoke();
    // Two lines are written, and the second is the error that names the action.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1].level, Engine::LogLevel::Error);
    EXPECT_NE(log.Lines()[1].text.find("OpenUpgradeAction"), std::string::npos);
}

}  // namespace
