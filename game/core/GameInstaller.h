#pragma once
/// The game installer of the project container: reads the saved progress at start-up, publishes
/// the project-wide singletons, and writes the progress at the save points (application paused,
/// application quit).
///
/// Damaged saved progress (a stored text that cannot be read, or that reads but makes no valid
/// record) never stops the game and is never lost: the reason goes to the debug log, the game
/// starts from the default record, and the next save point writes the damaged text under
/// "<key>.damaged" in the same transaction as the fresh record.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/di/Installer.h"
#include "engine/events/Event.h"
#include "engine/services/DebugCommands.h"
#include "engine/store/PreferenceStore.h"
#include "game/inventory/Inventory.h"
#include "game/progression/StatsBuff.h"

namespace Velkor {
class PlayerBuffing;
class PlayerLeveling;
}

namespace Velkor {

class GameInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    static constexpr const char* PlayerInventoryId = "PlayerInventory";
    static constexpr const char* PlayerLevelingId = "PlayerLeveling";

    /// Published at install time; they live as long as the installer (the whole run).
    static InventorySystem::Inventory* PlayerInventory;
    static Velkor::PlayerLeveling* PlayerLeveling;
    static Velkor::PlayerBuffing* PlayerBuffing;

    GameInstaller();
    ~GameInstaller() override;

    /// The loading screen: a template whose root carries the `SceneLoadProgressView`.
    Engine::Ref<Engine::GameObject> _sceneLoadProgressView;
    /// Item of the "AddMoney" debug command.
    Engine::Ref<InventorySystem::BaseItemData> _data;
    /// Item of the "AddItem" and "RemoveItem" debug commands.
    Engine::Ref<InventorySystem::BaseItemData> _data2;
    /// Buff of the "AddBuff" debug command.
    std::shared_ptr<StatsBuff> _buff;
    /// The default slot groups of a new inventory.
    std::vector<InventorySystem::Slot::SlotGroupData> _inventorySlots;
    /// Snapshot of the inventory's stored form, refreshed by the debug commands for inspection.
    InventorySystem::Inventory::InventoryData _inventoryData;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_sceneLoadProgressView", _sceneLoadProgressView, {.required = true});
        v.Field("_data", _data);
        v.Field("_data2", _data2);
        v.Field("_buff", _buff);
        v.Field("_inventorySlots", _inventorySlots);
    }

    void Construct(Engine::PreferenceStore& store, Engine::DebugCommands* commands);
    static inline const Engine::DI::Injectable<GameInstaller> Injection{&GameInstaller::Construct};

    void InstallBindings(Engine::DI::Container& container) override;
    /// Quest states (when they exist), "PlayerInventory", "PlayerLeveling", then a flush.
    void SaveGame();

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void LoadInventory();
    void LoadQuests();
    void LoadLeveling();
    void AddMoney();
    void AddItem();
    void RemoveItem();
    void AddBuff();
    void AddSceneCommands();
    /// "AddItem <asset path>" for every item of the content: one piece, the inventory may grow.
    void AddItemCommands();
    /// "leveling.update" at every XpUpdated, "leveling.stats" at every StatsUpdated.
    void TraceLeveling();
    /// "quest.state" at every change of a record's state, "quest.current" when another record is loaded.
    void TraceQuests();
    /// Uses the first usable item in slot order (the debug command "UseItem").
    void UseItem();

    Engine::PreferenceStore* _store = nullptr;
    Engine::DebugCommands* _commands = nullptr;
    std::unique_ptr<InventorySystem::Inventory> _inventory;
    std::unique_ptr<Velkor::PlayerLeveling> _leveling;
    std::unique_ptr<Velkor::PlayerBuffing> _buffing;
    /// A stored value kept exactly as it was found, text or integer.
    using StoredValue = std::variant<int, std::string>;
    std::optional<StoredValue> _damagedInventory;
    std::optional<StoredValue> _damagedLeveling;
    std::vector<Engine::ScopedConnection> _commandConnections;
    std::vector<Engine::ScopedConnection> _levelingTraces;
    std::vector<Engine::ScopedConnection> _questTraces;
};

}  // namespace Velkor
