#pragma once
/// The per-world tween runner: advances tweens at FrameSlot::Tweens. Reached through
/// `world.Module<TweenRunner>()`; the functions of Tween.h use it for you.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace Engine {

class TweenRunner final : public WorldModule, public FrameHook {
public:
    explicit TweenRunner(World& world);
    ~TweenRunner() override;
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    /// Makes room for `tweens` live tweens, so that reaching that many allocates nothing.
    void Reserve(std::size_t tweens);
    /// Tweens made and not yet killed (dead targets are noticed at the next tweens slot).
    std::size_t LiveCount() const { return m_live; }

    void RunFrameSlot(FrameSlot slot) override;

private:
    friend class TweenHandle;
    friend TweenHandle Internal::CreateTween(World&, const void*, const void*, std::size_t, Internal::TweenInterpolator,
                                             float, Internal::TweenSetter*&);
    friend std::uint32_t Internal::TweenCompletions(const TweenHandle&);

    struct Record;
    struct Callbacks;
    static constexpr std::size_t kPageSize = 256;

    Record& At(std::uint32_t slot) const;
    Callbacks& CallbacksOf(std::uint32_t slot) const;
    /// The record of a live tween whose target (if bound) is there, or null.
    Record* Find(const TweenHandle& tween) const;
    TweenHandle Create(const void* from, const void* to, std::size_t size, Internal::TweenInterpolator interpolate,
                       float duration, Internal::TweenSetter*& setter);
    void Apply(std::uint32_t slot);
    void Finish(std::uint32_t slot);
    void CompleteNow(std::uint32_t slot);
    void Kill(std::uint32_t slot);
    void Release(std::uint32_t slot);
    void LeaveCall();

    World& m_world;
    // Records never move: a setter may run while others are made. Callbacks, used once per
    // completion, live apart from the state touched every frame.
    std::vector<std::unique_ptr<Record[]>> m_pages;
    std::vector<std::unique_ptr<Callbacks[]>> m_callbackPages;
    std::uint32_t m_used = 1;                        // slots handed out so far; slot 0 means "none"
    std::vector<std::uint32_t> m_free;
    std::vector<std::uint32_t> m_pendingRelease;  // killed while user code was running
    std::size_t m_live = 0;
    int m_callDepth = 0;  // setters and callbacks on the stack
};

}  // namespace Engine
