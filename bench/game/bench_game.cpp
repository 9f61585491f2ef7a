// The game spine's hot paths: stat reads and recomputes, inventory adds, the stored inventory.

#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "engine/content/RecordSerializer.h"
#include "game/inventory/Inventory.h"
#include "game/stats/Stats.h"

namespace {

using namespace Velkor;

// The read before the loop takes whatever work AddModifier left for the first Value() call out of
// the timing, so the iterations measure repeated reads of an unchanged stat.
void BM_CleanStatValue(benchmark::State& state) {
    StatsSystem::Stat stat(5);
    stat.AddModifier(std::make_shared<StatsSystem::Modifier>(2, StatsSystem::ModifierType::Flat, nullptr));
    stat.Value();
    for (auto _ : state) benchmark::DoNotOptimize(stat.Value());
}
BENCHMARK(BM_CleanStatValue);

void BM_CalculateValueWith8Modifiers(benchmark::State& state) {
    StatsSystem::Stat stat(10);
    const StatsSystem::ModifierType types[] = {StatsSystem::ModifierType::Flat, StatsSystem::ModifierType::PercentAdd,
                                               StatsSystem::ModifierType::PercentMult};
    // The types cycle with i % 3: Flat gets 0.1, 0.4 and 0.7, PercentAdd 0.2, 0.5 and 0.8,
    // PercentMult 0.3 and 0.6.
    for (int i = 0; i < 8; ++i)
        stat.AddModifier(std::make_shared<StatsSystem::Modifier>(0.1f * static_cast<float>(i + 1), types[i % 3], nullptr));
    // Calling CalculateValue directly, not Value, makes each iteration do the calculation.
    for (auto _ : state) benchmark::DoNotOptimize(stat.CalculateValue());
}
BENCHMARK(BM_CalculateValueWith8Modifiers);

InventorySystem::BaseItemData MakeItem(int id, int maxCount) {
    InventorySystem::BaseItemData data;
    data.ID = id;
    data._maxCount = maxCount;
    data.ItemTemplate = std::make_shared<InventorySystem::BaseItem>();
    return data;
}

// The last numbers add up to 1 + 1 + 20 = 22, the slot count in the name of the GetData benchmark.
const std::vector<InventorySystem::Slot::SlotGroupData> kDefaultGroups = {
    {false, InventorySystem::ItemGroup::Money, 1},
    {false, InventorySystem::ItemGroup::Energy, 1},
    {true, InventorySystem::ItemGroup::Any, 20}};

void BM_TryAddItemIntoTheDefaultInventory(benchmark::State& state) {
    // Each iteration adds one apple to the same inventory, so the limit is set far above any
    // likely iteration count while still fitting in an int.
    InventorySystem::BaseItemData apple = MakeItem(2, 1000000000);
    InventorySystem::Inventory inventory(true, kDefaultGroups);
    // One item serves every add; creating it inside the loop would charge its allocations to
    // TryAddItem.
    auto item = apple.CreateItem();
    int last = 0;
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t adds = 0;
    for (auto _ : state) {
        inventory.TryAddItem(item, 1, last, false);
        ++adds;
    }
    state.counters["allocs_per_add"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(adds);
}
BENCHMARK(BM_TryAddItemIntoTheDefaultInventory);

void BM_GetDataAndWriteA22SlotInventory(benchmark::State& state) {
    InventorySystem::BaseItemData coin = MakeItem(1, 1000000);
    InventorySystem::Inventory inventory(true, kDefaultGroups);
    int last = 0;
    // Ten coins go in before the loop, so the record is not that of an untouched inventory.
    inventory.TryAddItem(coin.CreateItem(), 10, last, false);
    for (auto _ : state) {
        const auto data = inventory.GetData();
        benchmark::DoNotOptimize(Engine::WriteRecord(data));
    }
}
BENCHMARK(BM_GetDataAndWriteA22SlotInventory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
