#pragma once
/// The installer of a training target's container: the target's own stat copy, the target as the
/// container's entity, and its health.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Container.h"
#include "engine/di/Installer.h"
#include "game/entities/Target.h"
#include "game/stats/Stats.h"

namespace Velkor::Installers {

class TargetInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    /// The base stats of this target (copied).
    Engine::Ref<StatsSystem::Stats> _stats;
    Engine::Ref<Target> _target;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_stats", _stats, {.required = true});
        v.Field("_target", _target, {.required = true});
    }
    void InstallBindings(Engine::DI::Container& container) override;
};

}  // namespace Velkor::Installers
