#pragma once

namespace Velkor::EntitySystem {

class Zombie;

/// How the creator of a zombie (a spawner) learns of its spawn and despawn.
class IZombieLiveListener {
public:
    virtual ~IZombieLiveListener() = default;
    /// The zombie has been handed out and initialized.
    virtual void OnSpawn(Zombie& zombie) = 0;
    /// The zombie is being handed back to its pool.
    virtual void OnDespawn(Zombie& zombie) = 0;
};

}  // namespace Velkor::EntitySystem
