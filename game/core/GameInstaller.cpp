/*
 * Loads quests, inventory and leveling from the preference store, binds the resulting objects in
 * the project container and mirrors three of them in static pointers. Construct must hand over the
 * store before InstallBindings runs, and the settings installer must already have published the
 * leveling settings. A record that cannot be read is replaced by a default and its raw value is
 * held in memory until SaveGame writes it beside the new one. Debug commands act on the same live
 * objects through the statics, and trace subscriptions report quest and leveling events while a
 * recording runs.
 */
#include "game/core/GameInstaller.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/trace/Trace.h"
#include "game/core/GameSettingsInstaller.h"
#include "game/progression/PlayerBuffing.h"
#include "game/entities/ZombieSpawner.h"
#include "game/inventory/ItemActions.h"
#include "game/progression/PlayerLeveling.h"
#include "game/signals/Signals.h"
#include "game/quests/QuestManager.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/SceneChanger.h"
#include "game/ui/SceneLoadProgressView.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<GameInstaller>();

// Appended to the record's own key, so "PlayerInventory" is backed up under
// "PlayerInventory.damaged". The error messages below spell these keys out in full and must change
// together with the suffix.
constexpr const char* kDamagedSuffix = ".damaged";

// What the store holds under `key`, as it is: a record's text, or an integer where text belongs.
std::variant<int, std::string> Stored(const Engine::PreferenceStore& store, std::string_view key) {
    // The stored type picks the getter, so that KeepDamaged can write the backup back as the same
    // type.
    if (store.HoldsInt(key)) return store.GetInt(key);
    return store.GetString(key);
}

void KeepDamaged(Engine::PreferenceStore& store, std::string_view key, const std::variant<int, std::string>& value) {
    const std::string backup = std::string(key) + kDamagedSuffix;
    // get_if gives null when the variant holds text, so the std::get in the else branch cannot
    // throw.
    if (const int* number = std::get_if<int>(&value))
        store.SetInt(backup, *number);
    else
        store.SetString(backup, std::get<std::string>(value));
}
}  // namespace

using InventorySystem::Inventory;
using InventorySystem::ItemGroup;
using InventorySystem::Slot;

// The three statics own nothing: they alias the unique_ptr members, are null until InstallBindings
// has run, and are cleared again by OnDestroy.
InventorySystem::Inventory* GameInstaller::PlayerInventory = nullptr;
// At namespace scope the type name still means the class. Inside member functions the same name
// finds this static pointer, which is why the class is written Velkor::PlayerLeveling there.
PlayerLeveling* GameInstaller::PlayerLeveling = nullptr;
PlayerBuffing* GameInstaller::PlayerBuffing = nullptr;

// These groups matter only when LoadInventory has no readable record; a stored inventory is built
// from its own data instead. Content can replace them through the reflected field.
GameInstaller::GameInstaller()
    : _inventorySlots{{false, ItemGroup::Money, 1}, {false, ItemGroup::Energy, 1}, {true, ItemGroup::Any, 20}} {}

GameInstaller::~GameInstaller() = default;

// Keeps plain pointers, so both services must outlive the installer's use of them. A null
// `commands` is accepted and means that no debug commands are registered.
void GameInstaller::Construct(Engine::PreferenceStore& store, Engine::DebugCommands* commands) {
    _store = &store;
    _commands = commands;
}

// Ends with a usable inventory in each case: the stored one if the key exists and reads well,
// otherwise a new one made from _inventorySlots.
void GameInstaller::LoadInventory() {
    if (_store->HasKey(PlayerInventoryId)) {
        const std::string text = _store->GetString(PlayerInventoryId);
        try {
            // Thrown inside the try, so that a value of the wrong type takes the same recovery
            // path as unreadable text.
            if (_store->HoldsInt(PlayerInventoryId))
                throw std::invalid_argument("it holds an integer, not the text of a record");
            Inventory::InventoryData data;
            Engine::RecordReadOptions options{PlayerInventoryId, &GetWorld().Module<Engine::ContentLibrary>()};
            const Engine::LoadStatus status = Engine::ReadRecord(text, data, options);
            // ReadRecord reports failure by status. Turning that into an exception lets one
            // handler cover both a failed read and an Inventory constructor that rejects the data.
            if (!status) throw std::invalid_argument(status.Message());
            _inventory = std::make_unique<Inventory>(data);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("PlayerInventory: the saved inventory cannot be read (") + e.what() +
                               "); starting from the default inventory, the saved text is kept under "
                               "\"PlayerInventory.damaged\" at the next save");
            // Captured now because SaveGame overwrites this key with the fresh record; by then the
            // original value could no longer be read.
            _damagedInventory = Stored(*_store, PlayerInventoryId);
            _inventory.reset();
        }
    }
    if (!_inventory) _inventory = std::make_unique<Inventory>(true, _inventorySlots);
    PlayerInventory = _inventory.get();
}

