/*
 * Runs coroutines in numbered slots and resumes them once per frame at the routines slot. `Launch`
 * gives a frame a slot and steps it to its first wait; the awaiters call back into `BeginWait`,
 * which records what the slot waits for; `RunFrameSlot` then visits the slots in starting order
 * and steps those that are due. `End` is the one place that retires a started routine, and it
 * wakes those waiting for it. Slots are reused, so each reference carries a generation that
 * `Matches` checks. Resuming or destroying a frame can run arbitrary code that grows `m_records`,
 * so references into it must not be held across either.
 */
#include "engine/routines/RoutineScheduler.h"

#include <cmath>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

namespace Engine {
namespace {

// Float durations summed from float frame times land a hair short of the target; a microsecond of
// slack keeps a 0.5 s wait at 30 frames of 1/60 s instead of 31.
constexpr double kTimeTolerance = 1e-6;
// Room set aside up front, not a limit: the vectors grow when more routines run at once.
constexpr std::size_t kInitialCapacity = 256;

}  // namespace

RoutineScheduler::RoutineScheduler(World& world) : m_world(world) {
    Reserve(kInitialCapacity);
    m_records.emplace_back();  // slot 0: "none"
    m_world.AddFrameHook(FrameSlot::Routines, *this);
}

// With `m_tearingDown` set, a routine started by a destructor that runs in this loop is destroyed
// by `Launch` instead of taking a slot.
RoutineScheduler::~RoutineScheduler() {
    m_tearingDown = true;
    m_world.RemoveFrameHook(FrameSlot::Routines, *this);
    for (std::uint32_t slot = 1; slot < m_records.size(); ++slot)
        if (m_records[slot].live) End(slot);
}

void RoutineScheduler::Reserve(std::size_t routines) {
    m_records.reserve(routines + 1);
    m_free.reserve(routines);
    m_order.reserve(routines * 2);  // ended entries linger until the next slot compacts them
    m_ready.reserve(routines);
}

// ---- Starting and stopping ----------------------------------------------------------------------

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    // Ownership moves out of `routine` here, so each path below has to destroy the frame or hand
    // it on.
    Internal::RoutineFrame frame = routine.Release();
    ENGINE_ASSERT(frame, "StartRoutine was given a routine that was moved from or already started");
    if (!owner.GetGameObject().ActiveInHierarchy()) {
        frame.destroy();
        throw InvalidOperation("cannot start a routine of " + owner.TypeName() + " on \"" +
                               owner.GetGameObject().Name() + "\": the object is not active");
    }
    return Launch(owner, frame);
}

// Takes over `frame`. Returns an empty handle during teardown, and lets an exception from the
// routine's first step pass to the caller.
RoutineHandle RoutineScheduler::Launch(Component& owner, Internal::RoutineFrame frame) {
    if (m_tearingDown) {
        frame.destroy();
        return {};
    }
    std::uint32_t slot = 0;
    if (m_free.empty()) {
        slot = static_cast<std::uint32_t>(m_records.size());
        m_records.emplace_back();
    } else {
        slot = m_free.back();
        m_free.pop_back();
    }
    Record& record = m_records[slot];
    record.frame = frame;
    record.owner = Ref<Component>(owner);
    // Remembers which activation of the object the routine belongs to; `OwnerPresent` compares
    // against it later.
    record.ownerEpoch = owner.GetGameObject().ActivationEpoch();
    record.live = true;
    record.wait = Wait::Running;
    frame.promise().scheduler = this;
    frame.promise().slot = slot;
    // Queued before the first step, so a routine comes ahead of any that it starts itself.
    m_order.push_back({slot, record.generation});

    // The handle is filled in before the step, since the step may end the routine and raise the
    // slot's generation. The handle is then stale, which is how it reports not running.
    RoutineHandle handle;
    handle.m_scheduler = this;
    handle.m_slot = slot;
    handle.m_generation = record.generation;
    Step(slot, true);
    return handle;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (handle.m_scheduler == this && Matches(handle.m_slot, handle.m_generation)) End(handle.m_slot);
}

// Goes by index and copies each entry, because ending a routine runs destructors that may start
// others and grow `m_order`. Nested routines are found too, as they share the owner.
void RoutineScheduler::StopAll(const Component& owner) {
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const SlotRef entry = m_order[i];
        if (Matches(entry.slot, entry.generation) && m_records[entry.slot].owner.Get() == &owner) End(entry.slot);
    }
}

