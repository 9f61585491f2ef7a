#pragma once
/// The first-person character's motor: move and look input, the ground test, gravity, turning and
/// pitch, the capsule's standing and crouching height, and the state machine of the seven
/// movement states (MovementStates.h) that decides how the character moves each frame.
///
/// A plain object of the player's container: initialised once after wiring, ticked every frame
/// after the input controllers' `Update`. Geometry: r and H are the capsule's current radius and
/// height, p the body's world position (the bottom of the capsule). Every physics test ignores
/// trigger volumes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/di/Injection.h"
#include "engine/di/Lifecycle.h"
#include "engine/events/Event.h"
#include "engine/physics/CharacterController.h"
#include "game/core/Settings.h"
#include "game/stats/Stats.h"

namespace Engine {
class Physics;
class Trace;
class World;
}  // namespace Engine

namespace Velkor::Movement {

class PlayerMovement final : public Engine::DI::IInitializable, public Engine::DI::ITickable {
public:
    class State;
    class IdleState;
    class WalkState;
    class JumpState;
    class FallState;
    class CrouchState;
    class WallRunState;
    class SlideCrouchState;

    /// Extra reach of the wall-normal cast and inward shift of the capsule test, metres.
    static constexpr float SkinOffset = 0.1f;
    /// How far below the body position the ground sphere reaches.
    static constexpr Engine::Vector3 GroundOffset{0.0f, 0.1f, 0.0f};

    PlayerMovement();
    ~PlayerMovement() override;
    PlayerMovement(const PlayerMovement&) = delete;
    PlayerMovement& operator=(const PlayerMovement&) = delete;

    /// Injection. `head` is the camera pivot (a child of the body, carrying pitch and roll);
    /// `body` is the player's root (carrying yaw). `settings` is written once (`StayHeight`).
    void Construct(StatsSystem::Stats& stats, Engine::CharacterController& characterController, Engine::Transform& head,
                   Engine::Transform& body, Installers::PlayerMovementSettings& settings,
                   const Installers::PlayerLevelingSettings& levelingSettings);
    static inline const Engine::DI::Injectable<PlayerMovement> Injection{
        &PlayerMovement::Construct, {"", "", "PlayerHead", "PlayerBody", "", ""}};

    /// Builds the states (idle current, without entry work), fixes the head offset, fills in a
    /// non-positive `StayHeight` from the capsule, and stands the capsule at that height.
    void Initialize() override;
    /// One frame: grace timer, ground test, the current state's tick, then the transitions.
    void Tick() override;

    /// When false the tick does nothing: timers, ground flag, state and inputs stay as they are.
    bool Enabled = true;
    /// Raised after every change of the current state, with the new state. Listeners must not
    /// change the state themselves.
    Engine::Event<State&> OnStateChanged;

    State& CurrentState() const { return *_state; }
    /// Length of the last move input before normalisation, [0, ∞).
    float MoveDelta() const { return _moveDelta; }
    /// `MoveDelta` limited to 1.
    float MoveDeltaNormalized() const { return _moveDeltaNormalized; }
    bool IsGrounded() const { return _isGrounded; }
    /// Move direction (x rightward, y forward): unit length or zero.
    Engine::Vector2 MoveVector() const { return _moveVector; }
    /// Only the direction reaches motion; the length selects idle, walk or run.
    void SetMoveVector(const Engine::Vector2& value);
    /// Look input for the next turn: x yaw, y pitch, in units of 180° at sensitivity 1.
    Engine::Vector2 RotateVector() const { return _rotateVector; }
    void SetRotateVector(const Engine::Vector2& value) { _rotateVector = value; }
    /// Seconds left during which a jump is accepted off the ground; only its sign matters.
    float PossibleJumpTimer() const { return _possibleJumpTimer; }

    // ---- Commands -----------------------------------------------------------------------------
    /// Crouching: asks to stand up. Otherwise a jump, when the current state may be left.
    void Jump();
    /// Crouching: cancels a pending stand-up. Otherwise a slide when running on the ground, else
    /// a crouch when on the ground. Always true.
    bool TryCrouch();
    /// Crouching: stand up as soon as there is room.
    void EndCrouch();
    /// A jump off the wall, with a grace timer of 0.3 s.
    void EndWallRun();

    /// The registered instance of a state type (include MovementStates.h).
    template <class T>
    T& GetState() const;
    template <class T>
    void StateChange() {
        StateChange(GetState<T>());
    }
    /// False when the state refuses; otherwise changes to it.
    template <class T>
    bool TryStateChange();
    /// Exit the current state, enter `state`, raise `OnStateChanged`. A state that refuses is an
    /// InvalidOperation "State<Name> is can't change"; changing to the current state does nothing.
    void StateChange(State& state);

