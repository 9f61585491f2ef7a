/*
 * Polls the object's particle effect once per frame from a routine and destroys the object when
 * the effect is over.
 */
#include "game/vitals/HitParticle.h"

#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/ParticleSystem.h"

namespace Velkor::VitalSystem {

namespace {
const auto kRegistered = Engine::RegisterType<HitParticle>();
}

void HitParticle::Start() { Engine::StartRoutine(*this, DestroyWhenDone()); }

Engine::Routine HitParticle::DestroyWhenDone() {
    // Without an effect the loop is skipped and the object is destroyed at once.
    Engine::Ref<Engine::ParticleSystem> effect = GetGameObject().GetComponentInChildren<Engine::ParticleSystem>(true);
    while (effect && effect->IsAlive()) co_await Engine::NextFrame{};
    GetWorld().Destroy(&GetGameObject());
}

}  // namespace Velkor::VitalSystem
