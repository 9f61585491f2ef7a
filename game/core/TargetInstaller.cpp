/*
 * Checks both authored references, then binds the target's stats, entity and health, so a missing
 * reference throws before anything is bound.
 */
#include "game/core/TargetInstaller.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "game/vitals/Health.h"

namespace Velkor::Installers {

namespace {
const auto kRegistered = Engine::RegisterType<TargetInstaller>();
}  // namespace

void TargetInstaller::InstallBindings(Engine::DI::Container& c) {
    StatsSystem::Stats* stats = _stats.Get();
    Target* target = _target.Get();
    if (!stats) throw Engine::InvalidOperation("TargetInstaller on \"" + GetGameObject().Name() + "\" has no _stats");
    if (!target) throw Engine::InvalidOperation("TargetInstaller on \"" + GetGameObject().Name() + "\" has no _target");
    // The container gets a copy, so changes to this target's stats do not reach the authored set.
    c.Bind<StatsSystem::Stats>().FromCopyOf(*stats);
    c.Bind<EntitySystem::Entity>().FromInstance(*target);
    c.Bind<VitalSystem::Health>().FromNew();
}

}  // namespace Velkor::Installers
