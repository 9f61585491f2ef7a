// 256 animated figures (four animated transforms each, five-key curves, idle, walk and an attack
// with two events), beside a bare loop that evaluates and writes the same curves.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace {

// Builds a world of figures that share one controller and three clips, then times two ways of
// moving their parts. The first benchmark sets animator parameters through Rig::Drive, lets
// World::Step do the rest, and counts heap allocations after a warm-up. The second builds the same
// Rig, switches the animators off and writes the walk clip's curves straight into the part
// transforms. The names in kParts tie these together, as child objects, channel paths and lookup
// keys.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFigures = 256;
const char* const kParts[] = {"Body", "Head", "ArmL", "ArmR"};

// Takes the attack's blow and end, as the combat's observer does.
struct Observer final : Engine::Reflected<> {
    int hits = 0, ends = 0;
    void HitAttack() { ++hits; }
    void EndAttack() { ++ends; }
};
// Registered during static initialization, before a Rig exists; the names must match the events of
// the attack clip.
const auto kObserver =
    Engine::RegisterType<Observer>().Method("HitAttack", &Observer::HitAttack).Method("EndAttack", &Observer::EndAttack);

Engine::AnimationCurve FiveKeys(float length, float amplitude) {
    std::vector<Engine::Keyframe> keys;
    // Values alternate between -0.5 and 1 times the amplitude and end where they began, so a
    // looping clip has no jump. Length 2 and amplitude 5 give -2.5, 5, -2.5, 5, -2.5 at 0, 0.5, 1,
    // 1.5 and 2.
    for (int k = 0; k < 5; ++k)
        keys.push_back({length * static_cast<float>(k) / 4.0f, amplitude * ((k % 2) ? 1.0f : -0.5f), 0.3f, -0.2f});
    return Engine::AnimationCurve(std::move(keys));
}

std::unique_ptr<Engine::AnimationClip> Clip(float length, bool loop, float amplitude) {
    auto clip = std::make_unique<Engine::AnimationClip>();
    clip->length = length;
    clip->loop = loop;
    for (const char* part : kParts) {
        Engine::AnimationChannel ch;
        ch.path = part;
        ch.property = Engine::AnimatedProperty::LocalEulerAngles;
        ch.x = FiveKeys(length, amplitude);
        ch.z = FiveKeys(length, amplitude * 0.5f);
        clip->channels.push_back(std::move(ch));
    }
    return clip;
}

// Clips and controller are declared before the world, so they are destroyed after it; states and
// animators point at them without owning them.
struct Rig {
    std::unique_ptr<Engine::AnimationClip> idle = Clip(2.0f, true, 5.0f), walk = Clip(1.0f, true, 30.0f),
                                           attack = Clip(0.8f, false, 80.0f);
    Engine::AnimatorController controller;
    Engine::World world;
    std::vector<Engine::Animator*> animators;

    Rig() {
        attack->events = {{0.35f, "HitAttack", {}}, {0.8f, "EndAttack", {}}};
        controller.parameters = {{"Move", Engine::AnimatorParameterType::Bool, {}},
                                 {"Attack", Engine::AnimatorParameterType::Trigger, {}},
                                 {"AnimOffset", Engine::AnimatorParameterType::Float, {}}};
        auto state = [this](const char* name, Engine::AnimationClip* clip) {
            Engine::AnimatorState& s = controller.states.emplace_back();
            s.name = name;
            s.clip = clip;
            s.cycleOffsetParameter = "AnimOffset";
        };
        state("Idle", idle.get());
        state("Walk", walk.get());
        state("Attack", attack.get());
        using C = Engine::AnimatorConditionMode;
        controller.transitions = {{"Idle", "Walk", {{"Move", C::If, 0}}, -1.0f, 0.1f},
                                  {"Walk", "Idle", {{"Move", C::IfNot, 0}}, -1.0f, 0.1f},
                                  {"Attack", "Idle", {}, 1.0f, 0.1f}};
        controller.anyStateTransitions = {{"", "Attack", {{"Attack", C::If, 0}}, -1.0f, 0.05f}};
        static const std::uint32_t kOffset = Engine::Animator::ParameterId("AnimOffset");
        for (int i = 0; i < kFigures; ++i) {
            Engine::GameObject& figure = world.CreateObject("Figure");
            for (const char* part : kParts) world.CreateObject(part, &figure.GetTransform());
            // Inactive while components are added, so the figure becomes active only with its
            // controller and offset already set.
            figure.SetActive(false);
            figure.AddComponent<Observer>();
            auto& animator = figure.AddComponent<Engine::Animator>();
            animator.Controller = &controller;
            animator.SetFloat(kOffset, static_cast<float>(i) / kFigures);  // staggered
            figure.SetActive(true);
            animators.push_back(&animator);
        }
    }
    // Some walk, some stop, a few attack, every frame.
    void Drive(int frame) {
        static const std::uint32_t kMove = Engine::Animator::ParameterId("Move");
        static const std::uint32_t kAttack = Engine::Animator::ParameterId("Attack");
        for (int i = 0; i < kFigures; ++i) {
            // Each figure's turn comes every 90 frames and flips Move, which puts two or three
            // figures on each frame. Figure 10 gets false at frame 80 (90 / 90 is odd) and true at
            // frame 170.
            if ((i + frame) % 90 == 0) animators[i]->SetBool(kMove, ((i + frame) / 90) % 2 == 0);
            // 7 shares no factor with 150, so the triggers spread out to one or two per frame.
            // Figure 1 attacks at frame 143, then every 150 frames.
            if ((i * 7 + frame) % 150 == 0) animators[i]->SetTrigger(kAttack);
        }
    }
};

void BM_256AnimatedFigures(benchmark::State& state) {
    Rig rig;
    int frame = 0;
    // 600 frames cover three full Move cycles of 180 frames and four attacks per figure. The
    // measured loop carries on from the same frame number.
    for (; frame < 600; ++frame) {  // every state and transition taken: lists at their steady size
        rig.Drive(frame);
        rig.world.Step(kFrame);
    }
    const std::uint64_t before = Bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        rig.Drive(frame++);
        rig.world.Step(kFrame);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(Bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_256AnimatedFigures)->Unit(benchmark::kMicrosecond);

// The same curves evaluated and written by hand: no states, no events, no blending.
void BM_256FiguresBareCurveLoop(benchmark::State& state) {
    Rig rig;
    std::vector<Engine::Transform*> parts;
    // Part p of figure i lands at i * 4 + p. Clip adds its channels in the same kParts order, so p
    // also indexes the channels.
    for (Engine::Animator* a : rig.animators)
        for (const char* part : kParts) parts.push_back(a->GetTransform().Find(part));
    for (Engine::Animator* a : rig.animators) a->SetEnabled(false);
    std::vector<float> times(kFigures);
    for (int i = 0; i < kFigures; ++i) times[i] = 2.0f * static_cast<float>(i) / kFigures;
    const Engine::AnimationClip& clip = *rig.walk;
    for (auto _ : state) {
        for (int i = 0; i < kFigures; ++i) {
            float& t = times[i];
            t += kFrame;
            if (t >= clip.length) t -= clip.length;
            for (int p = 0; p < 4; ++p) {
                const Engine::AnimationChannel& ch = clip.channels[p];
                parts[i * 4 + p]->SetLocalEulerAngles({ch.x.Evaluate(t), 0.0f, ch.z.Evaluate(t)});
            }
        }
        // Makes the compiler treat the written transforms as observed, so the work is not dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_256FiguresBareCurveLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
