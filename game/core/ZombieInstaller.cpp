/*
 * Binds a zombie's parts from its root object and brings a scene-placed zombie to life. The shared
 * ZombieInstaller leaves Stats to its caller; ZombieMonoInstaller binds them, runs the shared
 * part, and keeps the zombie so that Initialize can spawn it.
 */
#include "game/core/ZombieInstaller.h"

#include "engine/animation/Animator.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/entities/ZombieAI.h"
#include "game/entities/ZombieCombat.h"
#include "game/vitals/Health.h"

namespace Velkor::Installers {

namespace {
const auto kRegistered =
    Engine::RegisterType<ZombieMonoInstaller>().Method("Initialize", &ZombieMonoInstaller::Initialize);
}  // namespace

void ZombieInstaller::InstallBindings(Engine::DI::Container& c) {
    Engine::GameObject* root = c.ContextObject();
    if (!root) throw Engine::InvalidOperation("ZombieInstaller needs a container with a context object");
    c.Bind<EntitySystem::Zombie>().FromComponentOn(*root).AsPerRequest().WithInterfaces();
    // Entity forwards to the Zombie binding, so both requests lead to the component on the root.
    c.Bind<EntitySystem::Entity>().FromResolve<EntitySystem::Zombie>().AsPerRequest();
    c.Bind<Engine::NavMeshAgent>().FromComponentOn(*root);
    c.Bind<Engine::Animator>().FromHierarchy();
    c.Bind<CombatSystem::CombatAnimationObserver>().FromHierarchy();
    c.Bind<VitalSystem::Health>().FromNew();
    c.Bind<EntitySystem::ZombieAI>().FromNew().WithInterfaces();
    c.Bind<EntitySystem::ZombieCombat>().FromNew().WithInterfaces();
}

void ZombieMonoInstaller::InstallBindings(Engine::DI::Container& c) {
    StatsSystem::Stats* stats = _stats.Get();
    if (!stats) throw Engine::InvalidOperation("ZombieMonoInstaller on \"" + GetGameObject().Name() + "\" has no _stats");
    c.Bind<StatsSystem::Stats>().FromCopyOf(*stats);
    ZombieInstaller::InstallBindings(c);
    // This looks on the installer's own object, while the shared bindings use the container's
    // context object; the two must be the same for Initialize to act on the bound zombie.
    _zombie = Engine::Ref<EntitySystem::Zombie>(GetGameObject().GetComponent<EntitySystem::Zombie>());
    if (!_zombie)
        throw Engine::InvalidOperation("ZombieMonoInstaller on \"" + GetGameObject().Name() + "\" has no Zombie beside it");
}

void ZombieMonoInstaller::Start() {
    if (_initializeOnAwake) Initialize();
}

void ZombieMonoInstaller::Initialize() {
    EntitySystem::Zombie* zombie = _zombie.Get();
    // Until InstallBindings has stored the zombie the reference is empty, and the call does
    // nothing.
    if (!zombie) return;
    zombie->OnSpawned(nullptr, nullptr);
    zombie->AI().SetEnabledBrain(true);
}

}  // namespace Velkor::Installers
