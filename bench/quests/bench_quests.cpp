// Quests: a save point of 500 quest records beside the bare store writing 500 integers under keys
// made beforehand, and a steady frame of a level whose manager shows a quest with three goal
// markers (one in view, one off to the side, one behind), in the game's own project.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/content/SceneManager.h"
#include "engine/content/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestManager.h"
#include "game/quests/QuestsCollection.h"
#include "tests/game/ProjectFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace Velkor;
using namespace Velkor::QuestSystem;

// Times a quest save point against the plain cost of the store, and one frame of a loaded level.
// The first two benchmarks write 500 integers each and call Save once per round, so their
// difference is what the collection adds in walking its records and making keys. The third writes
// a level as JSON into a private copy of the project's content, loads it through the scene
// manager, steps until things settle and then times single world steps. Each benchmark works in
// its own scratch folder and keeps the store or project in an inner block, so that it is closed
// before the folder is removed.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRecords = 500;

// The process id keeps two runs at the same time apart. Whatever an earlier process with the same
// id left behind is removed first, so the folder is empty on return. Removing it afterwards is the
// caller's job.
fs::path Scratch(const char* name) {
    const fs::path folder = fs::temp_directory_path() / ("velkor-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Without a store there is nothing to measure, so a failed open prints the reason and ends the
// whole process instead of skipping one benchmark.
Engine::PreferenceStore OpenStore(const fs::path& path) {
    auto opened = Engine::PreferenceStore::Open(path.string());
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.Error().c_str());
        std::abort();
    }
    return std::move(opened).Value();
}

