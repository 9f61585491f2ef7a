// What the renderer spends on the CPU. InstanceBuild: the instance lists of 3,000 mesh renderers
// in 12 materials, culled against the camera's view, beside the floor: a plain loop writing the
// same renderers' matrices into a flat array. Blocks of each alternate in the same run, so both see
// the same machine at the same moment. Counters: build_us and floor_us per frame, their ratio,
// heap allocations per build, and the instances in view.
//
// Frame: a whole frame of a 3,000-box scene in an offscreen window (shadows, sky, scene,
// swap), for information: with Mesa's llvmpipe it measures software rasterising, not the engine.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/core/GameObject.h"
#include "engine/render/InstanceBatcher.h"
#include "engine/render/Window.h"
#include "engine/visual/Camera.h"
#include "engine/visual/RenderSettings.h"
#include "engine/visual/Renderers.h"
#include "engine/visual/Visuals.h"

namespace {

using namespace Engine;
using Clock = std::chrono::steady_clock;

constexpr int kRenderers = 3000;
constexpr int kMaterials = 12;
constexpr int kBlock = 16;  // frames per timed block

/// 3,000 boxes and spheres on a 60 × 50 grid around the camera (about half of them behind it),
/// each of 12 materials with a colour of its own on a third of them.
Camera& BuildScene(World& world) {
    GameObject& eye = world.CreateObject("camera");
    eye.SetTag(std::string(Camera::kMainCameraTag));
    eye.GetTransform().SetPositionAndRotation({0, 8, 0}, Math::Euler(20, 0, 0));
    Camera& camera = eye.AddComponent<Camera>();
    camera.SetClipPlanes(0.1f, 400.0f);
    world.CreateObject("sun").AddComponent<Light>().GetTransform().SetRotation(Math::Euler(45, 30, 0));
    std::vector<std::shared_ptr<Material>> materials;
    for (int m = 0; m < kMaterials; ++m) {
        auto material = std::make_shared<Material>("m", Color{0.3f + 0.05f * m, 0.5f, 0.6f, 1});
        material->GridScale = 0.5f + 0.25f * static_cast<float>(m);
        materials.push_back(material);
    }
    for (int i = 0; i < kRenderers; ++i) {
        GameObject& go = world.CreateObject("box");
        const float x = static_cast<float>(i % 60) * 2.0f - 60.0f, z = static_cast<float>(i / 60) * 2.0f - 50.0f;
        go.GetTransform().SetPosition({x, 0.5f, z});
        auto& renderer = go.AddComponent<MeshRenderer>();
        renderer.Mesh = i % 5 == 0 ? PrimitiveType::Sphere : PrimitiveType::Cube;
        renderer.SetSharedMaterial(materials[static_cast<std::size_t>(i % kMaterials)]);
        if (i % 3 == 0) {
            MaterialPropertyBlock block;
            block.SetColor(Material::kBaseColor, {0.9f, 0.3f, 0.2f, 1});
            renderer.SetPropertyBlock(block);
        }
    }
    return camera;
}

void InstanceBuild(benchmark::State& state) {
    World world;
    Camera& camera = BuildScene(world);
    world.Step(1.0f / 60.0f);
    const std::vector<Renderer*>& renderers = world.Module<Visuals>().Renderers();
    std::array<Plane, 6> planes;
    camera.CalculateFrustumPlanes(planes);
    Internal::InstanceBatcher batcher;
    batcher.Build(renderers, planes, nullptr);  // the first frame may grow the lists
    std::vector<glm::mat4> flat(renderers.size());

    double buildSeconds = 0.0, floorSeconds = 0.0;
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = Bench::AllocationCount();
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            batcher.Build(renderers, planes, nullptr);
            benchmark::DoNotOptimize(batcher.InstanceCount());
        }
        const Clock::time_point t1 = Clock::now();
        allocations += Bench::AllocationCount() - before;
        for (int i = 0; i < kBlock; ++i) {
            for (std::size_t r = 0; r < renderers.size(); ++r) flat[r] = renderers[r]->GetTransform().LocalToWorld();
            benchmark::DoNotOptimize(flat.data());
            benchmark::ClobberMemory();
        }
        const Clock::time_point t2 = Clock::now();
        buildSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        frames += kBlock;
    }
    const double n = static_cast<double>(frames);
    state.counters["build_us"] = buildSeconds / n * 1e6;
    state.counters["floor_us"] = floorSeconds / n * 1e6;
    state.counters["ratio"] = buildSeconds / floorSeconds;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["in_view"] = batcher.InstanceCount();
    int groups = 0;
    for (const Internal::InstanceGroup& g : batcher.Groups()) groups += g.instances.empty() ? 0 : 1;
    state.counters["groups"] = groups;
}
BENCHMARK(InstanceBuild)->Unit(benchmark::kMicrosecond);

void Frame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    World world;
    WindowSettings settings;
    settings.hidden = true, settings.vsync = false, settings.showOverlay = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(world, settings, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    BuildScene(world);
    world.CreateObject("settings").AddComponent<RenderSettings>();
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
    std::uint64_t frames = 0, allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = Bench::AllocationCount();
        world.Step(1.0f / 60.0f);
        allocations += Bench::AllocationCount() - before;
        ++frames;
    }
    const RenderStats& stats = window->LastFrameStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["scene_draws"] = stats.sceneDrawCalls;
    state.counters["shadow_draws"] = stats.shadowDrawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["casters"] = stats.casters;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
}
BENCHMARK(Frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
