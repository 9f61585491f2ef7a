// Loading a scene of 5,000 objects (target: under 100 ms), duplicating a template, and the record
// serializer, with the heap allocations of each.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"
#include "engine/content/SceneManager.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"

namespace {

using namespace Engine;

// Writes a small content folder to the temporary directory and times the content system against
// it. Content() builds the folder once, on first use, and the scene load, the bare JSON parse and
// the template copy all draw on it. The reflected types here are what the generated JSON names
// under "$type", and their Reflect methods give the field keys, so the text in BenchContent and
// these classes have to change together. The two record benchmarks need no files and pass a plain
// struct through WriteRecord and ReadRecord.
class BenchStats final : public DataAsset {
public:
    float speed = 1.0f;
    int health = 100;
    void Reflect(FieldVisitor& v) {
        v.Field("speed", speed);
        v.Field("health", health);
    }
};

class Patrol final : public Reflected<> {
public:
    float _speed = 0.0f;
    std::vector<Vector3> _path;
    // Filled from a "$ref" object path, whereas _stats below is filled from the path of a content
    // file.
    Ref<Transform> _eyes;
    Ref<BenchStats> _stats;
    void Reflect(FieldVisitor& v) {
        v.Field("_speed", _speed);
        v.Field("_path", _path);
        v.Field("_eyes", _eyes);
        v.Field("_stats", _stats);
    }
};

class Marker final : public Reflected<> {
public:
    int _id = 0;
    Color _color;
    bool _visible = true;
    void Reflect(FieldVisitor& v) {
        v.Field("_id", _id);
        v.Field("_color", _color);
        v.Field("_visible", _visible);
    }
};

// Registered during static initialization, so the type names are known before a benchmark loads
// JSON that uses them.
const auto kStats = RegisterType<BenchStats>();
const auto kPatrol = RegisterType<Patrol>();
const auto kMarker = RegisterType<Marker>();

// Needs no RegisterType: the record functions receive the object itself, and one Reflect serves
// both writing and reading.
struct Leveling {
    int _moveSpeedPoints = 3, _jumpHeightPoints = 1, _maxHealthPoints = 4, _resistFallDmgPoints = 0, _xp = 12345;
    void Reflect(FieldVisitor& v) {
        v.Field("_moveSpeedPoints", _moveSpeedPoints);
        v.Field("_jumpHeightPoints", _jumpHeightPoints);
        v.Field("_maxHealthPoints", _maxHealthPoints);
        v.Field("_resistFallDmgPoints", _resistFallDmgPoints);
        v.Field("_xp", _xp);
    }
};

// 1,000 guards of five objects each: 800 written out (a patrol and four markers), 200 placed from a
// template of the same shape.
struct BenchContent {
    std::filesystem::path root;
    std::string sceneText;

    BenchContent() {
        // The process id keeps two runs at the same time from sharing, and at exit deleting, one
        // folder.
        root = std::filesystem::temp_directory_path() / ("velkor-bench-content-" + std::to_string(::getpid()));
        // The folders must exist before Write is called, since an ofstream does not create them.
        std::filesystem::create_directories(root / "levels");
        std::filesystem::create_directories(root / "templates");
        // The scene's place in this list is the index given to LoadSceneNow, here 0.
        Write("build.json", R"({"scenes": ["levels/big.json"]})");
        Write("stats.json", R"({"$type": "BenchStats", "speed": 3.5, "health": 80})");
        Write("templates/guard.json", R"({"$type": "Template", "root": )" + Guard("Guard", 0) + "}");
        std::string objects;
        for (int i = 0; i < 1000; ++i) {
            if (i) objects += ",\n";
            // Picks 4, 9, 14 and so on up to 999, which makes 200 placements. Each gives only its
            // own name and position and takes the rest from the template.
            if (i % 5 == 4)
                objects += R"({"$template": "templates/guard.json", "name": "G)" + std::to_string(i) +
                           R"(", "transform": {"position": [)" + std::to_string(i) + R"(, 0, 0]}})";
            else
                objects += Guard("G" + std::to_string(i), i);
        }
        // Kept in memory as well, so that the parse benchmark works on exactly the text the scene
        // load reads.
        sceneText = R"({"$type": "Scene", "objects": [)" + objects + "]}";
        Write("levels/big.json", sceneText);
    }
    ~BenchContent() { std::filesystem::remove_all(root); }

    // Returns the JSON of one guard with its four markers. Marker ids run from i * 4 to i * 4 + 3,
    // so guard 2 holds 8 to 11, while the template, made with i = 0, holds 0 to 3 just as G0 does.
    // The "$ref" starts with the guard's own name, so guards written out with different names each
    // point at their own M0.
    static std::string Guard(const std::string& name, int i) {
        std::string children;
        for (int c = 0; c < 4; ++c) {
            if (c) children += ", ";
            children += R"({"name": "M)" + std::to_string(c) + R"(", "transform": {"position": [0, )" +
                        std::to_string(c) + R"(, 0]}, "components": [{"$type": "Marker", "_id": )" +
                        std::to_string(i * 4 + c) + R"(, "_color": [1, 0.5, 0.25, 1]}]})";
        }
        return R"({"name": ")" + name + R"(", "tag": "Enemy", "transform": {"position": [)" + std::to_string(i) +
               R"(, 0, 1.5], "rotation": [0, 90, 0]}, "components": [{"$type": "Patrol", "_speed": 2.5, "_path": [[0, 0, 0], [10, 0, 0], [10, 0, 10]], "_eyes": {"$ref": ")" +
               name + R"(/M0"}, "_stats": "stats.json"}], "children": [)" + children + "]}";
    }
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(root / path) << text; }
};

