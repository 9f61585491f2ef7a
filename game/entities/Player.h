#pragma once

#include "engine/events/Event.h"
#include "game/entities/Entity.h"

namespace Velkor::EntitySystem {

/// The player entity: the hub of the player's context.
class Player : public Entity {
public:
    std::string TypeName() const override { return "Player"; }

    /// The stat set of the most recently created player (the project-wide "PlayerStats" copy).
    static StatsSystem::Stats* PlayerStats;

    /// Fired after every revive.
    Engine::Event<> OnRevive;

    /// The creation steps, once the container has supplied the dependencies.
    void Awake() override;
};

}  // namespace Velkor::EntitySystem
