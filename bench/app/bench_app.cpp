// A steady headless frame: the demo scene's input, camera rig, particles and spinner, and the
// camera's projections and view-volume test that HUD markers and health bars call every frame.

#include <benchmark/benchmark.h>

#include "app/DemoScene.h"
#include "bench/AllocCounter.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/visual/Camera.h"

namespace {
using namespace Engine;

void SetUpInput(World& world) {
    InputAxis h, v;
    h.name = "Horizontal", h.positive = KeyCode::D;
    v.name = "Vertical", v.positive = KeyCode::W;
    std::vector<InputAxis> axes{h, v};
    for (const char* name : {"Mouse X", "Mouse Y", "RightHorizontal", "RightVertical"}) {
        InputAxis a;
        a.name = name, a.type = InputAxis::Type::Mouse;
        axes.push_back(a);
    }
    for (const char* name : {"Jump", "Crouch"}) {
        InputAxis a;
        a.name = name, a.positive = KeyCode::Space;
        axes.push_back(a);
    }
    world.Module<Input>().SetAxes(axes);
}

void DemoFrame(benchmark::State& state) {
    World world;
    SetUpInput(world);
    Velkor::App::BuildDemoScene(world);
    for (int i = 0; i < 240; ++i) world.Step(1.0f / 60.0f);  // particles reach their steady count
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames > 0 ? frames : 1);
}
BENCHMARK(DemoFrame);

void CameraQueries(benchmark::State& state) {
    World world;
    GameObject& go = world.CreateObject("Main Camera");
    go.SetTag("MainCamera");
    go.AddComponent<Camera>();
    go.GetTransform().SetPositionAndRotation({1, 2, 3}, Math::Euler(10, 20, 0));
    const Bounds box = Bounds::FromCenterSize({3, 2, 12}, {0.75f, 0.1f, 0.75f});
    float sink = 0.0f;
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state) {
        // What a health bar does per frame: find the camera, test the box, project its centre.
        Camera* main = Camera::Main(world);
        if (main->IsVisible(box)) sink += main->WorldToScreenPoint(box.center).x;
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs/op"] =
        static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(CameraQueries);

}  // namespace

BENCHMARK_MAIN();
