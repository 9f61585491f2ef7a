#pragma once
/// Tweens: a value carried from a start to an end over a duration with an easing, written through
/// a setter at the tweens slot of every frame (FrameSlot::Tweens).
///
///     Engine::TweenHandle fade = Engine::Tweens::To(world, 0.0f, 0.25f, 1.0f,
///                                                   [image](float a) { image->SetAlpha(a); })
///                                    .BindTo(*image).SetAutoKill(false).Pause();
///     fade.PlayForward();   // from wherever it stands
///
/// Rules:
/// - Time: scaled frame time by default (nothing moves under a time scale of 0), unscaled frame
///   time after `SetUnscaled(true)`. A tween first moves in the frame after the one it was made
///   in, so pausing it right after making it starts it paused. The start value is taken when it
///   is made.
/// - Playing: forwards from 0 to its duration, or backwards to 0, always from where it stands.
///   Reaching the end of its direction completes it: the end value is written exactly, then the
///   callbacks for that direction run, then `OnComplete`'s. A completed tween is killed unless
///   `SetAutoKill(false)`; then it stays, can be played again either way or restarted.
/// - `Complete()` jumps to the end of the current direction and runs the callbacks as above.
///   `Kill()` removes the tween where it stands, with no callbacks; `Kill(true)` completes first.
/// - A tween bound to an object or component (`BindTo`; the transform helpers bind themselves)
///   dies with it: nothing is written once it is destroyed. Bind every tween whose setter or
///   callbacks use an object that may go before it.
/// - Setters and callbacks may create, kill, play and complete tweens (their own too), start
///   routines and destroy objects; a callback must not replace its own tween's callbacks. Captures
///   up to 32 bytes are kept without a heap allocation.
/// - A routine can `co_await` a tween: it goes on once the tween completes (either way) or dies.
/// - Handles are small values; a stale handle (killed, completed and auto-killed, target gone) is
///   harmless: queries say inactive and commands do nothing. Main thread only.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"
#include "engine/routines/Routine.h"
#include "engine/tween/internal/InlineFunction.h"

namespace Engine {

class Object;
class Transform;
class TweenRunner;
class World;

/// Easing curves (the classic Penner set): the progress through a tween as a function of its
/// elapsed fraction. Back and elastic easings overshoot [0, 1] in between.
enum class Ease : std::uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

/// The easing of a tween that was given none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// The eased progress at elapsed fraction `t`; exactly 0 at t <= 0 and 1 at t >= 1.
float EaseProgress(Ease ease, float t);

/// How values of a type are blended. Specialise it for another value type (at most 16 bytes,
/// trivially copyable) to tween it.
template <class T>
struct TweenTraits {
    static T Interpolate(const T& from, const T& to, float p) { return from + (to - from) * p; }
};
template <>
struct TweenTraits<Quaternion> {
    static Quaternion Interpolate(const Quaternion& from, const Quaternion& to, float p) {
        return glm::normalize(glm::slerp(from, to, p));
    }
};

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

namespace Internal {
struct TweenAwaiter;
using TweenSetter = InlineFunction<void(const void*)>;
using TweenCallback = InlineFunction<void()>;
enum class TweenCallbackKind : std::uint8_t { Complete, CompleteForward, CompleteBackward };
}  // namespace Internal

class TweenHandle;
namespace Internal {
/// How many times the tween has completed (0 for a dead one).
std::uint32_t TweenCompletions(const TweenHandle& tween);
}  // namespace Internal

/// Names a tween. See the rules above.
class TweenHandle {
public:
    TweenHandle() = default;

    /// Not killed, and its bound target (if any) not destroyed.
    bool IsActive() const;
    /// Active, not paused and not at the end of its direction.
    bool IsPlaying() const;
    /// Active and at the end of its current direction.
    bool IsComplete() const;
    bool IsBackwards() const;
    /// Seconds from the start value's end, [0, Duration()].
    float Elapsed() const;
    float Duration() const;

    /// Plays towards the end value from where it stands (nothing if already complete forwards).
    TweenHandle PlayForward() const;
    /// Plays towards the start value from where it stands (nothing if already complete backwards).
    TweenHandle PlayBackwards() const;
    /// Goes on in its current direction.
    TweenHandle Play() const;
    TweenHandle Pause() const;
    /// Back to the start, playing forwards.
    TweenHandle Restart() const;
    void Complete() const;
    void Kill(bool complete = false) const;

    /// Default: kDefaultEase.
    TweenHandle SetEase(Ease ease) const;
    /// Default: true (killed on completion).
    TweenHandle SetAutoKill(bool autoKill) const;
    /// Default: false (scaled time).
    TweenHandle SetUnscaled(bool unscaled) const;
    /// Kills the tween when `target` is destroyed.
    TweenHandle BindTo(Object& target) const;

