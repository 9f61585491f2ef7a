/*
 * Checks that an object with a HitParticle removes itself once its particle effect has ended, and
 * on its first frame if it has none. Both tests step a world by hand at 60 frames a second and
 * watch the object through a Ref, which turns false when the object is gone.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/visual/ParticleSystem.h"
#include "game/vitals/HitParticle.h"

namespace {

using namespace Engine;

TEST(HitParticle, LivesExactlyAsLongAsItsEffectThenGoes) {
    World world;
    GameObject& hit = world.CreateObject("Hit");
    GameObject& sparks = world.CreateObject("Sparks", &hit.GetTransform());
    auto& effect = sparks.AddComponent<ParticleSystem>();
    effect.Settings.looping = false;
    effect.Settings.duration = 0.2f;
    effect.Settings.startLifetime = {0.3f, 0.3f};
    effect.Settings.rateOverTime = 0.0f;
    effect.Settings.burstCount = 5;
    hit.AddComponent<Velkor::VitalSystem::HitParticle>();
    Ref<GameObject> handle = hit;
    Ref<ParticleSystem> sparksEffect = effect;

    int aliveFrames = 0, frames = 0;
    // The limit of 120 frames ends the loop even if the object never goes.
    while (handle && frames < 120) {
        world.Step(1.0f / 60.0f);
        ++frames;
        if (sparksEffect && sparksEffect->IsAlive()) {
            ++aliveFrames;
            EXPECT_TRUE(handle) << "gone at frame " << frames << " while its effect was still showing";
        }
    }
    EXPECT_FALSE(handle);
    // 0.3 s at 60 frames a second is 18 frames.
    EXPECT_GE(aliveFrames, 18) << "the burst lives 0.3 s";
    EXPECT_LE(frames, aliveFrames + 2) << "and the object goes right after";
}

TEST(HitParticle, WithoutAnEffectItGoesOnItsFirstFrame) {
    World world;
    Ref<GameObject> hit = world.CreateObject("Hit");
    hit->AddComponent<Velkor::VitalSystem::HitParticle>();
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(hit);
}

}  // namespace
