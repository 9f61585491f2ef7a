#pragma once
/// The per-world routine scheduler: resumes due routines at FrameSlot::Routines. Reached through
/// `world.Module<RoutineScheduler>()`; the free functions of Routine.h use it for you.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/routines/Routine.h"

namespace Engine {

class RoutineScheduler final : public WorldModule, public FrameHook {
public:
    explicit RoutineScheduler(World& world);
    ~RoutineScheduler() override;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// See `StartRoutine`.
    RoutineHandle Start(Component& owner, Routine routine);
    /// See `StopRoutine`.
    void Stop(const RoutineHandle& handle);
    /// See `StopAllRoutines`.
    void StopAll(const Component& owner);
    bool IsRunning(const RoutineHandle& handle) const;
    /// Routines started and not yet ended (including those whose owner went and that are
    /// collected at the next routines slot).
    std::size_t LiveCount() const { return m_records.size() - 1 - m_free.size(); }
    /// Makes room for `routines` live routines, so that reaching that many allocates nothing.
    void Reserve(std::size_t routines);

    void RunFrameSlot(FrameSlot slot) override;

private:
    friend bool Internal::Suspend(Internal::RoutineFrame frame, const Internal::WaitRequest& request);
    friend bool Internal::SuspendOnNested(Internal::RoutineFrame parent, Routine&& child);

    enum class Wait : std::uint8_t { Running, Frame, ScaledTime, UnscaledTime, Poll, Routine, Ready };

    struct Record {
        Internal::RoutineFrame frame;
        Ref<Component> owner;
        std::uint32_t ownerEpoch = 0;
        std::uint32_t generation = 1;
        std::int64_t waitFrame = 0;  // the frame in which the current wait began
        double remaining = 0.0;      // seconds, for timed waits
        bool (*poll)(void*) = nullptr;
        void* pollContext = nullptr;
        std::uint32_t awaited = 0;  // the routine waited on (Wait::Routine)
        std::uint32_t awaitedGeneration = 0;
        std::uint32_t firstWaiter = 0;  // routines waiting on this one, linked through nextWaiter
        std::uint32_t nextWaiter = 0;
        Wait wait = Wait::Running;
        bool live = false;
        bool running = false;  // its code is on the stack
        bool stopRequested = false;
        bool ownsAwaited = false;  // the awaited routine is nested in this one
    };
    struct SlotRef {
        std::uint32_t slot;
        std::uint32_t generation;
    };

    RoutineHandle Launch(Component& owner, Internal::RoutineFrame frame);
    bool Matches(std::uint32_t slot, std::uint32_t generation) const;
    bool OwnerPresent(const Record& record) const;
    bool BeginWait(std::uint32_t slot, const Internal::WaitRequest& request);
    void Step(std::uint32_t slot, bool first = false);
    void End(std::uint32_t slot);
    void Unlink(std::uint32_t waiter);
    void Visit(std::uint32_t slot, std::int64_t frame, double delta, double unscaledDelta);
    void DrainReady();
    void CompactOrder();

    World& m_world;
    std::vector<Record> m_records;  // index 0 is never used, so that 0 can mean "none"
    std::vector<std::uint32_t> m_free;
    std::vector<SlotRef> m_order;  // start order: the order in which due routines resume
    std::vector<SlotRef> m_ready;  // woken during the routines slot, resumed right after
    std::size_t m_ended = 0;       // entries of m_order that name ended routines
    bool m_inSlot = false;
    bool m_tearingDown = false;
};

}  // namespace Engine
