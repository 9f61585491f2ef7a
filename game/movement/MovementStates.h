#pragma once
/// The seven movement states: when each may be entered and left, what it does every frame and on
/// entry and exit. The core's tick and commands pick the transitions (PlayerMovement.h). Every
/// state's tick turns first; "the mask" is `PlayerMovementSettings::CollideLayer`.

#include <cstdint>
#include <type_traits>

#include "engine/core/Errors.h"
#include "engine/tween/Tween.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement {

/// Standing still on the ground.
class PlayerMovement::IdleState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 0;
    using State::State;
    const char* Name() const override { return "IdleState"; }
    bool IsRun() const override { return false; }
    void ChildInit() override {}
    /// Grounded and the input below `DeadZone`.
    bool CanChange() override;
    void Tick() override;
    bool CanDispose() override { return true; }
    void ChildDispose() override {}
};

/// Walking or running on the ground.
class PlayerMovement::WalkState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 1;
    using State::State;
    const char* Name() const override { return "WalkState"; }
    void ChildInit() override {}
    /// Grounded and the input at or above `DeadZone`.
    bool CanChange() override;
    void Tick() override;
    bool CanDispose() override { return true; }
    void ChildDispose() override {}
};

/// Rising and coming down along `JumpCurve` × `JumpHeight` over `JumpTime`, at full `MoveSpeed`
/// in the input's direction, without gravity.
class PlayerMovement::JumpState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 2;
    using State::State;
    const char* Name() const override { return "JumpState"; }
    /// Resets the timer and grants `XpByJump`.
    void ChildInit() override;
    /// Grounded, or the grace timer still positive.
    bool CanChange() override;
    void Tick() override;
    /// The time is up or the head test finds something.
    bool CanDispose() override;
    void ChildDispose() override {}

private:
    float _timer = 0.0f;
    float _redoHeight = 0.0f;
};

/// Falling under gravity.
class PlayerMovement::FallState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 3;
    using State::State;
    const char* Name() const override { return "FallState"; }
    void ChildInit() override;
    /// Not grounded.
    bool CanChange() override;
    void Tick() override;
    bool CanDispose() override { return true; }
    void ChildDispose() override {}

    /// Height lost since the fall began, metres (positive after falling).
    float FallDistance() const;

private:
    float startFallY = 0.0f;
};

/// Crouched on the ground, at walking speed.
class PlayerMovement::CrouchState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 4;
    using State::State;
    const char* Name() const override { return "CrouchState"; }
    bool IsRun() const override { return false; }
    void ChildInit() override;
    /// Grounded.
    bool CanChange() override;
    void Tick() override;
    /// Asked to stand and there is room for the standing capsule, or no longer grounded.
    bool CanDispose() override;
    void ChildDispose() override;

    /// Stand up as soon as there is room.
    bool TryStay = false;
};

/// Running along a wall on the left or right, lifted by `WallRunHeightCurve` and carried by
/// `WallRunSpeedCurve` over `WallRunTime`, with the camera tilted towards the wall.
class PlayerMovement::WallRunState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 5;
    enum class Side : std::int32_t { Left = 0, Right = 1 };
    static constexpr float skin = 0.16f;

    using State::State;
    const char* Name() const override { return "WallRunState"; }
    /// Picks the side (left wins), tilts the camera, grants `XpByWallRun`; once per stay in the air.
    void ChildInit() override;
    /// Running, airborne, not yet wall-run since leaving the ground, the last move hit something
    /// at its sides, and a wall on the left or right at both test heights.
    bool CanChange() override;
    void Tick() override;
    /// Blocked ahead, time up, wall lost, no longer running, or turned away by more than
    /// `WallRunJumpAngle`. Sets `SideLose` for the last two of these that end with a jump.
    bool CanDispose() override;
    /// Snaps the running tilt to its end and tweens it back to 0.
    void ChildDispose() override;

    /// The wall was lost or the player turned away from it (set by `CanDispose`).
    bool SideLose() const { return _sideLose; }
    Side CurrentSide() const { return _side; }
    /// The head's local roll, degrees in (−270, 90].
    float Tilt() const;
    void SetTilt(float degrees);

private:
    Engine::Vector3 DirRight() const;
    Engine::Vector3 DirLeft() const;
    Engine::Vector3 SideDirection() const { return _side == Side::Right ? DirRight() : DirLeft(); }
    /// The wall is found at the capsule's foot and head heights in direction `d`.
    bool WallTest(const Engine::Vector3& d);

    Side _side = Side::Left;
    Engine::Vector3 _startForward{0.0f};
    float _timer = 0.0f;
    float _redoHeight = 0.0f;
    Engine::Vector3 _dir{0.0f};
    Engine::TweenHandle _tween;
    bool _sideLose = false;
};

/// Sliding forward at `SlideCrouchSpeedCurve` × `MoveSpeed` for `SlideCrouchTime`, crouched.
class PlayerMovement::SlideCrouchState final : public PlayerMovement::State {
public:
    static constexpr int kIndex = 6;
    using State::State;
    const char* Name() const override { return "SlideCrouchState"; }
    bool IsRun() const override { return true; }
    void ChildInit() override;
    /// The current state runs and the player is grounded.
    bool CanChange() override;
    void Tick() override;
    /// Blocked ahead, time up, or airborne; refreshes `PossibleStay` on every call.
    bool CanDispose() override;
    /// Stands back up only when there was room at the last test.
    void ChildDispose() override;

    /// Whether the last test found room to stand.
    bool PossibleStay() const { return _possibleStay; }

private:
    float _timer = 0.0f;
    Engine::Vector3 _forward{0.0f};
    bool _possibleStay = true;
};

template <class T>
T& PlayerMovement::GetState() const {
    static_assert(std::is_base_of_v<State, T> && T::kIndex >= 0 && T::kIndex < kStateCount,
                  "GetState takes one of the seven movement states");
    State* state = _states[T::kIndex].get();
    ENGINE_ASSERT(state != nullptr, "PlayerMovement::GetState before Initialize");
    return static_cast<T&>(*state);
}

template <class T>
bool PlayerMovement::TryStateChange() {
    T& state = GetState<T>();
    if (!state.CanChange()) return false;
    StateChange(state);
    return true;
}

}  // namespace Velkor::Movement
