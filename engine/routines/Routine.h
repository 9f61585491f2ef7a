#pragma once
/// Timed routines: C++20 coroutines that run on a component across frames.
///
///     Engine::Routine Blink(Engine::Ref<Lamp> lamp) {
///         co_await Engine::WaitSeconds{0.5f};
///         if (!lamp) co_return;           // re-check what you hold after every wait
///         lamp->Toggle();
///     }
///     Engine::RoutineHandle h = Engine::StartRoutine(*this, Blink(this));
///
/// Rules:
/// - Starting runs the routine at once, inside `StartRoutine`, up to its first wait (or its end).
///   Starting one on a component whose object is not active in the hierarchy is an
///   InvalidOperation that names the object.
/// - A routine keeps running while its component is disabled. It stops, without running any more
///   of its code, when its component is destroyed or its object leaves the active hierarchy (even
///   if the object is active again by the time routines resume); its locals are destroyed then.
/// - Waits resume at the routines slot of the frame (after every Update), never in the frame the
///   wait began, so every wait lasts at least one frame: `NextFrame` the next frame,
///   `WaitSeconds` once that much scaled time has passed (never under a time scale of 0),
///   `WaitSecondsRealtime` once that much unscaled frame time has passed (the frame times given
///   to the world, never the wall clock), `WaitUntil` / `WaitWhile` at the first frame their
///   predicate allows, checked once per frame and only while the routine's owner is still there.
/// - `co_await otherRoutine()` runs a nested routine on the same component as a step of this one:
///   it starts at once, this routine goes on as soon as it ends (in the same slot), and stopping
///   this routine stops it. `co_await handle` waits for a routine started elsewhere to finish or
///   be stopped (no wait if it is not running); when it ends at the routines slot, the waiter goes
///   on in that slot, otherwise at the next one. Tweens can be awaited too (see engine/tween).
/// - A routine may do anything a component hook may: create, activate, deactivate and destroy
///   objects, start and stop routines (itself included: it ends at its next wait). After every
///   `co_await` the world may have changed: hold `Ref`s, not pointers, to what it works on, and
///   test them. `this` of the component that started it is safe to use: the routine stops before
///   its component goes.
/// - An exception that leaves a routine ends it. In the first step it propagates to the caller of
///   `StartRoutine`; later it is caught at the routines slot and reported with the routine's
///   component (engine/core/CallbackGuard.h), and the other routines go on.
/// - Frames come from a pool: waiting and resuming never allocate, and starting reuses the frame
///   of a routine that ended. Main thread only.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/routines/internal/FramePool.h"

namespace Engine {

class Component;
class Routine;
class RoutineHandle;
class RoutineScheduler;

namespace Internal {

struct RoutinePromise {
    RoutineScheduler* scheduler = nullptr;
    std::uint32_t slot = 0;
    std::exception_ptr exception;

    static void* operator new(std::size_t size) { return AllocateFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeFrame(frame, size); }

    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }
};

using RoutineFrame = std::coroutine_handle<RoutinePromise>;

struct WaitRequest {
    enum class Kind : std::uint8_t { Frame, ScaledTime, UnscaledTime, Poll, Routine };
    Kind kind = Kind::Frame;
    float seconds = 0.0f;
    bool (*poll)(void* context) = nullptr;  // true: the wait is over
    void* context = nullptr;
    const RoutineHandle* routine = nullptr;
};

/// Registers the wait of the suspended `frame`; false when there is nothing to wait for.
bool Suspend(RoutineFrame frame, const WaitRequest& request);
/// Starts `child` on the owner of `parent` and makes `parent` wait for it; false when it has
/// already ended.
bool SuspendOnNested(RoutineFrame parent, Routine&& child);

struct NestedAwaiter;
struct HandleAwaiter;

}  // namespace Internal

/// The return type of a routine. Owns the routine until it is started; a routine that is never
/// started is destroyed with this object without running.
class [[nodiscard]] Routine {
public:
    using promise_type = Internal::RoutinePromise;

    Routine(Routine&& other) noexcept : m_frame(std::exchange(other.m_frame, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (m_frame) m_frame.destroy();
            m_frame = std::exchange(other.m_frame, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_frame) m_frame.destroy();
    }

    /// Runs this routine nested in the awaiting one (see the rules above).
    Internal::NestedAwaiter operator co_await() && noexcept;

private:
    friend struct Internal::RoutinePromise;
    friend class RoutineScheduler;
    friend bool Internal::SuspendOnNested(Internal::RoutineFrame parent, Routine&& child);

    explicit Routine(Internal::RoutineFrame frame) : m_frame(frame) {}
    Internal::RoutineFrame Release() { return std::exchange(m_frame, {}); }

    Internal::RoutineFrame m_frame;
};

/// Names a started routine. Copies name the same routine. Stale handles (the routine ended, was
/// stopped or lost its owner) are harmless: `IsRunning` is false and `Stop` does nothing. A handle
/// must not be used after its world is gone.
class RoutineHandle {
public:
    RoutineHandle() = default;