// Every state is written each round, as a save point does whether or not it changed.
void BM_SavePointOf500QuestRecords(benchmark::State& state) {
    const fs::path folder = Scratch("quest-save");
    {
        Engine::PreferenceStore store = OpenStore(folder / "preferences.sqlite");
        QuestsCollection collection;
        collection._quests.resize(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            QuestData& quest = collection._quests[static_cast<std::size_t>(i)];
            quest._id = i;
            quest._parentName = "Story";
            // Odd ids are Completed and even ids Closed, 250 of each. The bare benchmark
            // alternates its two values on the same parity.
            quest.SetState(i % 2 ? QuestState::Completed : QuestState::Closed);
        }
        // SaveAllData takes no collection: it works on those handed over here, by address. The
        // collection must therefore stay alive and in place until the list is replaced.
        QuestsCollection::InitializeAllData({&collection});
        for (auto _ : state) {
            QuestsCollection::SaveAllData(store);
            store.Save();
        }
        // Replaces the list with an empty one while the collection still exists, so no pointer to
        // this local outlives the block.
        QuestsCollection::InitializeAllData({});
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SavePointOf500QuestRecords)->Unit(benchmark::kMillisecond);

void BM_Bare500IntegersUnderPrebuiltKeys(benchmark::State& state) {
    const fs::path folder = Scratch("quest-bare");
    {
        Engine::PreferenceStore store = OpenStore(folder / "preferences.sqlite");
        std::vector<std::string> keys;
        // Built outside the timed loop, so joining strings is not part of the floor. Record 7, for
        // example, gets "Story:QuestData:State:7".
        for (int i = 0; i < kRecords; ++i) keys.push_back("Story:QuestData:State:" + std::to_string(i));
        for (auto _ : state) {
            for (int i = 0; i < kRecords; ++i) store.SetInt(keys[static_cast<std::size_t>(i)], i % 2 ? 8 : 1);
            store.Save();
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_Bare500IntegersUnderPrebuiltKeys)->Unit(benchmark::kMillisecond);

// Shows every quest point under it while shown.
struct MarkedQuest final : Engine::Reflected<QuestBase> {
    void Show() override { ForEachPoint([](OldQuestSystem::Visuals::QuestPoint& p) { p.Show(); }); }
    void Hide() override { ForEachPoint([](OldQuestSystem::Visuals::QuestPoint& p) { p.Hide(); }); }

protected:
    void Initialize() override {}
    void Dispose() override {}

private:
    template <class F>
    void ForEachPoint(F&& f) {
        // The points are gathered before f runs on the first one, so objects that f creates do not
        // disturb the walk. The pointers are plain, so f must not destroy a point that is still to
        // come.
        std::vector<OldQuestSystem::Visuals::QuestPoint*> points;
        GetGameObject().GetComponentsInChildren(points, true);
        for (auto* point : points) f(*point);
    }
};
// Runs during static initialisation, before main, so the type is registered by the time the
// level's JSON asks for a "MarkedQuest" component.
const auto kMarkedQuest = Engine::RegisterType<MarkedQuest>();

nlohmann::json Goal(const char* name, std::vector<float> position) {
    // In nlohmann::json a braced list made up of pairs that start with a string becomes an object,
    // and other lists become arrays. The extra braces around the one component make "components"
    // an array holding one object; with a pair fewer it would turn into an object.
    return {{"name", name},
            {"transform", {{"position", position}}},
            {"components", {{{"$type", "QuestPoint"}, {"_iconScreenTemplate", {{"$template", "templates/quests/QuestIcon.json"}}}}}}};
}

std::string Level() {
    // The camera stands unturned at x 0, z 0. InView is 12 ahead of it, Aside is 40 across and 5
    // ahead, about 83 degrees off the view axis, and Behind has a negative z.
    const nlohmann::json quest = {
        {"name", "Goals"},
        {"components", {{{"$type", "MarkedQuest"}, {"Title", "The farm"}, {"_label", "Find the three marks."}}}},
        {"children", {Goal("InView", {0, 1.5f, 12}), Goal("Aside", {40, 2, 5}), Goal("Behind", {-3, 1, -15})}}};
    // The manager refers to its own child by path, "Quests/Goals", which is made of the two object
    // names. Renaming either object means changing the reference too.
    const nlohmann::json manager = {
        {"name", "Quests"},
        {"components", {{{"$type", "QuestManager"}, {"_quests", {{{"$ref", "Quests/Goals"}}}}, {"_beginOnAwake", true}}}},
        {"children", {quest}}};
    // References between objects go by name here as well: "Context" is both the object holding the
    // installer and the target of its SceneContext, and the installer finds the manager as
    // "Quests".
    const nlohmann::json objects = {
        {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"transform", {{"position", {0, 1.7f, 0}}}},
         {"components", {{{"$type", "Camera"}}}}},
        {{"name", "Context"},
         {"components",
          {{{"$type", "SceneContext"}, {"Installers", {{{"$ref", "Context"}, {"$component", "LevelInstaller"}}}}},
           {{"$type", "LevelInstaller"}, {"_zombieStats", "stats/Zombie.json"}, {"_questManager", {{"$ref", "Quests"}}}}}}},
        {{"name", "Ground"},
         {"transform", {{"position", {0, -0.5f, 0}}, {"scale", {40, 1, 40}}}},
         {"components", {{{"$type", "BoxCollider"}}}}},
        {{"$template", "templates/Player.json"}, {"name", "Player"}, {"transform", {{"position", {0, 0.08f, 0}}}}},
        {{"$template", "templates/HUD.json"}, {"name", "HUD"}},
        manager};
    return nlohmann::json{{"$type", "Scene"}, {"objects", objects}}.dump();
}

void BM_SteadyFrameWithAManagerAndThreeQuestPointsShown(benchmark::State& state) {
    const fs::path root = Scratch("quest-frame");
    // Work on a copy, because the build list and the farm level are overwritten below and the
    // shipped content must stay as it is.
    fs::copy(VELKOR_CONTENT_DIR, root / "content", fs::copy_options::recursive);
    fs::remove_all(root / "content/quests");  // played in levels of the shipped build list, replaced here
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the project opens.
    std::ofstream(root / "content/build.json") << R"({"scenes": ["levels/boot.json", "levels/farm.json"]})";
    std::ofstream(root / "content/levels/farm.json") << Level();
    {
        Engine::LogCapture quiet;
        Testing::Project project(Testing::Open((root / "store.sqlite").string()), root / "content");
        Engine::World& world = project.world;
        std::string error;
        auto axes = Engine::LoadInputAxes((root / "content/input/InputAxes.json").string(), error);
        if (!axes) {
            state.SkipWithError(error.c_str());
            return;
        }
        world.Module<Engine::Input>().SetAxes(std::move(*axes));
        // The result is dropped; the call is there to have the wiring module in the world before
        // the level loads.
        world.Module<Engine::SceneWiring>();
        if (!world.Module<Engine::SceneManager>().LoadSceneNow("levels/farm.json")->IsDone()) {
            state.SkipWithError("the level does not load");
            return;
        }
        for (int i = 0; i < 240; ++i) world.Step(kFrame);  // the banner's swap is over
        std::vector<OldQuestSystem::Visuals::QuestPoint*> points;
        world.FindObjectsOfType(points);
        int shown = 0;
        // A point counts as shown when it has a screen icon, and all three must have one,
        // including those out of view. Otherwise the benchmark would time a frame with less work
        // than its name says.
        for (auto* point : points) shown += point->ScreenIcon() != nullptr;
        if (shown != 3) {
            state.SkipWithError("the three quest points are not shown");
            return;
        }
        // Read after loading and settling, so their allocations stay out of the per-frame figure.
        const std::uint64_t before = Bench::AllocationCount();
        std::int64_t frames = 0;
        for (auto _ : state) {
            world.Step(kFrame);
            ++frames;
        }
        state.counters["allocs_per_frame"] =
            static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_SteadyFrameWithAManagerAndThreeQuestPointsShown);

}  // namespace

BENCHMARK_MAIN();