// Slot 0 stands for "none" and never matches. A reused slot has a newer generation, so old handles
// and queue entries fail here.
bool RoutineScheduler::Matches(std::uint32_t slot, std::uint32_t generation) const {
    return slot != 0 && slot < m_records.size() && m_records[slot].live && m_records[slot].generation == generation;
}

// An owner whose object was deactivated and activated again has another epoch and counts as gone.
bool RoutineScheduler::OwnerPresent(const Record& record) const {
    const Component* owner = record.owner.Get();
    return owner && owner->GetGameObject().ActivationEpoch() == record.ownerEpoch;
}

bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
    if (handle.m_scheduler != this || !Matches(handle.m_slot, handle.m_generation)) return false;
    const Record& record = m_records[handle.m_slot];
    // A routine that was stopped while on the stack is still live until it suspends, but is
    // already reported as not running.
    return !record.stopRequested && OwnerPresent(record);
}

// ---- Running ------------------------------------------------------------------------------------

void RoutineScheduler::Step(std::uint32_t slot, bool first) {
    // The slot cannot be recycled during the resume, because `End` only sets `stopRequested` on a
    // running routine.
    Internal::RoutineFrame frame = m_records[slot].frame;
    m_records[slot].running = true;
    m_records[slot].wait = Wait::Running;
    frame.resume();  // may start, stop and end routines: m_records may grow, so no references kept
    Record& record = m_records[slot];
    record.running = false;
    if (frame.done()) {
        // The error and the owner are taken out first: `End` destroys the promise and clears the
        // record.
        std::exception_ptr error = std::move(frame.promise().exception);
        const Ref<Component> owner = record.owner;
        End(slot);
        if (!error) return;
        // The first step runs inside its starter's call, which gets the error; later steps run at
        // the routines slot, the callback boundary.
        if (first) std::rethrow_exception(error);
        try {
            std::rethrow_exception(error);
        } catch (...) {
            ReportCallbackError(owner.Get(), "routine");
        }
        return;
    }
    // Carries out a stop asked for during the step, and ends the routine if its owner left
    // meanwhile.
    if (record.stopRequested || !OwnerPresent(record)) End(slot);
}

// Called while the routine is suspending. Returning false lets it continue at once, which happens
// only when the awaited routine is not running.
bool RoutineScheduler::BeginWait(std::uint32_t slot, const Internal::WaitRequest& request) {
    using Kind = Internal::WaitRequest::Kind;
    Record& record = m_records[slot];
    record.waitFrame = m_world.GetTime().FrameCount();
    switch (request.kind) {
        case Kind::Frame:
            record.wait = Wait::Frame;
            break;
        case Kind::ScaledTime:
        case Kind::UnscaledTime:
            record.wait = request.kind == Kind::ScaledTime ? Wait::ScaledTime : Wait::UnscaledTime;
            record.remaining = request.seconds > 0.0f ? static_cast<double>(request.seconds) : 0.0;  // NaN too
            break;
        case Kind::Poll:
            record.wait = Wait::Poll;
            record.poll = request.poll;
            record.pollContext = request.context;
            break;
        case Kind::Routine: {
            const RoutineHandle& awaited = *request.routine;
            if (!IsRunning(awaited)) return false;
            ENGINE_ASSERT(awaited.m_slot != slot, "a routine cannot wait for itself");
            record.wait = Wait::Routine;
            record.awaited = awaited.m_slot;
            record.awaitedGeneration = awaited.m_generation;
            record.ownsAwaited = false;
            Record& target = m_records[awaited.m_slot];
            // Waiters form a linked list through their slots, newest first: if 3 and then 5 wait
            // for slot 2, the list is 2 → 5 → 3.
            record.nextWaiter = target.firstWaiter;
            target.firstWaiter = slot;
            break;
        }
    }
    return true;
}