    /// Started, not ended, not stopped, and its owner still active since it started.
    bool IsRunning() const;
    /// Stops the routine (see StopRoutine).
    void Stop() const;

    /// Waits for the routine to end (no wait if it is not running).
    Internal::HandleAwaiter operator co_await() const noexcept;

    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

private:
    friend class RoutineScheduler;

    RoutineScheduler* m_scheduler = nullptr;
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;  // 0: never set
};

/// Starts `routine` on `owner` and runs it up to its first wait. Throws InvalidOperation when the
/// owner's object is not active in the hierarchy. The handle is not running if the routine ended
/// in that first step.
RoutineHandle StartRoutine(Component& owner, Routine routine);
/// Stops the routine now: it runs no further and its locals are destroyed (a routine stopping
/// itself ends at its next wait). Stopping a routine that ended or was stopped does nothing.
void StopRoutine(const RoutineHandle& handle);
/// Stops every routine started on `owner`.
void StopAllRoutines(Component& owner);

// ---- Waits --------------------------------------------------------------------------------------

/// Resumes at the routines slot of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Internal::RoutineFrame frame) const { Internal::Suspend(frame, {}); }
    void await_resume() const noexcept {}
};

/// Resumes once `seconds` of scaled time have passed (counted from the next frame on); a negative
/// or NaN duration waits one frame.
struct WaitSeconds {
    float seconds = 0.0f;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Internal::RoutineFrame frame) const {
        Internal::Suspend(frame, {Internal::WaitRequest::Kind::ScaledTime, seconds});
    }
    void await_resume() const noexcept {}
};

/// Resumes once `seconds` of unscaled frame time have passed, whatever the time scale.
struct WaitSecondsRealtime {
    float seconds = 0.0f;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Internal::RoutineFrame frame) const {
        Internal::Suspend(frame, {Internal::WaitRequest::Kind::UnscaledTime, seconds});
    }
    void await_resume() const noexcept {}
};

/// Resumes at the first frame (from the next one on) at which `predicate()` is true. The predicate
/// is kept in the routine's frame and called once per frame; it must not start or stop routines.
template <class Predicate>
struct WaitUntil {
    // GCC 12 destroys the temporary of a `co_await` expression twice: a predicate owning a copy
    // (a shared_ptr, a string) would be released once too often. Capture pointers or handles.
    static_assert(std::is_trivially_destructible_v<Predicate>,
                  "a WaitUntil predicate must be trivially destructible: capture pointers or handles");
    Predicate predicate;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Internal::RoutineFrame frame) {
        Internal::Suspend(frame, {Internal::WaitRequest::Kind::Poll, 0.0f, &Done, this});
    }
    void await_resume() const noexcept {}

private:
    static bool Done(void* self) { return static_cast<bool>(static_cast<WaitUntil*>(self)->predicate()); }
};
template <class Predicate>
WaitUntil(Predicate) -> WaitUntil<Predicate>;

/// Resumes at the first frame (from the next one on) at which `predicate()` is false.
template <class Predicate>
struct WaitWhile {
    static_assert(std::is_trivially_destructible_v<Predicate>,
                  "a WaitWhile predicate must be trivially destructible (see WaitUntil)");
    Predicate predicate;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Internal::RoutineFrame frame) {
        Internal::Suspend(frame, {Internal::WaitRequest::Kind::Poll, 0.0f, &Done, this});
    }
    void await_resume() const noexcept {}

private:
    static bool Done(void* self) { return !static_cast<bool>(static_cast<WaitWhile*>(self)->predicate()); }
};
template <class Predicate>
WaitWhile(Predicate) -> WaitWhile<Predicate>;

namespace Internal {

inline Routine RoutinePromise::get_return_object() noexcept { return Routine(RoutineFrame::from_promise(*this)); }

struct NestedAwaiter {
    Routine child;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(RoutineFrame parent) { return SuspendOnNested(parent, std::move(child)); }
    void await_resume() const noexcept {}
};

struct HandleAwaiter {
    RoutineHandle handle;

    bool await_ready() const { return !handle.IsRunning(); }
    bool await_suspend(RoutineFrame frame) const {
        return Suspend(frame, {WaitRequest::Kind::Routine, 0.0f, nullptr, nullptr, &handle});
    }
    void await_resume() const noexcept {}
};

}  // namespace Internal

inline Internal::NestedAwaiter Routine::operator co_await() && noexcept { return {std::move(*this)}; }
inline Internal::HandleAwaiter RoutineHandle::operator co_await() const noexcept { return {*this}; }

}  // namespace Engine
