/*
 * Moves values over time and hands each blended value to a setter. `Create` fills a slot and
 * returns a handle made of slot and generation; `RunFrameSlot` advances the running tweens,
 * `Apply` eases, blends and writes the value, and `Finish` runs the callbacks and may kill the
 * tween. Game code runs inside `Apply` and `Finish`, so `m_callDepth` holds back the release of
 * killed slots until the outermost call returns, and the generation is checked again after such
 * calls. Handle methods reach their record through `Find`.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>  // tweeny uses the fixed-width integers without including them
#include <cstring>

#include <tweeny/tweeny.h>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenRunner.h"

namespace Engine {
namespace {

// Float frame times summed towards a float duration land a hair short of it; a microsecond of
// slack keeps a 1 s tween at 60 frames of 1/60 s.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

// ---- Easing -------------------------------------------------------------------------------------

float EaseProgress(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // NaN too
    if (t >= 1.0f) return 1.0f;
    using E = tweeny::easing;
    // Both ends are answered above, so the curves see only fractions strictly between 0 and 1.
    // Running them from 0 to 1 makes the result itself the progress: `InQuad` at 0.5 gives 0.25.
    switch (ease) {
        case Ease::Linear: return E::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad: return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuad: return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic: return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic: return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic: return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuart: return E::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuart: return E::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuart: return E::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuint: return E::quinticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuint: return E::quinticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuint: return E::quinticInOut.run(t, 0.0f, 1.0f);
        case Ease::InSine: return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::OutSine: return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::InExpo: return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::OutExpo: return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::InCirc: return E::circularIn.run(t, 0.0f, 1.0f);
        case Ease::OutCirc: return E::circularOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCirc: return E::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::InBack: return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::OutBack: return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack: return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::InElastic: return E::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::OutElastic: return E::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutElastic: return E::elasticInOut.run(t, 0.0f, 1.0f);
        case Ease::InBounce: return E::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::OutBounce: return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBounce: return E::bounceInOut.run(t, 0.0f, 1.0f);
    }
    return t;
}

// ---- Records ------------------------------------------------------------------------------------

struct TweenRunner::Record {
    // Raw bytes let one record type serve every value type. Size and alignment match the limits
    // asserted in `Tweens::To`, since `InterpolateAs` casts these addresses straight to the value
    // type.
    alignas(16) unsigned char from[16] = {};
    alignas(16) unsigned char to[16] = {};
    Internal::TweenInterpolator interpolate = nullptr;
    Internal::TweenSetter setter;
    Ref<Object> target;
    float duration = 0.0f;
    double position = 0.0;  // seconds from the start end; double so that long tweens add up
    std::int64_t createdFrame = 0;
    std::uint32_t generation = 1;
    // Lets a waiting routine notice a completion even if the tween was restarted since and
    // `complete` is false again.
    std::uint32_t completions = 0;
    Ease ease = kDefaultEase;
    bool live = false;
    // Separates a tween that was never bound from one whose target is gone; `target` is empty in
    // both cases.
    bool bound = false;
    bool backwards = false;
    bool paused = false;
    bool complete = false;  // at the end of its current direction
    bool autoKill = true;
    bool unscaled = false;
    bool firing = false;  // its callbacks are running
};

struct TweenRunner::Callbacks {
    Internal::TweenCallback onComplete;
    Internal::TweenCallback onForward;
    Internal::TweenCallback onBackward;
};

// Slot 0 names no tween, so room for `kPageSize - 1` tweens is exactly one page. The hook refers
// to this object, so the destructor must remove it.
TweenRunner::TweenRunner(World& world) : m_world(world) {
    Reserve(kPageSize - 1);
    m_world.AddFrameHook(FrameSlot::Tweens, *this);
}

TweenRunner::~TweenRunner() { m_world.RemoveFrameHook(FrameSlot::Tweens, *this); }

// Grows records and callbacks together, as they share slot numbers. Pages are separate heap blocks
// and only their pointers move when the lists grow, so a `Record&` held while game code creates
// tweens stays valid.
void TweenRunner::Reserve(std::size_t tweens) {
    const std::size_t slots = tweens + 1;
    while (m_pages.size() * kPageSize < slots) {
        m_pages.push_back(std::make_unique<Record[]>(kPageSize));
        m_callbackPages.push_back(std::make_unique<Callbacks[]>(kPageSize));
    }
    m_free.reserve(slots);
    m_pendingRelease.reserve(slots);
}

TweenRunner::Record& TweenRunner::At(std::uint32_t slot) const { return m_pages[slot / kPageSize][slot % kPageSize]; }

TweenRunner::Callbacks& TweenRunner::CallbacksOf(std::uint32_t slot) const {
    return m_callbackPages[slot / kPageSize][slot % kPageSize];
}

// Rejects killed records and slots since given to another tween, whose generation differs. A bound
// tween whose target is gone counts as dead here, although its record stays live until
// `RunFrameSlot` next kills it.
TweenRunner::Record* TweenRunner::Find(const TweenHandle& tween) const {
    if (tween.m_runner != this || tween.m_slot == 0 || tween.m_slot >= m_used) return nullptr;
    Record& record = At(tween.m_slot);
    if (!record.live || record.generation != tween.m_generation) return nullptr;
    if (record.bound && !record.target) return nullptr;
    return &record;
}

// Prefers a freed slot to an unused one and resets the record's state but keeps its generation.
// `size` must be at most 16. The caller must fill `setter` before the tween is applied; the
// callbacks are empty because `Release` reset them.
TweenHandle TweenRunner::Create(const void* from, const void* to, std::size_t size,
                                Internal::TweenInterpolator interpolate, float duration,
                                Internal::TweenSetter*& setter) {
    std::uint32_t slot = 0;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        if (m_used >= m_pages.size() * kPageSize) Reserve(m_pages.size() * kPageSize * 2);
        slot = m_used++;
    }
    Record& record = At(slot);
    std::memcpy(record.from, from, size);
    std::memcpy(record.to, to, size);
    record.interpolate = interpolate;
    record.duration = duration > 0.0f ? duration : 0.0f;  // NaN too
    record.position = 0.0;
    // Holds back a tween created during the slot even when it reuses a low slot number that the
    // walk has yet to reach.
    record.createdFrame = m_world.GetTime().FrameCount();
    record.completions = 0;
    record.ease = kDefaultEase;
    record.live = true;
    record.bound = false;
    record.target.Reset();
    record.backwards = false;
    record.paused = false;
    record.complete = false;
    record.autoKill = true;
    record.unscaled = false;
    record.firing = false;
    ++m_live;
    setter = &record.setter;

    TweenHandle handle;
    handle.m_runner = this;
    handle.m_slot = slot;
    handle.m_generation = record.generation;
    return handle;
}

// Only the outermost call releases: a killed slot may hold the closure still executing further up
// the stack, and resetting it would destroy captures in use.
void TweenRunner::LeaveCall() {
    if (--m_callDepth != 0) return;
    for (std::size_t i = 0; i < m_pendingRelease.size(); ++i) Release(m_pendingRelease[i]);
    m_pendingRelease.clear();
}

// Writes the value at the current position. Playing backwards retraces the same curve: at 0.5 s of
// 2 s, `t` is 0.25 and `OutQuad` gives 0.4375 in either direction. A zero duration has no
// fraction, so the direction picks the end.
void TweenRunner::Apply(std::uint32_t slot) {
    Record& record = At(slot);
    const float t = record.duration > 0.0f ? static_cast<float>(record.position / record.duration)
                                           : (record.backwards ? 0.0f : 1.0f);
    alignas(16) unsigned char value[16];
    record.interpolate(record.from, record.to, EaseProgress(record.ease, t), value);
    ++m_callDepth;
    struct Leave {
        TweenRunner& runner;
        ~Leave() { runner.LeaveCall(); }
    } leave{*this};
    GuardCall(record.target.Get(), "tween setter", [&record, &value] { record.setter(value); });
}

// `complete` is set before the callbacks, so that one of them can clear it by restarting or
// turning the tween, which then escapes the auto-kill at the end.
void TweenRunner::Finish(std::uint32_t slot) {
    Record& record = At(slot);
    const std::uint32_t generation = record.generation;
    record.complete = true;
    ++record.completions;
    ++m_callDepth;
    record.firing = true;
    struct Leave {
        TweenRunner& runner;
        Record& record;
        ~Leave() {
            record.firing = false;
            runner.LeaveCall();
        }
    } leave{*this, record};
    Callbacks& callbacks = CallbacksOf(slot);
    Internal::TweenCallback& directional = record.backwards ? callbacks.onBackward : callbacks.onForward;
    // The callbacks are game code: one that throws is reported with the tween's target.
    const Object* target = record.target.Get();
    if (directional) GuardCall(target, "tween callback", [&directional] { directional(); });
    // The directional callback may have killed the tween, and `onComplete` must not run for a dead
    // one. A turn or restart does not stop it.
    if (record.live && record.generation == generation && callbacks.onComplete)
        GuardCall(target, "tween callback", [&callbacks] { callbacks.onComplete(); });
    if (record.live && record.generation == generation && record.complete && record.autoKill) Kill(slot);
}

// Works on a paused tween too. One that is already complete is left alone, so its callbacks do not
// run twice; the check after `Apply` covers a setter that kills or completes the tween itself.
void TweenRunner::CompleteNow(std::uint32_t slot) {
    Record& record = At(slot);
    if (record.complete) return;
    record.position = record.backwards ? 0.0 : record.duration;
    const std::uint32_t generation = record.generation;
    Apply(slot);
    if (record.live && record.generation == generation && !record.complete) Finish(slot);
}

// The generation moves on at once, so handles go stale even while the slot waits for release. The
// early return keeps a second kill from releasing the slot twice.
void TweenRunner::Kill(std::uint32_t slot) {
    Record& record = At(slot);
    if (!record.live) return;
    record.live = false;
    // Wrapping around skips 0, the generation of a default handle.
    if (++record.generation == 0) record.generation = 1;
    --m_live;
    if (m_callDepth > 0)
        m_pendingRelease.push_back(slot);  // its setter or a callback may be the caller
    else
        Release(slot);
}

// Destroys the closures with their captures, then offers the slot for reuse. The push comes last,
// so that `Create` can only get an emptied slot.
void TweenRunner::Release(std::uint32_t slot) {
    Record& record = At(slot);
    record.setter.Reset();
    record.target.Reset();
    Callbacks& callbacks = CallbacksOf(slot);
    callbacks.onComplete.Reset();
    callbacks.onForward.Reset();
    callbacks.onBackward.Reset();
    m_free.push_back(slot);
}

void TweenRunner::RunFrameSlot(FrameSlot slot) {
    if (slot != FrameSlot::Tweens) return;
    const Time& time = m_world.GetTime();
    const std::int64_t frame = time.FrameCount();
    const double delta = time.DeltaTime();
    const double unscaledDelta = time.UnscaledDeltaTime();
    const std::uint32_t used = m_used;  // tweens made during the slot wait for the next frame
    for (std::uint32_t i = 1; i < used; ++i) {
        Record& record = At(i);
        if (!record.live) continue;
        if (record.bound && !record.target) {
            Kill(i);
            continue;
        }
        if (record.paused || record.complete || record.createdFrame >= frame) continue;
        const double step = record.unscaled ? unscaledDelta : delta;
        // Without time nothing is written, so a time scale of 0 leaves the setter silent too. A
        // zero-duration tween passes and can finish on a step of 0.
        if (!(step > 0.0) && record.duration > 0.0f) continue;
        bool reached = false;
        if (record.backwards) {
            record.position -= step;
            reached = record.position <= kTimeTolerance;
            if (reached) record.position = 0.0;
        } else {
            record.position += step;
            // Close enough counts as reached, and the position snaps to the exact end: with a
            // duration of 0.5 s, 0.4999995 passes the limit of 0.499999 and becomes 0.5.
            reached = record.position >= record.duration - kTimeTolerance;
            if (reached) record.position = record.duration;
        }
        const std::uint32_t generation = record.generation;
        const bool backwards = record.backwards;
        Apply(i);
        // The setter may have killed, turned or completed the tween itself.
        if (reached && record.live && record.generation == generation && !record.complete &&
            record.backwards == backwards)
            Finish(i);
    }
}

// ---- Handles ------------------------------------------------------------------------------------

bool TweenHandle::IsActive() const { return m_runner && m_runner->Find(*this); }

bool TweenHandle::IsPlaying() const {
    const auto* record = m_runner ? m_runner->Find(*this) : nullptr;
    return record && !record->paused && !record->complete;
}

bool TweenHandle::IsComplete() const {
    const auto* record = m_runner ? m_runner->Find(*this) : nullptr;
    return record && record->complete;
}

bool TweenHandle::IsBackwards() const {
    const auto* record = m_runner ? m_runner->Find(*this) : nullptr;
    return record && record->backwards;
}

float TweenHandle::Elapsed() const {
    const auto* record = m_runner ? m_runner->Find(*this) : nullptr;
    return record ? static_cast<float>(record->position) : 0.0f;
}

float TweenHandle::Duration() const {
    const auto* record = m_runner ? m_runner->Find(*this) : nullptr;
    return record ? record->duration : 0.0f;
}

// Clears `complete` only on a turn, so a tween resting at its far end stays complete. One turned
// forwards at 0.3 s of 1 s needs another 0.7 s.
TweenHandle TweenHandle::PlayForward() const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) {
        record->paused = false;
        if (record->backwards) record->backwards = false, record->complete = false;
    }
    return *this;
}

TweenHandle TweenHandle::PlayBackwards() const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) {
        record->paused = false;
        if (!record->backwards) record->backwards = true, record->complete = false;
    }
    return *this;
}

// Leaves `complete` as it is, so this wakes a paused tween but does not replay a finished one.
TweenHandle TweenHandle::Play() const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) record->paused = false;
    return *this;
}

TweenHandle TweenHandle::Pause() const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) record->paused = true;
    return *this;
}

// Only sets state: the old value stands until the next frame that moves the tween. Easing, target
// and callbacks are kept.
TweenHandle TweenHandle::Restart() const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) {
        record->position = 0.0;
        record->backwards = false;
        record->complete = false;
        record->paused = false;
    }
    return *this;
}

void TweenHandle::Complete() const {
    if (m_runner && m_runner->Find(*this)) m_runner->CompleteNow(m_slot);
}

// The tween may die inside `CompleteNow` and its slot may already hold another one; looking the
// handle up again keeps the last line from killing that one.
void TweenHandle::Kill(bool complete) const {
    if (!m_runner || !m_runner->Find(*this)) return;
    if (complete) {
        m_runner->CompleteNow(m_slot);
        if (!m_runner->Find(*this)) return;  // auto-killed, or killed by a callback
    }
    m_runner->Kill(m_slot);
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) record->ease = ease;
    return *this;
}

// Read in `Finish` alone, so setting true on a tween already complete does not kill it until it
// completes again.
TweenHandle TweenHandle::SetAutoKill(bool autoKill) const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) record->autoKill = autoKill;
    return *this;
}

TweenHandle TweenHandle::SetUnscaled(bool unscaled) const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) record->unscaled = unscaled;
    return *this;
}

TweenHandle TweenHandle::BindTo(Object& target) const {
    if (auto* record = m_runner ? m_runner->Find(*this) : nullptr) {
        record->target = Ref<Object>(target);
        record->bound = true;
    }
    return *this;
}

Internal::TweenCallback* TweenHandle::CallbackSlot(Internal::TweenCallbackKind kind) const {
    auto* record = m_runner ? m_runner->Find(*this) : nullptr;
    if (!record) return nullptr;
    // Setting a new closure destroys the old one, which may be the one executing.
    ENGINE_ASSERT(!record->firing, "a tween callback must not replace the callbacks of its own tween");
    TweenRunner::Callbacks& callbacks = m_runner->CallbacksOf(m_slot);
    switch (kind) {
        case Internal::TweenCallbackKind::Complete: return &callbacks.onComplete;
        case Internal::TweenCallbackKind::CompleteForward: return &callbacks.onForward;
        case Internal::TweenCallbackKind::CompleteBackward: return &callbacks.onBackward;
    }
    return nullptr;
}

TweenHandle Internal::CreateTween(World& world, const void* from, const void* to, std::size_t size,
                                  TweenInterpolator interpolate, float duration, TweenSetter*& setter) {
    return world.Module<TweenRunner>().Create(from, to, size, interpolate, duration, setter);
}

// 0 means either dead or not completed yet, which is why `TweenAwaiter` also asks `IsActive`.
std::uint32_t Internal::TweenCompletions(const TweenHandle& tween) {
    const auto* record = tween.m_runner ? tween.m_runner->Find(tween) : nullptr;
    return record ? record->completions : 0;
}

// ---- Transform tweens ---------------------------------------------------------------------------

namespace Tweens {

// The lambda holds a raw pointer and relies on `BindTo` to stop the tween once the transform is
// destroyed. Each write sets the whole position, overriding other movement meanwhile.
TweenHandle MoveTo(Transform& transform, const Vector3& position, float duration) {
    Transform* target = &transform;
    return To(transform.GetWorld(), transform.Position(), position, duration,
              [target](const Vector3& p) { target->SetPosition(p); })
        .BindTo(transform);
}

// Reads the position anew at each write and replaces one coordinate, so tweens on X and Y can run
// together on one transform.
TweenHandle MoveAxis(Transform& transform, Axis axis, float value, float duration) {
    Transform* target = &transform;
    const int index = static_cast<int>(axis);
    return To(transform.GetWorld(), transform.Position()[index], value, duration,
              [target, index](float v) {
                  Vector3 p = target->Position();
                  p[index] = v;
                  target->SetPosition(p);
              })
        .BindTo(transform);
}

TweenHandle RotateTo(Transform& transform, const Quaternion& rotation, float duration) {
    Transform* target = &transform;
    return To(transform.GetWorld(), transform.Rotation(), rotation, duration,
              [target](const Quaternion& q) { target->SetRotation(q); })
        .BindTo(transform);
}

TweenHandle LookAt(Transform& transform, const Vector3& point, float duration, const Vector3& up) {
    const Vector3 direction = point - transform.Position();
    // A direction without length gives no rotation to look along. The limit is on the squared
    // length, so it stands for a distance of 1e-6; at or below it the tween keeps the present
    // rotation but still runs and completes.
    const Quaternion end = glm::dot(direction, direction) > 1e-12f ? Math::LookRotation(direction, up)
                                                                   : transform.Rotation();
    return RotateTo(transform, end, duration);
}

}  // namespace Tweens
}  // namespace Engine
