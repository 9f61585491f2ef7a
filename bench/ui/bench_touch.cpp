// One frame of a phone's play with three fingers down: the joystick's finger and the look finger
// moving every frame, the jump button held. The frame is the whole world step: input, the UI's
// routing to the touch controls, the mobile controller's commands, and the movement core's tick
// on a floor (its capsule move included). Counters: us per frame, heap allocations per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"
#include "game/core/GameInstaller.h"
#include "game/movement/Controllers/MobileMovementController.h"
#include "game/movement/MovementStates.h"
#include "game/movement/TouchControls.h"
#include "game/progression/PlayerLeveling.h"
#include "game/ui/GameUI.h"

namespace {

using namespace Engine;
using Velkor::Movement::PlayerMovement;

// Builds a small phone game in code and times whole world steps while three fingers play it. The
// Phone constructor sets up floor, player and movement core, then the touch controls and the
// controller that turns them into commands, and finally puts the fingers down and walks for two
// seconds. From then on an input source moves two of the fingers at each poll, and a frame hook
// ticks the movement core within the step. World, movement, hook and fingers are members of one
// object, whose destructor unhooks them before they go. At the end the benchmark checks that the
// player is still walking.
constexpr float kFrame = 1.0f / 60.0f;

// Calls the movement core directly from the frame slot it is added to. The pointer must be set
// before the hook is added, since it is not checked.
struct TickHook final : FrameHook {
    PlayerMovement* movement = nullptr;
    void RunFrameSlot(FrameSlot) override { movement->Tick(); }
};

// Moves the two dragging fingers every frame; the stick goes round once every two seconds.
struct Fingers final : InputSource {
    int frame = 0;
    void Poll(Input& input) override {
        // The look finger jumps between x 1180 and 1220, so every frame after the first gives it a
        // drag of 40 pixels. The frame number is read here before the next line advances it.
        const float swing = (frame % 2 == 0) ? 1.0f : -1.0f;
        // Frame 0 puts the stick finger at {400, 430}, and frame 30, a quarter turn later, at
        // {530, 300}. The circle stays within x 270 to 530 and y 170 to 430, inside the joystick's
        // area.
        const float angle = static_cast<float>(frame++ % 120) * (6.2831853f / 120.0f);
        input.FingerMove(0, {400.0f + 130.0f * std::sin(angle), 300.0f + 130.0f * std::cos(angle)});
        input.FingerMove(1, {1200.0f + 20.0f * swing, 600.0f});
    }
};

struct Phone {
    // Declared first because the references below are taken from it as the members are initialised
    // in order. It is also destroyed last, after the movement core, hook and fingers.
    World world;
    GameObject& player = world.CreateObject("Player");
    Transform& head = world.CreateObject("Head", &player.GetTransform()).GetTransform();
    CharacterController& capsule = player.AddComponent<CharacterController>();
    Velkor::StatsSystem::Stats stats;
    Velkor::Installers::PlayerMovementSettings settings;
    Velkor::Installers::PlayerLevelingSettings levelingSettings;
    Velkor::PlayerLeveling leveling;
    PlayerMovement movement;
    TickHook hook;
    Fingers fingers;

    RectTransform& Rect(GameObject& parent, const char* name, Vector2 min, Vector2 max, Vector2 pivot, Vector2 at,
                        Vector2 size) {
        GameObject& go = world.CreateObject(name, &parent.GetTransform());
        RectTransform& rect = go.AddComponent<RectTransform>();
        rect.SetAnchorMin(min);
        rect.SetAnchorMax(max);
        rect.SetPivot(pivot);
        rect.SetAnchoredPosition(at);
        rect.SetSizeDelta(size);
        return rect;
    }