    // ---- Operations of the states -------------------------------------------------------------
    /// Moves the capsule by `v` (default: the move input turned by the body) at `MoveSpeed`,
    /// limited to walking speed unless the state runs, with gravity accumulated while airborne.
    void Move(std::optional<Engine::Vector3> v = std::nullopt);
    /// Applies the look input once: yaw on the body, pitch clamped on the head, roll kept.
    void Rotate();
    /// Capsule height `h`, centre at half of it, head `_headOffset` below the top.
    void ChangeHeight(float h);
    /// Tweens the height to `h` over `ChangeHeightTime` (or `duration`) seconds; a running height
    /// tween is not stopped.
    void DoChangeHeight(float h);
    void DoChangeHeight(float h, float duration);
    /// The ground test against `CollideLayer`; leaving the ground arms the grace timer and the
    /// wall run.
    void GroundedTest();
    /// A sphere of radius r − 0.08 whose lowest point is 0.1 below the body.
    bool GroundedTest(Installers::LayerMask mask);
    /// A sphere of radius r + skin, shifted by `direction` × skin, raised by r + skin + `height`
    /// and by one unit more (or less, when `height` > H / 2).
    bool SphereTest(const Engine::Vector3& direction, float skin, Installers::LayerMask mask, float height);
    /// A sphere of radius r + skin cast along `direction` for skin + SkinOffset from where
    /// `SphereTest` would centre it unshifted; the hit normal, or zero on a miss.
    bool SphereTestNormal(const Engine::Vector3& direction, float skin, Engine::Vector3& normal,
                          Installers::LayerMask mask, float height);
    /// The capsule's own segment shifted by `direction` × (SkinOffset − skin / 2), radius r + skin.
    bool CapsuleTest(const Engine::Vector3& direction, float skin, Installers::LayerMask mask);
    /// Whether the standing capsule fits here: nothing in a sphere of radius r at StayHeight − r.
    bool RoomToStand();

private:
    static constexpr int kStateCount = 7;

    float DeltaTime() const;
    void GrantXp(std::int32_t xp, const char* reason);
    void TraceState(const State& state);

    // The capsule, head and body are on the player's object, whose destruction tears down the
    // container that owns this core: plain pointers cannot outlive them.
    StatsSystem::Stats* _stats = nullptr;
    Engine::CharacterController* _characterController = nullptr;
    Engine::Transform* _head = nullptr;
    Engine::Transform* _body = nullptr;
    Installers::PlayerMovementSettings* _settings = nullptr;
    const Installers::PlayerLevelingSettings* _levelingSettings = nullptr;
    bool _isGrounded = false;
    Engine::Vector2 _moveVector{0.0f};
    Engine::Vector2 _rotateVector{0.0f};
    float _moveDelta = 0.0f;
    float _moveDeltaNormalized = 0.0f;
    State* _state = nullptr;
    float _gravity = 0.0f;
    float _headOffset = 0.0f;
    float _possibleJumpTimer = 0.0f;
    bool _possibleWallRun = false;
    Engine::Quaternion _headWritten{0.0f, 0.0f, 0.0f, 0.0f};  // the head's rotation as Rotate last set it
    std::array<std::unique_ptr<State>, kStateCount> _states;
    Engine::World* _world = nullptr;
    Engine::Physics* _physics = nullptr;
    Engine::Trace* _trace = nullptr;
};

/// The base of the seven movement states. A state is made once by the core's registry and reused:
/// entering it again re-runs its entry work on the same object.
class PlayerMovement::State {
public:
    explicit State(PlayerMovement& movement) : _movement(&movement) {}
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    /// Raised with the state when it is entered, before its own entry work.
    Engine::Event<State&> OnInit;
    /// Raised with the state when it is left, before its own exit work.
    Engine::Event<State&> OnDispose;

    /// The bare class name ("JumpState"), for messages and the trace.
    virtual const char* Name() const = 0;
    /// Default: the move direction is not backward (y > −0.1) and the input reaches `RunZone`.
    virtual bool IsRun() const;
    virtual void ChildInit() = 0;
    /// May this state be entered now.
    virtual bool CanChange() = 0;
    virtual void Tick() = 0;
    /// May this state be left now (some states refresh what they know here).
    virtual bool CanDispose() = 0;
    virtual void ChildDispose() = 0;

    /// `OnInit`, then `ChildInit`.
    void Init();
    /// `OnDispose`, then `ChildDispose`.
    void Dispose();

protected:
    PlayerMovement* _movement;
};

}  // namespace Velkor::Movement
