/*
 * These tests cover the component that wraps one tween, configured through fields instead of code.
 * Each test fills in the fields on an inactive object and then activates it, because the component
 * takes up its values when it wakes. After that the same tween is played forwards or backwards and
 * the world is stepped by 0.1 s at a time.
 */
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/routines/Routine.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/visual/Renderers.h"

using namespace Engine;

namespace {

constexpr float kDt = 0.1f;

TEST(TweenAnimation, TakesFromWhenItWakesAndReplaysItsOneTweenEitherWayFromWhereItStands) {
    World world;
    GameObject& banner = world.CreateObject("Banner");
    banner.SetActive(false);
    auto& anim = banner.AddComponent<TweenAnimation>();
    // No Target is set, so the component drives its own object. Duration is left at its default,
    // and the numbers below rely on that being one second.
    anim.Property = TweenProperty::LocalScale;
    anim.From = {0, 0, 0, 0};
    anim.To = {2, 2, 2, 0};
    anim.Ease = Ease::Linear;
    banner.SetActive(true);
    // The From value is on the object as soon as it wakes, before any step, although nothing plays
    // yet.
    EXPECT_EQ(banner.GetTransform().LocalScale(), Vector3(0.0f));
    world.Step(kDt);
    EXPECT_FALSE(anim.IsPlaying());

    anim.PlayForward();
    for (int i = 0; i < 5; ++i) world.Step(kDt);
    EXPECT_TRUE(anim.IsPlaying());
    // Five steps of 0.1 s are half of the second, hence half of the way from 0 to 2.
    EXPECT_NEAR(banner.GetTransform().LocalScale().x, 1.0f, 1e-4f);
    anim.PlayBackwards();
    for (int i = 0; i < 2; ++i) world.Step(kDt);
    // Turning round starts from the current value: two steps back take off 0.4 and leave 0.6. The
    // four steps after that would pass 0, and the value stops there exactly.
    EXPECT_NEAR(banner.GetTransform().LocalScale().x, 0.6f, 1e-4f);
    for (int i = 0; i < 4; ++i) world.Step(kDt);
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(banner.GetTransform().LocalScale().x, 0.0f);
    // Kept, not killed on completion; a routine can wait for it, as the banners do.
    struct Waiter : Behaviour {
        int doneAt = -1;
        Routine Wait(TweenHandle tween) {
            co_await tween;
            doneAt = static_cast<int>(GetWorld().GetTime().FrameCount());
        }
    };
    auto& waiter = banner.AddComponent<Waiter>();
    anim.PlayForward();
    // The handle is the component's own tween, the same one that has already run forwards and
    // back.
    StartRoutine(waiter, waiter.Wait(anim.Tween()));
    const int started = static_cast<int>(world.GetTime().FrameCount());
    for (int i = 0; i < 11; ++i) world.Step(kDt);
    EXPECT_EQ(banner.GetTransform().LocalScale().x, 2.0f);
    // The tween needs ten frames. It finishes after that frame's routines have run, so the waiting
    // routine goes on in frame eleven.
    EXPECT_EQ(waiter.doneAt, started + 11);  // complete at the tweens slot, resumed at the next routines slot
}

TEST(TweenAnimation, ColoursGoToTheTargetsFirstColourComponentThroughItsPropertyBlock) {
    World world;
    GameObject& pillar = world.CreateObject("Pillar");
    auto& renderer = pillar.AddComponent<MeshRenderer>();
    const auto shared = renderer.SharedMaterial();
    GameObject& driver = world.CreateObject("Driver");
    driver.SetActive(false);
    auto& anim = driver.AddComponent<TweenAnimation>();
    anim.Property = TweenProperty::Alpha;
    anim.Target = &pillar;
    // For alpha only the first component counts: here it fades from 1 to 0.
    anim.From = {1, 0, 0, 0};
    anim.To = {0, 0, 0, 0};
    anim.Duration = 0.5f;
    driver.SetActive(true);
    anim.PlayForward();
    // Six steps cover the 0.5 s with one to spare, so the end value is exact whatever the default
    // ease is.
    for (int i = 0; i < 6; ++i) world.Step(kDt);
    EXPECT_EQ(renderer.BaseColor(), (Color{1, 1, 1, 0}));
    // The fade must stay on this one renderer. Writing to the shared material would change the
    // other objects that use it.
    EXPECT_EQ(shared->GetColor(Material::kBaseColor), Color::White());
}

}  // namespace
