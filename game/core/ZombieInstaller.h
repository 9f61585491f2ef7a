#pragma once
/// The bindings of every zombie's own container (`ZombieInstaller`), and the installer component of
/// a zombie placed in a scene (`ZombieMonoInstaller`).

#include "engine/content/TypeRegistry.h"
#include "engine/di/Container.h"
#include "engine/di/Installer.h"
#include "game/entities/Zombie.h"
#include "game/stats/Stats.h"

namespace Velkor::Installers {

struct ZombieInstaller {
    /// The zombie, its entity view, agent, combat observer, health, brain and combat, in that
    /// order, into `container` (whose context object is the zombie's root).
    static void InstallBindings(Engine::DI::Container& container);
};

class ZombieMonoInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    /// The base stats of this zombie (copied).
    Engine::Ref<StatsSystem::Stats> _stats;
    /// Whether it comes alive on its first frame; otherwise it waits for `Initialize`.
    bool _initializeOnAwake = false;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_stats", _stats, {.required = true});
        v.Field("_initializeOnAwake", _initializeOnAwake);
    }
    void InstallBindings(Engine::DI::Container& container) override;
    void Start() override;
    /// Spawns the placed zombie without listener or pool and switches its brain on.
    void Initialize();

private:
    Engine::Ref<EntitySystem::Zombie> _zombie;
};

}  // namespace Velkor::Installers
