#pragma once
// A world with a player body (a capsule of 1.8 by 0.4), its head and a movement core that ticks
// after every Update, among boxes on the ground and safe layers. Frames are 1/60 s.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "game/core/GameInstaller.h"
#include "game/movement/MovementStates.h"
#include "game/progression/PlayerLeveling.h"
#include "game/stats/Stats.h"

namespace Velkor::Testing {

using Engine::Vector2;
using Engine::Vector3;
using Movement::PlayerMovement;

inline constexpr int kGroundLayer = 8;
inline constexpr int kSafeLayer = 9;
inline constexpr Installers::LayerMask kGround = Engine::LayerBit(kGroundLayer);
inline constexpr Installers::LayerMask kSafe = Engine::LayerBit(kSafeLayer);
inline constexpr float kDt = 1.0f / 60.0f;
/// The capsule keeps its skin width from what it stands on.
inline constexpr float kSkin = 0.08f;

// Keys and sticks fed as a frame polls input, so that presses and releases are seen that frame.
struct TestInput final : Engine::InputSource {
    struct Action {
        Engine::KeyCode key;
        bool down;
    };
    std::vector<Action> pending;
    std::vector<std::pair<Engine::GamepadAxis, float>> sticks;
    Vector2 mouse{0.0f};

    void Press(Engine::KeyCode key) { pending.push_back({key, true}); }
    void Release(Engine::KeyCode key) { pending.push_back({key, false}); }
    void Poll(Engine::Input& input) override {
        for (const Action& a : pending) a.down ? input.PressKey(a.key) : input.ReleaseKey(a.key);
        for (const auto& [axis, value] : sticks) input.SetGamepadAxis(axis, value);
        if (mouse != Vector2(0.0f)) input.MoveMouseBy(mouse);
        pending.clear();
        sticks.clear();
        mouse = Vector2(0.0f);
    }
};

// Ticks the movement core at the containers' slot, after every Update, as the player's container does.
struct TickHook final : Engine::FrameHook {
    PlayerMovement* movement = nullptr;
    void RunFrameSlot(Engine::FrameSlot) override { movement->Tick(); }
};

struct MovementRig {
    Engine::World world;
    Engine::GameObject& bodyObject = world.CreateObject("Player");
    Engine::Transform& body = bodyObject.GetTransform();
    Engine::Transform& head = world.CreateObject("Head", &body).GetTransform();
    Engine::CharacterController& capsule = bodyObject.AddComponent<Engine::CharacterController>();
    StatsSystem::Stats stats;
    Installers::PlayerMovementSettings settings;
    Installers::PlayerLevelingSettings levelingSettings;
    PlayerLeveling leveling;
    PlayerMovement movement;
    TickHook hook;

    MovementRig() {
        stats.SetMoveSpeed(StatsSystem::Stat(5.0f));
        stats.SetJumpHeight(StatsSystem::Stat(1.5f));
        stats.SetMaxHealth(StatsSystem::Stat(100.0f));
        settings.CollideLayer = kGround | kSafe;
        settings.JumpCurve = Engine::AnimationCurve({{0, 0, 4, 4}, {0.5f, 1, 0, 0}, {1, 0, -4, -4}});
        settings.SlideCrouchSpeedCurve = Engine::AnimationCurve::Linear(0, 2, 1, 1);
        settings.WallRunHeightCurve = Engine::AnimationCurve({{0, 0, 4, 4}, {0.5f, 1, 0, 0}, {1, 0.5f, 0, 0}});
        settings.WallRunSpeedCurve = Engine::AnimationCurve::Linear(0, 1.2f, 1, 1.2f);
        levelingSettings.XpByJump = 5;
        levelingSettings.XpByWallRun = 10;
        leveling.Initialize(levelingSettings);
        GameInstaller::PlayerLeveling = &leveling;
        head.SetLocalPosition(Vector3(0.0f, 1.6f, 0.0f));
        capsule.SetDimensions(1.8f, Vector3(0.0f, 1.0f, 0.0f), 0.4f);
        body.SetPosition(Vector3(0.0f, kSkin, 0.0f));
    }
    ~MovementRig() {
        world.RemoveFrameHook(Engine::FrameSlot::Tick, hook);
        GameInstaller::PlayerLeveling = nullptr;
    }

    Engine::GameObject& Box(const Vector3& center, const Vector3& size, int layer = kGroundLayer) {
        Engine::GameObject& box = world.CreateObject("Box");
        box.SetLayer(layer);
        box.GetTransform().SetPosition(center);
        box.AddComponent<Engine::BoxCollider>().SetSize(size);
        return box;
    }
    // A floor whose top is y = 0, wide enough for every test.
    void Floor(int layer = kGroundLayer) { Box(Vector3(0, -0.5f, 0), Vector3(200, 1, 200), layer); }
    void Start() {
        movement.Construct(stats, capsule, head, body, settings, levelingSettings);
        movement.Initialize();
        hook.movement = &movement;
        world.AddFrameHook(Engine::FrameSlot::Tick, hook);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }

    template <class T>
    bool In() const {
        return &movement.CurrentState() == &movement.GetState<T>();
    }
    const char* StateName() const { return movement.CurrentState().Name(); }
};

struct MovementFixture : ::testing::Test, MovementRig {};

}  // namespace Velkor::Testing
