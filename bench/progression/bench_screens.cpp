// The progression screens of the Workshop, over the shipped content in the game's own project: a
// steady frame with the experience view and the open upgrade screen (4 × 10 markers), a slot change
// refreshing its view on the open inventory screen, and opening the inventory screen (20 views).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/World.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/Log.h"
#include "game/core/GameInstaller.h"
#include "game/entities/Player.h"
#include "game/inventory/InventoryViews.h"
#include "game/progression/PlayerLeveling.h"
#include "game/progression/PlayerUpgrade.h"
#include "game/ui/UISelector.h"
#include "tests/game/ProjectFixture.h"

namespace {

using namespace Velkor;

constexpr float kFrame = 1.0f / 60.0f;

// The Workshop loaded in the game's project, on a store of its own.
class Workshop {
public:
    Workshop()
        : m_store(std::filesystem::temp_directory_path() /
                  ("velkor_bench_screens_" + std::to_string(getpid()) + ".sqlite")),
          m_project(Reset(m_store)) {
        world().Module<Engine::SceneWiring>();
        world().Module<Engine::SceneManager>().LoadSceneNow("levels/tests/Workshop.json");
        // The project of the fixture has no input axes: the keyboard controller would fail every
        // frame. The screens are what is measured.
        world().FindObjectOfType<EntitySystem::Player>()->DisableControl();
        Frames(5);
    }
    ~Workshop() { std::filesystem::remove(m_store); }

    Engine::World& world() { return m_project.world; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world().Step(kFrame);
    }
    Engine::GameObject& Panel(const char* path) { return world().Find("Screens")->GetTransform().Find(path)->GetGameObject(); }
    void Open(const char* path) {
        UISelector::Instance->EnableUI(Panel(path));
        Frames(2);
    }

private:
    static Engine::PreferenceStore Reset(const std::filesystem::path& path) {
        std::filesystem::remove(path);
        return Velkor::Testing::Open(path.string());
    }
    std::filesystem::path m_store;
    Engine::LogCapture m_quiet;
    Velkor::Testing::Project m_project;
};

void Report(benchmark::State& state, std::uint64_t before, std::int64_t runs, const char* name) {
    state.counters[name] = static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(runs);
}

void BM_FrameWithTheXpViewAndTheOpenUpgradeScreen(benchmark::State& state) {
    Workshop workshop;
    workshop.Open("Upgrades");
    const auto* screen = workshop.Panel("Upgrades").GetComponent<PlayerUpgrade>();
    if (!screen || screen->_moveSpeed->PointImages().size() != 10) {
        state.SkipWithError("the upgrade screen is not wired with 10 markers a row");
        return;
    }
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        workshop.world().Step(kFrame);
        ++frames;
    }
    Report(state, before, frames, "allocs_per_frame");
}
BENCHMARK(BM_FrameWithTheXpViewAndTheOpenUpgradeScreen);

void BM_SlotChangeRefreshingItsView(benchmark::State& state) {
    Workshop workshop;
    InventorySystem::Inventory& inventory = *GameInstaller::PlayerInventory;
    int last = 0;
    const auto* tonic = workshop.world().Module<Engine::ContentLibrary>().LoadAsset<InventorySystem::BaseItemData>(
        "items/Tonic.json");
    inventory.TryAddItem(tonic->CreateItem(), 2, last, true);
    workshop.Open("Inventory");
    auto* container = workshop.Panel("Inventory").GetComponent<InventorySystem::InventoryContainer>();
    if (!container || container->Views().size() != 20) {
        state.SkipWithError("the inventory screen does not show twenty views");
        return;
    }
    InventorySystem::SlotView& view = *container->Views()[0];
    container->ChangeSelected(&view, false);  // a selected view refreshes the selection too
    const std::shared_ptr<InventorySystem::Slot> slot = view.Slot();
    const std::shared_ptr<InventorySystem::IItem> item = slot->Item();
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t changes = 0;
    for (auto _ : state) {
        slot->SetCount(slot->Count() == 2 ? 3 : 2);
        slot->OnAddedItem.Raise(item, 1);
        ++changes;
    }
    Report(state, before, changes, "allocs_per_change");
}
BENCHMARK(BM_SlotChangeRefreshingItsView);

void BM_OpeningTheInventoryScreen(benchmark::State& state) {
    Workshop workshop;
    Engine::GameObject& panel = workshop.Panel("Inventory");
    auto* container = panel.GetComponent<InventorySystem::InventoryContainer>();
    for (auto _ : state) {
        // A fresh wiring drops the views, so that every opening makes its twenty.
        container->Initialize(GameInstaller::PlayerInventory, *UISelector::Instance);
        UISelector::Instance->EnableUI(panel);
        benchmark::DoNotOptimize(container->Views().size());
        state.PauseTiming();
        UISelector::Instance->DisableUI(panel);
        workshop.world().Step(kFrame);  // the dropped views go at the end of the frame
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpeningTheInventoryScreen);

}  // namespace
