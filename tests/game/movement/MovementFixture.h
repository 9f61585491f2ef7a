#pragma once
// A world with a player body, its head and a movement core that ticks after every Update, on
// ground made of boxes. Frames are 1/60 s.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/core/GameInstaller.h"
#include "game/movement/MovementStates.h"
#include "game/progression/PlayerLeveling.h"
#include "game/stats/Stats.h"

namespace Velkor::Testing {

using Engine::Vector2;
using Engine::Vector3;
using Movement::PlayerMovement;

inline constexpr Installers::LayerMask kGround = 1u << 8;
inline constexpr Installers::LayerMask kSafe = 1u << 9;
inline constexpr float kDt = 1.0f / 60.0f;

// Axis-aligned boxes standing on nothing: a capsule stands on the top of any box its foot circle
// overlaps and falls otherwise; sideways it passes through. Sphere and capsule queries are exact
// against the boxes.
class BoxGround final : public Movement::CharacterPhysics {
public:
    struct Box {
        Vector3 min, max;
        Installers::LayerMask layer;
    };

    explicit BoxGround(Engine::Transform& body) : m_body(&body) {}
    void Add(const Vector3& center, const Vector3& size, Installers::LayerMask layer) {
        m_boxes.push_back({center - size * 0.5f, center + size * 0.5f, layer});
    }

    float Height() const override { return m_height; }
    float Radius() const override { return m_radius; }
    Vector3 Center() const override { return m_center; }
    void SetHeightAndCenter(float height, const Vector3& center) override {
        m_height = height;
        m_center = center;
    }
    void Move(const Vector3& delta) override {
        const Vector3 from = m_body->Position();
        Vector3 to = from + delta;
        for (const Box& b : m_boxes) {
            const bool under = to.x + m_radius > b.min.x && to.x - m_radius < b.max.x && to.z + m_radius > b.min.z &&
                               to.z - m_radius < b.max.z;
            if (under && from.y >= b.max.y - 0.01f && to.y < b.max.y) to.y = b.max.y;
        }
        m_body->SetPosition(to);
        ++moves;
    }
    bool CollidedSides() const override { return false; }

    bool CheckSphere(const Vector3& c, float r, Installers::LayerMask mask) override {
        for (const Box& b : m_boxes)
            if ((b.layer & mask) != 0 && glm::length(glm::clamp(c, b.min, b.max) - c) <= r) return true;
        return false;
    }
    bool SphereCast(const Vector3&, float, const Vector3&, float, Vector3&, Installers::LayerMask) override {
        return false;
    }
    bool CheckCapsule(const Vector3& p0, const Vector3& p1, float r, Installers::LayerMask mask) override {
        for (int i = 0; i <= 16; ++i)
            if (CheckSphere(p0 + (p1 - p0) * (static_cast<float>(i) / 16.0f), r, mask)) return true;
        return false;
    }

    int moves = 0;

private:
    Engine::Transform* m_body;
    std::vector<Box> m_boxes;
    float m_height = 1.8f;
    float m_radius = 0.4f;
    Vector3 m_center{0.0f, 1.0f, 0.0f};
};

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
    BoxGround physics{body};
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
    }
    ~MovementRig() {
        world.RemoveFrameHook(Engine::FrameSlot::Tick, hook);
        GameInstaller::PlayerLeveling = nullptr;
    }

    // A floor under the origin, wide enough for every test.
    void Floor(Installers::LayerMask layer = kGround) { physics.Add(Vector3(0, -0.5f, 0), Vector3(200, 1, 200), layer); }
    void Start() {
        movement.Construct(stats, physics, head, body, settings, levelingSettings);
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
