#pragma once
/// The short-lived effect object spawned where a weapon hit lands: once its particle effect (on
/// the object or below it) has nothing left to emit or show, the object destroys itself. The
/// effect simulates in game time, so the object lives for the same frames with or without a
/// window.

#include "engine/core/Component.h"
#include "engine/routines/Routine.h"

namespace Velkor::VitalSystem {

class HitParticle final : public Engine::Cloneable<HitParticle> {
public:
    std::string TypeName() const override { return "HitParticle"; }
    void Start() override;

private:
    Engine::Routine DestroyWhenDone();
};

}  // namespace Velkor::VitalSystem
