#pragma once
/// One place for cutscenes and level scripts to revive, freeze or hide the player and to switch
/// screens; every operation is offered to event lists.

#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"

namespace Velkor {

class UISelector;
namespace EntitySystem {
class Player;
}

class SceneController final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}

    void Construct(EntitySystem::Player& player, UISelector& uiSelector);
    static inline const Engine::DI::Injectable<SceneController> Injection{&SceneController::Construct};

    /// Null once the player is gone.
    EntitySystem::Player* Player() const { return _player.Get(); }
    Velkor::UISelector* UISelector() const { return _uiSelector; }

    void RevivePlayer();
    void DisablePlayerController();
    void EnablePlayerController();
    /// Control off, then the head's object hidden.
    void DisablePlayer();
    /// Control on, then the head's object shown.
    void EnablePlayer();
    void EnableUI(Engine::GameObject* ui);
    void DisableUI(Engine::GameObject* ui);
    void DisableAll();

private:
    EntitySystem::Player& Required() const;

    Engine::Ref<EntitySystem::Player> _player;
    Velkor::UISelector* _uiSelector = nullptr;
};

}  // namespace Velkor