// Unlike the inventory and leveling records, a quest collection that fails to load stops the
// installation, since there is no default to fall back on.
void GameInstaller::LoadQuests() {
    Engine::LoadStatus status;
    auto collections = GetWorld().Module<Engine::ContentLibrary>().AllAssetsOfType<QuestSystem::QuestsCollection>(&status);
    // Records left out would lose their stored progress at the next save point.
    if (!status) throw std::invalid_argument("GameInstaller: the quest collections cannot be loaded:\n" + status.Message());
    QuestSystem::QuestsCollection::InitializeAllData(std::move(collections));
    // The collections must be registered by InitializeAllData first, as this call fills in stored
    // progress for them. TraceQuests comes last, so events raised during loading are not recorded.
    QuestSystem::QuestsCollection::LoadAllData(*_store, &GetWorld().Module<Engine::Trace>());
    QuestSystem::QuestManager::ForgetLastScene();
    TraceQuests();
}

void GameInstaller::TraceQuests() {
    using QuestSystem::QuestData;
    using QuestSystem::QuestsCollection;
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    // The event belongs to the class, not to a collection object, so the subscription would
    // outlast this installer if the scoped handle were not kept in _questTraces.
    _questTraces.push_back(QuestsCollection::OnStateChanged.SubscribeScoped(
        [&trace](const QuestData& quest, QuestSystem::QuestState from, QuestSystem::QuestState to) {
            if (!trace.IsRecording()) return;
            // States are written as their numeric enum values, so reordering QuestState would
            // change the meaning of recorded traces.
            trace.Write("quest.state", {{"key", quest.PrefsKey()},
                                        {"from", static_cast<std::int32_t>(from)},
                                        {"to", static_cast<std::int32_t>(to)}});
        }));
    _questTraces.push_back(QuestsCollection::OnCurrentChanged.SubscribeScoped([&trace](const QuestData& quest) {
        if (!trace.IsRecording()) return;
        trace.Write("quest.current", {{"key", quest.PrefsKey()}, {"scene", quest.Scene().path}});
    }));
}

void GameInstaller::LoadLeveling() {
    try {
        _leveling = std::make_unique<Velkor::PlayerLeveling>(Velkor::PlayerLeveling::LoadOrCreate(*_store, PlayerLevelingId));
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("PlayerLeveling: the saved leveling record cannot be read (") + e.what() +
                           "); starting from a fresh record, the saved text is kept under "
                           "\"PlayerLeveling.damaged\" at the next save");
        _damagedLeveling = Stored(*_store, PlayerLevelingId);
        _leveling = std::make_unique<Velkor::PlayerLeveling>();
    }
    PlayerLeveling = _leveling.get();
    // Subscribed before Initialize, so that any update raised there already reaches the trace.
    TraceLeveling();
    const Installers::PlayerLevelingSettings* settings = Installers::GameSettingsInstaller::LevelingSettings;
    // Checked outside the try above: a wrong installer order is a setup error and must not be
    // taken for a damaged save.
    if (!settings)
        throw Engine::InvalidOperation("GameInstaller: the settings installer must run before the game installer");
    _leveling->Initialize(*settings);
}

void GameInstaller::TraceLeveling() {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    const Velkor::PlayerLeveling& leveling = *_leveling;
    // The handler reads the live object through a reference. _levelingTraces is declared after
    // _leveling and is therefore destroyed first, which ends the subscription before the object
    // goes away.
    _levelingTraces.push_back(_leveling->XpUpdated.SubscribeScoped([&trace, &leveling] {
        if (!trace.IsRecording()) return;
        trace.Write("leveling.update", {{"xp", leveling.AllLevelsXp()},
                                        {"level", leveling.Level()},
                                        {"current", leveling.CurrentLevelXp()},
                                        {"required", leveling.XpToLeveling()},
                                        {"free", leveling.FreePoints()}});
    }));
    _levelingTraces.push_back(_leveling->StatsUpdated.SubscribeScoped([&trace, &leveling] {
        if (!trace.IsRecording()) return;
        // The four values carry no names, so readers of the trace depend on this order: move
        // speed, jump height, maximum health, fall damage resistance.
        trace.Write("leveling.stats", {{"points", {leveling.MoveSpeedPoints(), leveling.JumpHeightPoints(),
                                                   leveling.MAXHealthPoints(), leveling.ResistFallDmgPoints()}}});
    }));
}

