/*
 * Runs particle effects in fixed steps and compares their lifetimes with duration plus particle
 * lifetime, then checks how a mesh renderer resolves its colour and bounds. The effect tests share
 * two helpers: one starts an effect with a known rate and lifetime, the other steps the world
 * until it has died. Expected times are exact sums, and the tolerances allow for the step size.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/Renderers.h"

using namespace Engine;

namespace {

constexpr float kDt = 0.1f;

// Equal ends of the lifetime range remove the randomness, so the moment of death can be predicted.
// At 20 particles a second, each step of 0.1 s emits about 2. Settings are filled in before Play.
ParticleSystem& AddEffect(GameObject& go, float duration, bool looping, float lifetime) {
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.Settings.duration = duration;
    ps.Settings.looping = looping;
    ps.Settings.startLifetime = {lifetime, lifetime};
    ps.Settings.rateOverTime = 20.0f;
    ps.Play();
    return ps;
}

// Steps until the effect is no longer alive; the seconds it took.
float SecondsAlive(World& world, const ParticleSystem& ps, float limit = 30.0f) {
    float t = 0.0f;
    // The limit ends the loop for an effect that never dies, such as a looping one that was not
    // stopped.
    while (ps.IsAlive() && t < limit) {
        world.Step(kDt);
        t += kDt;
    }
    return t;
}

TEST(ParticleSystem, AOneShotEffectLivesItsDurationPlusTheLastParticlesLifetime) {
    World world;
    ParticleSystem& ps = AddEffect(world.CreateObject("fx"), 1.0f, false, 0.5f);
    world.Step(kDt);
    EXPECT_TRUE(ps.IsEmitting());
    EXPECT_GT(ps.ParticleCount(), 0);
    // One step has already run, so it is added back: 1.0 s of emission plus 0.5 s for the last
    // particle makes 1.5 s.
    EXPECT_NEAR(SecondsAlive(world, ps) + kDt, 1.5f, 1.5f * kDt);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.ParticleCount(), 0);
}

TEST(ParticleSystem, StoppingEndsEmissionAndTheEffectDiesWithItsLastParticle) {
    World world;
    ParticleSystem& ps = AddEffect(world.CreateObject("fx"), 5.0f, true, 0.8f);
    // One second is longer than the lifetime of 0.8 s, so old particles are already dying while
    // new ones appear. The newest at the stop then sets the remaining time.
    for (int i = 0; i < 10; ++i) world.Step(kDt);
    ps.Stop();
    EXPECT_FALSE(ps.IsEmitting());
    EXPECT_TRUE(ps.IsAlive());  // what was emitted is still shown
    EXPECT_NEAR(SecondsAlive(world, ps), 0.8f, 2 * kDt);

    ps.Play();
    world.Step(kDt);
    // Clearing removes the particles as well, so the effect is dead at once, without another step.
    ps.Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystem, AParentIsAliveWhileASubEffectStillEmits) {
    World world;
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    ParticleSystem& outer = AddEffect(parent, 0.2f, false, 0.1f);
    AddEffect(child, 2.0f, false, 0.1f);
    // After 0.6 s the parent's own 0.2 + 0.1 s are over, while the child goes on until 2.0 + 0.1 =
    // 2.1 s.
    for (int i = 0; i < 6; ++i) world.Step(kDt);
    // Passing false asks about this effect alone; the default includes the effects below it.
    EXPECT_FALSE(outer.IsAlive(false));
    EXPECT_TRUE(outer.IsAlive());
    EXPECT_NEAR(SecondsAlive(world, outer) + 0.6f, 2.1f, 2 * kDt);
}

TEST(ParticleSystem, TheSameWorldSeedGivesTheSameParticles) {
    auto positions = [](std::uint64_t seed) {
        World world;
        // Seeded before the effect exists, so that each random draw it makes comes from this seed.
        world.GetRandom().Seed(seed);
        ParticleSystem& ps = AddEffect(world.CreateObject("fx"), 5.0f, true, 2.0f);
        // One second is less than the lifetime of 2, so no particle has died and the list holds
        // what was emitted so far.
        for (int i = 0; i < 10; ++i) world.Step(kDt);
        std::vector<Vector3> out;
        for (const Particle& p : ps.Particles()) out.push_back(p.position);
        return out;
    };
    EXPECT_EQ(positions(7), positions(7));
    // Guards against a pass that means nothing: positions that ignored the seed would satisfy the
    // line above.
    EXPECT_NE(positions(7), positions(8));
}

TEST(Renderer, APropertyBlockOverridesTheBaseColorWithoutTouchingTheSharedMaterial) {
    World world;
    auto shared = std::make_shared<Material>("Stone", Color{0.5f, 0.5f, 0.5f, 1});
    auto& a = world.CreateObject("a").AddComponent<MeshRenderer>();
    auto& b = world.CreateObject("b").AddComponent<MeshRenderer>();
    a.SetSharedMaterial(shared);
    b.SetSharedMaterial(shared);
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", {1, 0, 0, 1});
    // Only one of the two renderers gets the block, so the other one and the material itself show
    // whether the override leaks.
    a.SetPropertyBlock(block);
    EXPECT_EQ(a.BaseColor(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(b.BaseColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(shared->GetColor("_BaseColor"), (Color{0.5f, 0.5f, 0.5f, 1}));
    // An empty block takes the override away, and the material's colour shows again.
    a.SetPropertyBlock({});
    EXPECT_EQ(a.BaseColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST(Renderer, WorldBoundsEncloseTheTransformedMesh) {
    World world;
    GameObject& go = world.CreateObject("pillar");
    auto& r = go.AddComponent<MeshRenderer>();
    r.Mesh = PrimitiveType::Cylinder;                                            // 1 across, 2 tall
    go.GetTransform().SetPositionAndRotation({5, 1, 0}, Math::Euler(0, 0, 90));  // lying along X
    // Scale acts along the mesh's own axes, before the rotation: the height becomes 2 · 2 = 4 and
    // then lies along X, which gives extents of 2 there and 0.5 across.
    go.GetTransform().SetLocalScale({1, 2, 1});
    const Bounds b = r.WorldBounds();
    EXPECT_NEAR(b.center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 2.0f, 1e-5f);
    EXPECT_NEAR(b.extents.y, 0.5f, 1e-5f);
    EXPECT_NEAR(b.extents.z, 0.5f, 1e-5f);
}

}  // namespace
