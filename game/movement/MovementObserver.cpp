/*
 * Connects an observer to the movement core, subscribing before `Init` runs, so a state change
 * raised inside `Init` already reaches `StateChanged`; both hooks do nothing by default.
 */
#include "game/movement/MovementObserver.h"

namespace Velkor::Movement {

void MovementObserver::Initialize(PlayerMovement& playerMovement) {
    m_playerMovement = &playerMovement;
    m_onStateChanged =
        playerMovement.OnStateChanged.SubscribeScoped([this](PlayerMovement::State& state) { StateChanged(state); });
    Init(playerMovement);
}

void MovementObserver::Init(PlayerMovement&) {}

void MovementObserver::StateChanged(PlayerMovement::State&) {}

}  // namespace Velkor::Movement