// Checks the store and the loading screen before loading anything, so a misconfigured installer
// fails without publishing a static. The bindings come after the loads because they refer to the
// loaded objects in place.
void GameInstaller::InstallBindings(Engine::DI::Container& container) {
    if (!_store) throw Engine::InvalidOperation("GameInstaller on " + GetGameObject().Name() + " has no preference store");
    Engine::DI::InstallSignalBus(container);
    const Engine::GameObject* loadingScreen = _sceneLoadProgressView.Get();
    if (!loadingScreen)
        throw Engine::InvalidOperation("GameInstaller on " + GetGameObject().Name() +
                                       ": no loading screen template (_sceneLoadProgressView) is set");
    LoadQuests();
    LoadInventory();
    LoadLeveling();
    _buffing = std::make_unique<Velkor::PlayerBuffing>(GetWorld());
    PlayerBuffing = _buffing.get();
    // Gives the scene changer this world; OnDestroy takes it back with a null.
    SceneChanger::Reset(&GetWorld());
    container.Bind<Inventory>(PlayerInventoryId).FromInstance(*_inventory).AsPerRequest().Eager();
    container.Bind<Velkor::PlayerLeveling>().FromInstance(*_leveling).AsShared().Eager();
    container.Bind<Velkor::PlayerBuffing>().FromInstance(*_buffing).AsShared().WithInterfaces().Eager();
    container.Bind<SceneLoadProgressView>().FromTemplate(*loadingScreen).AsShared().WithInterfaces().Eager();
    container.Bind<SignalsSystem::SignalsCollection::Controller>()
        .FromFactory([](Engine::DI::Container& c) {
            // The controller is built from the signal bus, so InstallSignalBus must have run on
            // the container before this factory does.
            return std::make_unique<SignalsSystem::SignalsCollection::Controller>(c.Resolve<Engine::DI::SignalBus>(),
                                                                                  *c.GetWorld());
        })
        .AsShared()
        .Eager();
    // The returned connections keep the commands registered. Many of the handlers capture `this`,
    // so OnDestroy drops them before anything else.
    if (_commands) {
        _commandConnections.push_back(_commands->Add("AddMoney", [this] { AddMoney(); }));
        _commandConnections.push_back(_commands->Add("AddItem", [this] { AddItem(); }));
        _commandConnections.push_back(_commands->Add("RemoveItem", [this] { RemoveItem(); }));
        _commandConnections.push_back(_commands->Add("AddBuff", [this] { AddBuff(); }));
        AddSceneCommands();
        _commandConnections.push_back(_commands->Add("UseItem", [this] { UseItem(); }));
        AddItemCommands();
        _commandConnections.push_back(
            _commands->Add("SpawnZombies", [this] { EntitySystem::SpawnZombiesEverywhere(GetWorld()); }));
        _commandConnections.push_back(
            _commands->Add("KillZombies", [this] { EntitySystem::KillZombiesEverywhere(GetWorld()); }));
    }
}

void GameInstaller::AddSceneCommands() {
    // Each handler captures its own copy of the path, since the loop variable is gone by the time
    // the command runs.
    for (const std::string& path : GetWorld().Module<Engine::ContentLibrary>().BuildScenes())
        _commandConnections.push_back(_commands->Add("ChangeScene " + path, [path] { SceneChanger::ChangeScene(path); }));
    _commandConnections.push_back(_commands->Add("ReloadScene", [] { SceneChanger::ReloadScene(); }));
    _commandConnections.push_back(_commands->Add("LoadFirstScene", [] { SceneChanger::LoadFirstScene(); }));
}

void GameInstaller::AddItemCommands() {
    Engine::LoadStatus status;
    const auto items = GetWorld().Module<Engine::ContentLibrary>().AllAssetsOfType<InventorySystem::BaseItemData>(&status);
    // A failed item only costs its debug command, so the error is logged and the items that did
    // load still get theirs.
    if (!status) Engine::Log::Error("GameInstaller: some items cannot be loaded for the AddItem commands:\n" + status.Message());
    for (const InventorySystem::BaseItemData* data : items)
        _commandConnections.push_back(_commands->Add("AddItem " + data->AssetPath(), [this, data] {
            int last = 0;
            PlayerInventory->TryAddItem(data->CreateItem(), 1, last, true);
            _inventoryData = PlayerInventory->GetData();
        }));
}