    Phone() {
        // The finger positions further down are pixels of this screen size, so the two must be
        // changed together.
        world.Module<Screen>().SetSize(1920, 1080);
        GameObject& camera = world.CreateObject("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>();
        GameObject& floor = world.CreateObject("Floor");
        // The same layer as CollideLayer below, which is what makes this the ground for the
        // movement core. The player is on another layer.
        floor.SetLayer(8);
        // The box is 1 thick and centred at -0.5, so its top is at y = 0. The player starts 0.08
        // above that.
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({400, 1, 400});
        player.SetLayer(3);
        capsule.SetDimensions(1.8f, {0, 0.9f, 0}, 0.4f);
        head.SetLocalPosition({0, 1.6f, 0});
        player.GetTransform().SetPosition({0, 0.08f, 0});
        stats.SetMoveSpeed(Velkor::StatsSystem::Stat(5.0f));
        stats.SetJumpHeight(Velkor::StatsSystem::Stat(1.5f));
        settings.CollideLayer = LayerBit(8);
        leveling.Initialize(levelingSettings);
        // A global pointer to a member of this object, set before the movement core is constructed
        // and cleared again in the destructor.
        Velkor::GameInstaller::PlayerLeveling = &leveling;
        movement.Construct(stats, capsule, head, player.GetTransform(), settings, levelingSettings);
        movement.Initialize();
        hook.movement = &movement;
        world.AddFrameHook(FrameSlot::Tick, hook);

        GameObject& hud = world.CreateObject("HUD");
        // The HUD stays held while its children are added and the controls are linked, and is
        // released once the controller has been constructed.
        world.Hold(hud);
        hud.AddComponent<RectTransform>();
        hud.AddComponent<Canvas>();
        GameObject& touch = Rect(hud, "TouchControls", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}).GetGameObject();
        touch.AddComponent<Image>().SetColor(Color(1, 1, 1, 0));
        auto& controls = touch.AddComponent<Velkor::UI::FPSController>();
        // 0.45 of 1920 and 0.8 of 1080 make an area 864 by 864 pixels from the lower left corner.
        // The first finger goes down inside it, at {400, 300}.
        RectTransform& area = Rect(touch, "Joystick Area", {0, 0}, {0.45f, 0.8f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto& joystick = area.GetGameObject().AddComponent<Velkor::UI::Joystick>();
        joystick._joyBackground =
            Rect(area.GetGameObject(), "Ring", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {260, 260});
        joystick._joyHandle =
            Rect(area.GetGameObject(), "Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {110, 110});
        auto& look = Rect(touch, "Look Area", {0.45f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                         .GetGameObject()
                         .AddComponent<Velkor::UI::SwipeLook>();
        // Anchored to the lower right corner: the right edge is at 1920 - 60 = 1860 and the bottom
        // at 60, so the button covers x 1670 to 1860 and y 60 to 250. Its centre, {1765, 155}, is
        // where the third finger goes down.
        auto& jump = Rect(touch, "Jump", {1, 0}, {1, 0}, {1, 0}, {-60, 60}, {190, 190})
                         .GetGameObject()
                         .AddComponent<Velkor::UI::CustomButton>();
        auto& crouch = Rect(touch, "Crouch", {1, 0}, {1, 0}, {1, 0}, {-290, 50}, {150, 150})
                           .GetGameObject()
                           .AddComponent<Velkor::UI::CustomButton>();
        controls.Joystick = joystick;
        controls.SwipeLook = look;
        controls.JumpButton = jump;
        controls.CrouchButton = crouch;
        touch.SetActive(false);

        GameObject& data = world.CreateObject("HUD data");
        data.SetActive(false);  // never woken: only its touch controls are used
        auto& gameUI = data.AddComponent<Velkor::UI::GameUI>();
        gameUI.SetFPSController(&controls);
        auto& controller = player.AddComponent<Velkor::Movement::Controllers::MobileMovementController>();
        // Each class has its own Construct. The base one has to be named with its class, because
        // the derived function of the same name hides it.
        controller.MovementController::Construct(movement, settings);
        controller.Construct(gameUI);
        world.Release(hud);
        world.Step(kFrame);  // the controller shows the controls
        world.Step(kFrame);  // their first frame

        Input& input = world.Module<Input>();
        // The fingers go down after the two steps above, when the controls are already showing and
        // can receive the touches.
        input.FingerDown(0, {400, 300});
        input.FingerDown(1, {1200, 600});
        input.FingerDown(2, {1765, 155});
        // Added after the fingers are down, since this source sends moves for fingers 0 and 1 but
        // never puts them down itself.
        input.AddSource(fingers);
        for (int i = 0; i < 120; ++i) world.Step(kFrame);  // past the jump, walking
    }
    ~Phone() {
        // The members declared after the world are destroyed before it, so the source and the hook
        // are taken out here, while both still exist.
        world.Module<Input>().RemoveSource(fingers);
        world.RemoveFrameHook(FrameSlot::Tick, hook);
        Velkor::GameInstaller::PlayerLeveling = nullptr;
    }
};

void BM_ThreeFingerFrame(benchmark::State& state) {
    Phone phone;
    std::uint64_t frames = 0, allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = Bench::AllocationCount();
        phone.world.Step(kFrame);
        // Counts the step by itself; moving the player back below falls outside both the time and
        // this count.
        allocations += Bench::AllocationCount() - before;
        // The walk drifts a centimetre a frame; back to the middle of the floor now and then.
        if (++frames % 4096 == 0) {
            state.PauseTiming();
            // At about a centimetre a frame, 4,096 frames come to some 41 metres, well short of
            // the floor's edge 200 metres from the middle.
            phone.player.GetTransform().SetPosition({0, 0.08f, 0});
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    // Compares the addresses of the state objects. A player who ended up in another state would
    // have been doing different work, so the result is rejected and that state is named.
    if (&phone.movement.CurrentState() != &phone.movement.GetState<PlayerMovement::WalkState>())
        state.SkipWithError((std::string("not walking but in ") + phone.movement.CurrentState().Name()).c_str());
}

}  // namespace

BENCHMARK(BM_ThreeFingerFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
