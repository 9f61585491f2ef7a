// Preference store costs: a save of many changed keys (durable commit on this disk) and a read.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/store/PreferenceStore.h"

namespace {

// Measures the preference store on a real file: one benchmark saves 1,000 changed keys per round,
// the other reads single strings. Both get their store from this type, which pairs it with a
// scratch folder of its own and removes that folder when it is destroyed. Make clears leftovers,
// opens the store, and ends the process if that fails. Ownership of the folder moves with the
// object, so just one instance ever removes it.
struct TempStore {
    std::filesystem::path folder;
    Engine::PreferenceStore store;

    static TempStore Make(const char* name) {
        auto folder = std::filesystem::temp_directory_path() /
                      ("velkor-bench-" + std::string(name) + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        auto opened = Engine::PreferenceStore::Open(folder / "preferences.sqlite");
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.Error().c_str());
            std::abort();
        }
        return {folder, std::move(opened).Value()};
    }
    ~TempStore() {
        // An empty path marks an object that has been moved from and no longer owns a folder.
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    TempStore(std::filesystem::path f, Engine::PreferenceStore s) : folder(std::move(f)), store(std::move(s)) {}
    TempStore(TempStore&& other) noexcept : folder(std::move(other.folder)), store(std::move(other.store)) {
        // A path that has been moved from is valid but its content is unspecified, so it is
        // cleared explicitly. Otherwise the old object's destructor could remove the folder that
        // the new one is using.
        other.folder.clear();
    }
};

std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("0:QuestData:State:" + std::to_string(i));
    return keys;
}

// 1,000 keys changed since the last save, half strings of about 60 bytes and half integers; the
// timed part is Save() alone.
void BM_SaveOf1000ChangedKeys(benchmark::State& state) {
    TempStore temp = TempStore::Make("save");
    const std::vector<std::string> keys = Keys(1000);
    int round = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round number goes into every value, so each key differs from what the previous save
        // wrote. With equal values there might be nothing to save.
        ++round;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i % 2 == 0) temp.store.SetString(keys[i], "{\"round\":" + std::to_string(round) + ",\"padding\":\"................................\"}");
            else temp.store.SetInt(keys[i], round);
        }
        // Read while timing is paused, after the new values are set, so the allocations of
        // building the strings are left out.
        const std::uint64_t before = Bench::AllocationCount();
        state.ResumeTiming();
        Engine::PreferenceSave save = temp.store.Save();
        benchmark::DoNotOptimize(save);
        state.PauseTiming();
        allocations += Bench::AllocationCount() - before;
        // Besides success, the save must report all 1,000 keys as written; a smaller number would
        // mean that less work was timed.
        if (!save.Ok() || save.written.size() != keys.size()) state.SkipWithError("save failed");
        state.ResumeTiming();
    }
    state.counters["allocs_per_save"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
// Wall-clock time is used because a durable commit spends much of its time waiting for the disk,
// which CPU time does not show.
BENCHMARK(BM_SaveOf1000ChangedKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// A read of one string among 1,000 keys (the value fits the small-string buffer, so no allocation).
void BM_GetString(benchmark::State& state) {
    TempStore temp = TempStore::Make("get");
    const std::vector<std::string> keys = Keys(1000);
    for (const auto& key : keys) temp.store.SetString(key, "value");
    // Saved up front, so no changes are pending while the reads are timed.
    temp.store.Save();
    const std::uint64_t before = Bench::AllocationCount();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string value = temp.store.GetString(keys[i], "default");
        benchmark::DoNotOptimize(value);
        // Steps through the keys in order and wraps from 999 to 0, so the reads do not keep
        // hitting a single key.
        i = (i + 1) % keys.size();
    }
    state.counters["allocs_per_get"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetString);

}  // namespace

BENCHMARK_MAIN();
