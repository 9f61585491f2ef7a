/*
 * Carries out the calls of event lists on the player and the level's screen switcher. The
 * registration gives each operation the name content uses for it, and Construct has to supply the
 * player and the switcher before they can have an effect. Player operations go through Required
 * and throw once the player is gone; the screen operations do nothing without a switcher.
 */
#include "game/ui/SceneController.h"

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "game/entities/Player.h"
#include "game/ui/UISelector.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<SceneController>()
                             .Method("RevivePlayer", &SceneController::RevivePlayer)
                             .Method("DisablePlayerController", &SceneController::DisablePlayerController)
                             .Method("EnablePlayerController", &SceneController::EnablePlayerController)
                             .Method("DisablePlayer", &SceneController::DisablePlayer)
                             .Method("EnablePlayer", &SceneController::EnablePlayer)
                             .Method("EnableUI", &SceneController::EnableUI)
                             .Method("DisableUI", &SceneController::DisableUI)
                             .Method("DisableAll", &SceneController::DisableAll);

// Switches the head's object alone, so the player's own object stays as it was. A player without a
// head is left unchanged.
void ShowHead(EntitySystem::Player& player, bool shown) {
    if (Engine::Transform* head = player.Head()) head->GetGameObject().SetActive(shown);
}
}  // namespace

void SceneController::Construct(EntitySystem::Player& player, Velkor::UISelector& uiSelector) {
    _player = &player;
    _uiSelector = &uiSelector;
}

// Reads the handle at every call, since the player may be destroyed while this controller lives
// on. The object path in the message tells which controller of the level was called.
EntitySystem::Player& SceneController::Required() const {
    EntitySystem::Player* player = _player.Get();
    if (!player)
        throw Engine::InvalidOperation("SceneController on " + Engine::ObjectPath(GetGameObject()) +
                                       ": the player is gone");
    return *player;
}

void SceneController::RevivePlayer() { Required().Revive(); }
void SceneController::DisablePlayerController() { Required().DisableControl(); }
void SceneController::EnablePlayerController() { Required().EnableControl(); }

void SceneController::DisablePlayer() {
    // Fetched once before either step, so a missing player throws with nothing half done.
    EntitySystem::Player& player = Required();
    player.DisableControl();
    ShowHead(player, false);
}

void SceneController::EnablePlayer() {
    EntitySystem::Player& player = Required();
    player.EnableControl();
    ShowHead(player, true);
}

void SceneController::EnableUI(Engine::GameObject* ui) {
    // A null panel is ignored, as is the call when no switcher was injected.
    if (ui && _uiSelector) _uiSelector->EnableUI(*ui);
}

void SceneController::DisableUI(Engine::GameObject* ui) {
    if (ui && _uiSelector) _uiSelector->DisableUI(*ui);
}

void SceneController::DisableAll() {
    if (_uiSelector) _uiSelector->DisableAll();
}

}  // namespace Velkor
