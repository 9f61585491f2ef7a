#pragma once
/// The pool of zombie objects behind `Zombie::Factory`: it hands each spawned zombie its listener
/// and itself, and passes over zombies whose body is still with a death effect.

#include "engine/di/MemoryPool.h"
#include "game/entities/IZombieLiveListener.h"
#include "game/entities/Zombie.h"

namespace Velkor::Installers {

class ZombiePool final : public Engine::DI::MemoryPool<EntitySystem::Zombie, EntitySystem::IZombieLiveListener*> {
public:
    using MemoryPool::MemoryPool;

protected:
    bool IsReady(const EntitySystem::Zombie& zombie) const override { return zombie.BodyIsHome(); }
    void OnSpawned(EntitySystem::Zombie& zombie, EntitySystem::IZombieLiveListener* listener) override {
        zombie.OnSpawned(listener, this);
    }
};

}  // namespace Velkor::Installers
