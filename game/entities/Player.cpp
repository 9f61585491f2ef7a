#include "game/entities/Player.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "game/core/GameInstaller.h"
#include "game/progression/PlayerLeveling.h"

namespace Velkor::EntitySystem {

StatsSystem::Stats* Player::PlayerStats = nullptr;

void Player::Awake() {
    ENGINE_ASSERT(IsWired(), "the player on " + GetGameObject().Name() + " was not injected before it woke up");
    PlayerStats = &Stats();
    Health().Initialize();
    if (!GameInstaller::PlayerLeveling)
        throw Engine::InvalidOperation("the player on " + GetGameObject().Name() +
                                       " needs the project-wide leveling record, which is not installed");
    GameInstaller::PlayerLeveling->UpdateStats();
}

}  // namespace Velkor::EntitySystem