// Takes a waiter out of the awaited routine's list, so that routine's end does not wake a slot
// that has since been freed or reused.
void RoutineScheduler::Unlink(std::uint32_t waiter) {
    Record& record = m_records[waiter];
    if (!Matches(record.awaited, record.awaitedGeneration)) return;
    // `link` points at the field that leads to the current entry, so removing the first waiter
    // needs no special case.
    std::uint32_t* link = &m_records[record.awaited].firstWaiter;
    while (*link != 0 && *link != waiter) link = &m_records[*link].nextWaiter;
    if (*link == waiter) *link = record.nextWaiter;
    record.nextWaiter = 0;
}

// Retires a routine in a fixed order: leave the list it waits in, wake its waiters, free the slot,
// and only then destroy the frame and end an owned nested routine.
void RoutineScheduler::End(std::uint32_t slot) {
    Record& record = m_records[slot];
    if (!record.live) return;
    if (record.running) {  // it is on the stack: it ends when it next suspends
        record.stopRequested = true;
        return;
    }
    std::uint32_t nested = 0;
    std::uint32_t nestedGeneration = 0;
    if (record.wait == Wait::Routine) {
        Unlink(slot);
        if (record.ownsAwaited) nested = record.awaited, nestedGeneration = record.awaitedGeneration;
    }
    // Waiters become due before anything else can run (the frame's destructors may).
    for (std::uint32_t w = record.firstWaiter; w != 0;) {
        Record& waiter = m_records[w];
        const std::uint32_t next = waiter.nextWaiter;
        waiter.nextWaiter = 0;
        waiter.wait = Wait::Ready;
        waiter.ownsAwaited = false;
        // Inside the slot, waiters are queued to resume in this same pass. Outside it, the Ready
        // state alone makes the next `RunFrameSlot` resume them.
        if (m_inSlot) m_ready.push_back({w, waiter.generation});
        w = next;
    }
    Internal::RoutineFrame frame = record.frame;
    record.frame = {};
    record.owner.Reset();
    record.firstWaiter = 0;
    record.awaited = 0;
    record.poll = nullptr;
    record.pollContext = nullptr;
    record.wait = Wait::Running;
    record.live = false;
    record.stopRequested = false;
    record.ownsAwaited = false;
    // Invalidates all handles to this run. On overflow it skips 0, which marks a handle that was
    // never set.
    if (++record.generation == 0) record.generation = 1;
    m_free.push_back(slot);
    ++m_ended;

    // The record is already clean and its slot free, so a destructor that starts a routine may
    // reuse it; `record` must not be touched from here on.
    frame.destroy();  // the routine's locals go now; their destructors may use the scheduler
    // Checked again because those destructors may already have ended the nested routine.
    if (nested != 0 && Matches(nested, nestedGeneration)) End(nested);
}

void RoutineScheduler::Visit(std::uint32_t slot, std::int64_t frame, double delta, double unscaledDelta) {
    Record& record = m_records[slot];
    if (record.running) return;
    if (!OwnerPresent(record)) {
        End(slot);
        return;
    }
    // A wait begun in frame 10 is skipped at that frame's slot and first counts at frame 11.
    // `WaitSeconds{0.5f}` with frames of 0.25 s thus resumes at frame 12, and the delta of frame
    // 10 is not counted.
    const bool fresh = record.waitFrame >= frame;  // began this frame: not before the next
    bool due = false;
    switch (record.wait) {
        case Wait::Running:
        case Wait::Routine:
            break;
        // Needs no freshness check: the awaited routine has ended, so the waiter may go on even in
        // the frame its wait began.
        case Wait::Ready:
            due = true;
            break;
        case Wait::Frame:
            due = !fresh;
            break;
        case Wait::ScaledTime:
        case Wait::UnscaledTime:
            if (!fresh) {
                record.remaining -= record.wait == Wait::ScaledTime ? delta : unscaledDelta;
                due = record.remaining <= kTimeTolerance;
            }
            break;
        case Wait::Poll:
            due = !fresh && record.poll(record.pollContext);
            break;
    }
    if (due) Step(slot);
}

// Resumes woken waiters until none are left, by index since the list grows while it runs. An entry
// may have been stopped or resumed since it was queued, hence the checks before each step.
void RoutineScheduler::DrainReady() {
    for (std::size_t i = 0; i < m_ready.size(); ++i) {  // a resumed waiter may wake more
        const SlotRef entry = m_ready[i];
        if (!Matches(entry.slot, entry.generation)) continue;
        Record& record = m_records[entry.slot];
        if (record.running || record.wait != Wait::Ready) continue;
        if (OwnerPresent(record))
            Step(entry.slot);
        else
            End(entry.slot);
    }
    m_ready.clear();
}

