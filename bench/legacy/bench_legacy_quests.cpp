// A legacy quest's countdown with its label on the HUD: the shipped time trial, its clock set far
// enough out that it runs for the whole measurement. A steady frame must not allocate, the label's
// text included.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/SteadyFrames.h"
#include "engine/content/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/Log.h"
#include "game/quests/OldQuestSystem/Conditions/Conditions.h"
#include "game/quests/OldQuestSystem/QuestBase.h"
#include "game/quests/OldQuestSystem/Visuals/Visuals.h"
#include "tests/game/ProjectFixture.h"

namespace {

using namespace Velkor;
constexpr float kFrame = 1.0f / 60.0f;

void BM_CountdownFrameWithItsTimerViewShown(benchmark::State& state) {
    const std::string store = std::filesystem::temp_directory_path() / ("velkor-bench-legacy-" + std::to_string(getpid()));
    std::filesystem::remove(store);
    {
        Engine::LogCapture quiet;
        Testing::Project project(Testing::Open(store));
        Engine::World& world = project.world;
        std::string error;
        auto axes = Engine::LoadInputAxes(std::string(VELKOR_CONTENT_DIR) + "/input/InputAxes.json", error);
        if (!axes) return state.SkipWithError(error.c_str());
        world.Module<Engine::Input>().SetAxes(std::move(*axes));
        world.Module<Engine::SceneWiring>();
        if (!world.Module<Engine::SceneManager>().LoadSceneNow("levels/tests/TimeTrial.json")->IsDone())
            return state.SkipWithError("the time trial does not load");
        world.Step(kFrame);
        auto* quest = world.Find("Time Trial")->GetComponent<OldQuestSystem::QuestBase>();
        auto* clock = world.Find("Clock")->GetComponent<OldQuestSystem::Conditions::LoseTime>();
        auto* view = world.Find("Clock")->GetComponent<OldQuestSystem::Visuals::TimerView>();
        quest->EndQ();
        clock->SetTimer(30000.0f);  // 500 min: a label as short as "1m 5s" never comes
        quest->StartQ();
        for (int i = 0; i < 120; ++i) world.Step(kFrame);  // the label has been as long as it will be
        if (!view->LabelElement()) return state.SkipWithError("the countdown label is not shown");
        Bench::StepCountingAllocations(state, [&world] { world.Step(kFrame); });
        if (!view->LabelElement()) return state.SkipWithError("the countdown ran out during the measurement");
        state.SetLabel(view->LabelElement()->text);
    }
    std::filesystem::remove(store);
}
BENCHMARK(BM_CountdownFrameWithItsTimerViewShown);

}  // namespace

BENCHMARK_MAIN();
