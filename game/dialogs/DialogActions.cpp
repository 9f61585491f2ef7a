/*
 * Turns the action records of a dialog into calls on the rest of the game: quest records, the
 * player's inventory, signals, ads and the upgrade screen. DialogView calls Invoke() on the action
 * of the variant being entered, and actions that hold others pass control down through Run. The
 * inventory, the ads facade and the screen switcher are read from static instances at each call;
 * nothing is cached here. A missing target ends that one action, with an error line or, for ads,
 * the failure slot or silence, and the conversation goes on.
 */
#include "game/dialogs/DialogActions.h"

#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "game/core/AdsInstaller.h"
#include "game/core/GameInstaller.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/ItemActions.h"
#include "game/progression/PlayerLeveling.h"  // PlayerUpgrade's injection needs it whole
#include "game/progression/PlayerUpgrade.h"
#include "game/services/Ads.h"
#include "game/ui/UISelector.h"

namespace Velkor::DialogSystem {
namespace {

// IDialogAction and ItemCountAction leave Invoke() pure, so both are marked as not creatable. The
// two item actions name ItemCountAction as their base, because their fields and their check are
// declared there.
const auto kAction = Engine::RegisterType<IDialogAction>().NotCreatable();
const auto kStartQuest = Engine::RegisterType<StartQuestAction>().Base<IDialogAction>();
const auto kChangeState = Engine::RegisterType<ChangeQuestStateAction>().Base<IDialogAction>();
const auto kCount = Engine::RegisterType<ItemCountAction>().NotCreatable().Base<IDialogAction>();
const auto kAdd = Engine::RegisterType<AddItemAction>().Base<ItemCountAction>();
const auto kRemove = Engine::RegisterType<RemoveItemAction>().Base<ItemCountAction>();
const auto kDebugLog = Engine::RegisterType<DebugLogAction>().Base<IDialogAction>();
const auto kSignal = Engine::RegisterType<SendSignalAction>().Base<IDialogAction>();
const auto kGroup = Engine::RegisterType<GroupAction>().Base<IDialogAction>();
const auto kInterstitial = Engine::RegisterType<InterstitialAction>().Base<IDialogAction>();
const auto kInterstitialWith = Engine::RegisterType<InterstitialActionWithActions>().Base<IDialogAction>();
const auto kReward = Engine::RegisterType<RewardAction>().Base<IDialogAction>();
const auto kRewardWith = Engine::RegisterType<RewardActionWithActions>().Base<IDialogAction>();
const auto kUpgrade = Engine::RegisterType<OpenUpgradeAction>().Base<IDialogAction>();

// Accepts an empty slot, so callers can hand on an optional action without testing it first.
void Run(const std::shared_ptr<IDialogAction>& action) {
    if (action) action->Invoke();
}

// The record a quest action is about; none is an error line and the action is abandoned.
QuestSystem::QuestData* Resolve(QuestSystem::QuestDataReference& reference, const char* action) {
    // The error text tells a missing collection from a number that matches nothing: number 7
    // without a collection logs "no quest record 7 in no collection", otherwise the collection's
    // path stands there.
    if (QuestSystem::QuestData* record = reference.GetQuestData()) return record;
    const QuestSystem::QuestsCollection* collection = reference.GetQuestsCollection();
    Engine::Log::Error(std::string(action) + ": no quest record " + std::to_string(reference.QuestDataId()) + " in " +
                       (collection ? collection->AssetPath() : std::string("no collection")) + ", nothing done");
    return nullptr;
}

InventorySystem::Inventory* PlayerInventory(const char* action) {
    if (!GameInstaller::PlayerInventory) Engine::Log::Error(std::string(action) + ": there is no player inventory");
    return GameInstaller::PlayerInventory;
}

}  // namespace

Engine::World* LevelWorld(const char* what) {
    // The loop returns in its first pass, since one panel is enough to reach the world. A switcher
    // without panels falls through to the same error as no switcher at all.
    if (UISelector* selector = UISelector::Instance)
        for (Engine::GameObject* panel : selector->Panels()) return &panel->GetWorld();
    Engine::Log::Error(std::string(what) + ": no level is being played (it has no screen switcher)");
    return nullptr;
}

void StartQuestAction::Reflect(Engine::FieldVisitor& v) { v.Field("_quest", _quest); }

void StartQuestAction::Invoke() {
    if (QuestSystem::QuestData* record = Resolve(_quest, "StartQuestAction"))
        QuestSystem::QuestsCollection::LoadQuest(record);
}

void ChangeQuestStateAction::Reflect(Engine::FieldVisitor& v) {
    v.Field("_quest", _quest);
    v.Field("_state", _state);
}

// Stricter than an answer's RequireQuestState, which is a mask and may combine flags. A record is
// given one state, so 3 (Closed and Opened together) passes there but is refused here.
void ChangeQuestStateAction::OnValidate() const {
    if (!QuestSystem::IsNamedState(_state))
        throw Engine::FieldError("_state", "_state must be 0 (None), 1 (Closed), 2 (Opened), 4 (Applied) or 8 (Completed), got " +
                                               std::to_string(static_cast<std::int32_t>(_state)));
}

void ChangeQuestStateAction::Invoke() {
    if (QuestSystem::QuestData* record = Resolve(_quest, "ChangeQuestStateAction")) record->SetState(_state);
}

void ItemCountAction::Reflect(Engine::FieldVisitor& v) {
    v.Field("_itemData", _itemData);
    v.Field("_count", _count);
}

// Both item actions call CreateItem() on _itemData without testing it, so they depend on this
// check having refused an empty reference.
void ItemCountAction::OnValidate() const { InventorySystem::CheckItemCount(_itemData, _count); }

void AddItemAction::Invoke() {
    InventorySystem::Inventory* inventory = PlayerInventory("AddItemAction");
    if (!inventory) return;
    // Filled by the call and not read afterwards, so a remainder that found no room leaves no log
    // line here.
    int last = 0;
    inventory->TryAddItem(_itemData->CreateItem(), _count, last, true);
}

void RemoveItemAction::Invoke() {
    InventorySystem::Inventory* inventory = PlayerInventory("RemoveItemAction");
    if (!inventory) return;
    // Not read after the call: asking for 5 when the player holds 3 takes the 3 and the
    // conversation continues.
    int last = 0;
    inventory->TryRemoveItem(_itemData->CreateItem(), _count, last);
}

void DebugLogAction::Reflect(Engine::FieldVisitor& v) { v.Field("_message", _message); }

void DebugLogAction::Invoke() { Engine::Log::Info(_message); }

void SendSignalAction::Reflect(Engine::FieldVisitor& v) { v.Field("_identifierReference", _identifierReference); }

void SendSignalAction::Invoke() { _identifierReference.Fire(); }

void GroupAction::Reflect(Engine::FieldVisitor& v) { v.Field("_actions", _actions); }

// A nested group finishes all its own entries before the next entry here starts.
void GroupAction::Invoke() {
    for (const auto& action : _actions) Run(action);
}

void InterstitialAction::Invoke() {
    Ads::MainAdsManager* ads = Installers::AdsInstaller::AdsInstance;
    // The null test comes first because there may be no facade. Without a ready ad nothing happens
    // and nothing is logged.
    if (ads && ads->IsInterstitialLoaded()) ads->InterstitialShow([] {}, [] {});
}

void InterstitialActionWithActions::Reflect(Engine::FieldVisitor& v) {
    v.Field("_onShow", _onShow);
    v.Field("_onFailShow", _onFailShow);
}

void InterstitialActionWithActions::Invoke() {
    Ads::MainAdsManager* ads = Installers::AdsInstaller::AdsInstance;
    // The failure slot runs within this call when no ad can be requested, so content placed there
    // works even in a setup without ads.
    if (!ads || !ads->IsInterstitialLoaded()) return Run(_onFailShow);
    ads->InterstitialShow([this] { Run(_onShow); }, [this] { Run(_onFailShow); });
}

void RewardAction::Reflect(Engine::FieldVisitor& v) {
    v.Field("_onShow", _onShow);
    v.Field("_onFailShow", _onFailShow);
}

void RewardAction::Invoke() {
    Ads::MainAdsManager* ads = Installers::AdsInstaller::AdsInstance;
    // A gift placed in _onShow is not handed out when no ad is ready; control goes to _onFailShow
    // instead. Both callbacks capture this action by bare pointer, so it must outlive the request.
    if (!ads || !ads->IsRewardLoaded()) return Run(_onFailShow);
    ads->RewardShow([this] { Run(_onShow); }, [this] { Run(_onFailShow); });
}

void RewardActionWithActions::Invoke() {
    Ads::MainAdsManager* ads = Installers::AdsInstaller::AdsInstance;
    if (ads && ads->IsRewardLoaded()) ads->RewardShow([] {}, [] {});
}

void OpenUpgradeAction::Invoke() {
    Engine::Log::Info("gg");
    Engine::World* world = LevelWorld("OpenUpgradeAction");
    if (!world) return;
    PlayerUpgrade* upgrade = world->FindObjectOfType<PlayerUpgrade>(true);
    if (!upgrade) {
        Engine::Log::Error("OpenUpgradeAction: the level has no upgrade screen (PlayerUpgrade)");
        return;
    }
    // UISelector::Instance needs no test here: LevelWorld found the world through it, so a
    // non-null world means it is set.
    UISelector::Instance->EnableUI(upgrade->GetGameObject());
}

}  // namespace Velkor::DialogSystem