// Both save points, pausing and quitting, come through here. Everything is set in the store first
// and flushed by the single Save at the end, so a new record must be added before that call.
void GameInstaller::SaveGame() {
    if (!_store || !_inventory || !_leveling) return;  // not installed: nothing was loaded to save
    QuestSystem::QuestsCollection::SaveAllData(*_store);
    // The backups join the same flush as the fresh records, so a damaged text is never gone.
    if (_damagedInventory) {
        KeepDamaged(*_store, PlayerInventoryId, *_damagedInventory);
        // Clearing the held value makes the backup a one-time write; later saves in the same run
        // leave it alone.
        _damagedInventory.reset();
    }
    if (_damagedLeveling) {
        KeepDamaged(*_store, PlayerLevelingId, *_damagedLeveling);
        _damagedLeveling.reset();
    }
    _store->SetString(PlayerInventoryId, Engine::WriteRecord(_inventory->GetData()));
    Velkor::PlayerLeveling::Save(*_leveling, *_store, PlayerLevelingId);
    _store->Save();
}

void GameInstaller::OnApplicationPause(bool paused) {
    if (paused) SaveGame();
}

void GameInstaller::OnApplicationQuit() { SaveGame(); }

// Each static is cleared only if it still points at this installer's object, so destroying an old
// installer does not unpublish what a newer one has set.
void GameInstaller::OnDestroy() {
    _commandConnections.clear();
    if (PlayerInventory == _inventory.get()) PlayerInventory = nullptr;
    if (PlayerLeveling == _leveling.get()) PlayerLeveling = nullptr;
    // The extra null test matters for an installer that never installed: both pointers could then
    // be null and compare equal, and the scene changer would be reset by an object that had not
    // set it.
    if (_buffing && PlayerBuffing == _buffing.get()) {
        PlayerBuffing = nullptr;
        SceneChanger::Reset(nullptr);
    }
}

void GameInstaller::AddMoney() {
    if (!_data) throw Engine::InvalidOperation("AddMoney: the game installer has no money item (_data)");
    int last = 0;
    // Adds ten pieces, then logs the total over the Money slots: with 5 held and all ten placed in
    // those slots, the log shows 15.
    PlayerInventory->TryAddItem(_data->CreateItem(), 10, last, true);
    int sum = 0;
    for (const auto& slot : PlayerInventory->GetSlots(ItemGroup::Money, false)) sum += slot->Count();
    Engine::Log::Info(std::to_string(sum));
    _inventoryData = PlayerInventory->GetData();
}

void GameInstaller::AddItem() {
    if (!_data2) throw Engine::InvalidOperation("AddItem: the game installer has no item (_data2)");
    int last = 0;
    PlayerInventory->TryAddItem(_data2->CreateItem(), 1, last, true);
    _inventoryData = PlayerInventory->GetData();
}

void GameInstaller::AddBuff() {
    if (!_buff) throw Engine::InvalidOperation("AddBuff: the game installer has no buff (_buff)");
    PlayerBuffing->AddBuff(_buff);
}

void GameInstaller::RemoveItem() {
    if (!_data2) throw Engine::InvalidOperation("RemoveItem: the game installer has no item (_data2)");
    int last = 0;
    // A newly created item tells the inventory what to remove; the command holds no reference to a
    // piece already there.
    PlayerInventory->TryRemoveItem(_data2->CreateItem(), 1, last);
    _inventoryData = PlayerInventory->GetData();
}

}  // namespace Velkor

namespace Velkor {

void GameInstaller::UseItem() {
    for (const std::shared_ptr<Slot>& slot : PlayerInventory->Slots())
        if (std::dynamic_pointer_cast<InventorySystem::UsableItem>(slot->Item())) {
            const std::shared_ptr<Slot> used = slot;  // the list may lose it as the inventory shrinks
            // The qualified name is needed, because plain UseItem would find this member function.
            // Returning right afterwards also avoids stepping through a list that the use may have
            // changed.
            InventorySystem::UseItem(used, *PlayerInventory, &GetWorld().Module<Engine::Trace>());
            _inventoryData = PlayerInventory->GetData();
            return;
        }
    Engine::Log::Info("UseItem: no usable item in the inventory");
}

}  // namespace Velkor