// Shared by the benchmarks and destroyed at program exit, which removes the folder. Callers fetch
// it before their timed loop so that building it is not measured.
BenchContent& Content() {
    static BenchContent content;
    return content;
}

void BM_LoadSceneOf5000Objects(benchmark::State& state) {
    BenchContent& content = Content();
    std::uint64_t allocations = 0;
    std::int64_t loads = 0;
    for (auto _ : state) {
        // Each load gets a fresh world, so nothing loaded in an earlier pass can shorten it.
        // Making and destroying that world stay off the clock.
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->Module<ContentLibrary>().SetRoot(content.root);
        SceneManager& scenes = world->Module<SceneManager>();
        state.ResumeTiming();
        // Counted around the load alone, because the world's own set-up and destruction would
        // otherwise add to the figure.
        const std::uint64_t before = Bench::AllocationCount();
        const auto operation = scenes.LoadSceneNow(0);  // read, parse, build, resolve, activate
        allocations += Bench::AllocationCount() - before;
        ++loads;
        if (!operation->IsDone()) state.SkipWithError("the scene did not load");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = 5000;
    state.counters["allocs_per_load"] = static_cast<double>(allocations) / static_cast<double>(loads);
}
BENCHMARK(BM_LoadSceneOf5000Objects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// How much of the load is the JSON parse alone.
void BM_ParseSceneTextOf5000Objects(benchmark::State& state) {
    const std::string& text = Content().sceneText;
    // The parsed tree is a temporary, so the time includes freeing it on each pass.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseSceneTextOf5000Objects)->Unit(benchmark::kMillisecond);

void BM_InstantiateTemplateOf5Objects(benchmark::State& state) {
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();
    library.SetRoot(Content().root);
    // Loaded before counting starts, so reading and parsing the template are not part of the cost
    // of a copy.
    GameObject* source = library.LoadTemplate("templates/guard.json");
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t copies = 0;
    for (auto _ : state) {
        GameObject& copy = world.Instantiate(*source);
        ++copies;
        // Destroying each copy at once keeps the world from growing with the number of iterations.
        // The pause stops only the clock: the allocation count runs on, so whatever
        // DestroyImmediate allocates is included in allocs_per_copy.
        state.PauseTiming();
        world.DestroyImmediate(copy);
        state.ResumeTiming();
    }
    state.counters["allocs_per_copy"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(copies);
}
BENCHMARK(BM_InstantiateTemplateOf5Objects)->Unit(benchmark::kMicrosecond);

void BM_WriteLevelingRecord(benchmark::State& state) {
    Leveling record;
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t writes = 0;
    for (auto _ : state) {
        // A new text is produced on each pass, so the cost of its storage is part of the result.
        benchmark::DoNotOptimize(WriteRecord(record));
        ++writes;
    }
    state.counters["allocs_per_write"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(writes);
}
BENCHMARK(BM_WriteLevelingRecord);

void BM_ReadLevelingRecord(benchmark::State& state) {
    // Written by the same serializer from the same struct, so the keys match those that ReadRecord
    // looks for.
    const std::string text = WriteRecord(Leveling{});
    // One record is reused for all reads, so constructing it is not measured.
    Leveling record;
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t reads = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadRecord(text, record));
        ++reads;
    }
    state.counters["allocs_per_read"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(reads);
}
BENCHMARK(BM_ReadLevelingRecord);

}  // namespace

BENCHMARK_MAIN();
