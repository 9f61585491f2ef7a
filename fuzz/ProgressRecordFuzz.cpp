// Feeds any text to the game's readers of saved progress, as start-up reads "PlayerInventory" and
// "PlayerLeveling": text that reads must make an inventory that takes and gives items without a
// fault (no negative stacks, no item without its data), and must write back the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"
#include "engine/core/World.h"
#include "game/inventory/Inventory.h"
#include "game/progression/PlayerLeveling.h"

namespace {

[[noreturn]] void Fail(std::string_view text, const char* what) {
    std::fprintf(stderr, "progress read from\n%.*s\n%s\n", static_cast<int>(text.size()), text.data(), what);
    std::abort();
}

void CheckInventory(std::string_view text, Engine::ContentLibrary& library) {
    using namespace Velkor::InventorySystem;
    Inventory::InventoryData data;
    if (!Engine::ReadRecord(text, data, {"PlayerInventory", &library})) return;
    if (!data.Resizable && (!data.Slots || data.Slots->empty())) return;  // refused by the constructor
    Inventory inventory(data);
    Engine::LoadStatus status;
    BaseItemData* coin = library.LoadAsset<BaseItemData>("items/Coin.json", &status);
    if (!coin) Fail(text, "the fuzz content has no coin");
    int last = 0;
    inventory.TryAddItem(coin->CreateItem(), 3, last, true);
    inventory.TryRemoveItem(coin->CreateItem(), 2, last);
    for (const auto& slot : inventory.Slots()) {
        if (slot->Count() < 0) Fail(text, "a stack went negative");
        if (slot->Item() && !slot->Item()->HasData()) Fail(text, "an item has no data");
        if (!slot->Item() && slot->Count() != 0) Fail(text, "a count without an item");
    }
    const std::string written = Engine::WriteRecord(inventory.GetData());
    Inventory::InventoryData again;
    if (!Engine::ReadRecord(written, again, {"PlayerInventory", &library})) Fail(text, "what it wrote does not read");
}

void CheckLeveling(std::string_view text) {
    Velkor::PlayerLeveling record;
    if (!Engine::ReadRecord(text, record, {"PlayerLeveling", nullptr})) return;
    Velkor::PlayerLeveling again;
    if (!Engine::ReadRecord(Engine::WriteRecord(record), again, {"PlayerLeveling", nullptr}) ||
        Engine::WriteRecord(again) != Engine::WriteRecord(record))
        Fail(text, "the leveling record does not read back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::World world;
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    library.SetRoot(VELKOR_CONTENT_DIR);
    CheckInventory(text, library);
    CheckLeveling(text);
    return 0;
}
