#pragma once
/// The base of the components that follow the player's movement states: the player's object
/// context supplies each with the movement core. A derived observer's own injection method takes
/// what it needs with the core, stores the rest first and then calls `Initialize`, so that its
/// `Init` already sees everything it was given.

#include "engine/core/Component.h"
#include "engine/events/Event.h"
#include "game/movement/PlayerMovement.h"

namespace Velkor::Movement {

class MovementObserver : public Engine::Behaviour {
public:
    /// Stores the core, subscribes `StateChanged` to its `OnStateChanged` for as long as this
    /// observer lives, then calls `Init`.
    void Initialize(PlayerMovement& playerMovement);

    /// The core, once `Initialize` has run (null before).
    PlayerMovement* _playerMovement() const { return m_playerMovement; }

protected:
    virtual void Init(PlayerMovement& playerMovement);
    virtual void StateChanged(PlayerMovement::State& state);

private:
    // The core belongs to the player's container, which the player's object tears down together
    // with this component's hierarchy.
    PlayerMovement* m_playerMovement = nullptr;
    Engine::ScopedConnection m_onStateChanged;
};

}  // namespace Velkor::Movement