    /// Callbacks on completion, one of each kind (setting one replaces the previous).
    template <class F>
    TweenHandle OnComplete(F&& callback) const {
        return SetCallback(Internal::TweenCallbackKind::Complete, std::forward<F>(callback));
    }
    template <class F>
    TweenHandle OnCompleteForward(F&& callback) const {
        return SetCallback(Internal::TweenCallbackKind::CompleteForward, std::forward<F>(callback));
    }
    template <class F>
    TweenHandle OnCompleteBackward(F&& callback) const {
        return SetCallback(Internal::TweenCallbackKind::CompleteBackward, std::forward<F>(callback));
    }

    /// In a routine: waits until the tween completes (either way) or dies; no wait if it is
    /// complete or dead already.
    Internal::TweenAwaiter operator co_await() const noexcept;

    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

private:
    friend class TweenRunner;
    friend std::uint32_t Internal::TweenCompletions(const TweenHandle& tween);

    template <class F>
    TweenHandle SetCallback(Internal::TweenCallbackKind kind, F&& callback) const;
    Internal::TweenCallback* CallbackSlot(Internal::TweenCallbackKind kind) const;

    TweenRunner* m_runner = nullptr;
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;
};

namespace Internal {

using TweenInterpolator = void (*)(const void* from, const void* to, float p, void* out);

template <class T>
void InterpolateAs(const void* from, const void* to, float p, void* out) {
    *static_cast<T*>(out) = TweenTraits<T>::Interpolate(*static_cast<const T*>(from), *static_cast<const T*>(to), p);
}

/// Makes a tween of `size` bytes of value; `setter` receives the slot for its setter.
TweenHandle CreateTween(World& world, const void* from, const void* to, std::size_t size,
                        TweenInterpolator interpolate, float duration, TweenSetter*& setter);

struct TweenAwaiter {
    TweenHandle tween;
    std::uint32_t completions = 0;

    bool await_ready() const { return !tween.IsActive() || tween.IsComplete(); }
    void await_suspend(RoutineFrame frame) {
        completions = TweenCompletions(tween);
        Suspend(frame, {WaitRequest::Kind::Poll, 0.0f, &Done, this});
    }
    void await_resume() const noexcept {}

    static bool Done(void* self) {
        auto* awaiter = static_cast<TweenAwaiter*>(self);
        return !awaiter->tween.IsActive() || TweenCompletions(awaiter->tween) != awaiter->completions;
    }
};

}  // namespace Internal

template <class F>
TweenHandle TweenHandle::SetCallback(Internal::TweenCallbackKind kind, F&& callback) const {
    if (Internal::TweenCallback* slot = CallbackSlot(kind)) slot->Set(std::forward<F>(callback));
    return *this;
}

inline Internal::TweenAwaiter TweenHandle::operator co_await() const noexcept { return {*this}; }

namespace Tweens {

/// A tween from `from` to `to` over `duration` seconds (<= 0: it completes at its first frame)
/// that calls `setter(value)` every frame it moves. T: float, Vector2, Vector3, Vector4 (colours
/// as RGBA), Quaternion, or a type with a TweenTraits specialisation.
template <class T, class Setter>
TweenHandle To(World& world, const T& from, const T& to, float duration, Setter&& setter) {
    static_assert(sizeof(T) <= 16 && alignof(T) <= 16 && std::is_trivially_copyable_v<T>,
                  "a tweened value is at most 16 bytes and trivially copyable");
    static_assert(std::is_invocable_v<Setter&, const T&>, "the setter takes the tweened value");
    Internal::TweenSetter* slot = nullptr;
    TweenHandle tween = Internal::CreateTween(world, &from, &to, sizeof(T), &Internal::InterpolateAs<T>, duration, slot);
    slot->Set([set = std::forward<Setter>(setter)](const void* value) mutable { set(*static_cast<const T*>(value)); });
    return tween;
}

/// Moves the transform's world position to `position`.
TweenHandle MoveTo(Transform& transform, const Vector3& position, float duration);
/// Moves one coordinate of the world position to `value`; the others are left to whatever else
/// moves the transform.
TweenHandle MoveAxis(Transform& transform, Axis axis, float value, float duration);
/// Turns the transform's world rotation to `rotation`.
TweenHandle RotateTo(Transform& transform, const Quaternion& rotation, float duration);
/// Turns the transform to face `point` (as it lies now) with `up` as the up hint; no turn when the
/// point is at the transform's position.
TweenHandle LookAt(Transform& transform, const Vector3& point, float duration, const Vector3& up = Math::kUp);

}  // namespace Tweens
}  // namespace Engine