// Drops entries of ended routines and keeps the rest in starting order. An old entry whose slot
// was reused goes too, as its generation differs.
void RoutineScheduler::CompactOrder() {
    if (m_ended == 0) return;
    m_ended = 0;
    std::size_t out = 0;
    for (const SlotRef& entry : m_order)
        if (Matches(entry.slot, entry.generation)) m_order[out++] = entry;
    m_order.resize(out);
}

void RoutineScheduler::RunFrameSlot(FrameSlot slot) {
    if (slot != FrameSlot::Routines) return;
    const Time& time = m_world.GetTime();
    const std::int64_t frame = time.FrameCount();
    const double delta = time.DeltaTime();
    const double unscaledDelta = time.UnscaledDeltaTime();

    // Resets the slot state even if an exception, such as one from a predicate, leaves the loop.
    struct SlotGuard {
        RoutineScheduler& scheduler;
        ~SlotGuard() {
            scheduler.m_inSlot = false;
            scheduler.m_ready.clear();  // left Ready: the next slot resumes them
        }
    } guard{*this};
    m_inSlot = true;
    const std::size_t count = m_order.size();  // those started now have run their first step
    for (std::size_t i = 0; i < count; ++i) {
        const SlotRef entry = m_order[i];
        if (!Matches(entry.slot, entry.generation)) continue;
        Visit(entry.slot, frame, delta, unscaledDelta);
        // Drained after each visit, so a parent goes on right after its nested routine ends, even
        // if its own entry was passed earlier in the loop.
        DrainReady();
    }
    m_inSlot = false;
    CompactOrder();
}

// ---- The routine side ---------------------------------------------------------------------------

bool Internal::Suspend(RoutineFrame frame, const WaitRequest& request) {
    RoutinePromise& promise = frame.promise();
    return promise.scheduler->BeginWait(promise.slot, request);
}

// Returns true to keep the parent suspended, false to let it go on at once.
bool Internal::SuspendOnNested(RoutineFrame parent, Routine&& child) {
    RoutinePromise& promise = parent.promise();
    RoutineScheduler& scheduler = *promise.scheduler;
    const std::uint32_t parentSlot = promise.slot;
    Component* owner = scheduler.m_records[parentSlot].owner.Get();
    if (!owner || !scheduler.OwnerPresent(scheduler.m_records[parentSlot])) {
        // The owner went during this step: the parent ends as soon as it is suspended.
        scheduler.m_records[parentSlot].wait = RoutineScheduler::Wait::Frame;
        return true;
    }
    Internal::RoutineFrame childFrame = child.Release();
    ENGINE_ASSERT(childFrame, "a nested routine was moved from or already started");
    // The child runs its first step here, on top of the parent. If that step throws, the exception
    // surfaces at the parent's `co_await`, before the parent has been linked to anything.
    const RoutineHandle handle = scheduler.Launch(*owner, childFrame);
    if (!scheduler.IsRunning(handle)) return false;
    // `BeginWait` copies the slot and generation, so passing the address of a local handle is
    // fine. `ownsAwaited` then makes stopping the parent stop the child, unlike waiting on a
    // handle.
    scheduler.BeginWait(parentSlot, {WaitRequest::Kind::Routine, 0.0f, nullptr, nullptr, &handle});
    scheduler.m_records[parentSlot].ownsAwaited = true;
    return true;
}

// ---- Handles and free functions -----------------------------------------------------------------

bool RoutineHandle::IsRunning() const { return m_scheduler && m_scheduler->IsRunning(*this); }

void RoutineHandle::Stop() const {
    if (m_scheduler) m_scheduler->Stop(*this);
}

RoutineHandle StartRoutine(Component& owner, Routine routine) {
    return owner.GetWorld().Module<RoutineScheduler>().Start(owner, std::move(routine));
}

void StopRoutine(const RoutineHandle& handle) { handle.Stop(); }

// Without a scheduler in the world there is nothing to stop.
void StopAllRoutines(Component& owner) {
    if (auto* scheduler = owner.GetWorld().FindModule<RoutineScheduler>()) scheduler->StopAll(owner);
}

}  // namespace Engine
