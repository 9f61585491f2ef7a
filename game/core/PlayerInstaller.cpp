/*
 * Fills the player's container in one pass: it checks what injection and the authored references
 * supplied, binds the player's parts and systems, then attaches one movement controller component
 * to the player's object. Construct has to run before InstallBindings, because the two pointers it
 * stores decide the controller. OverrideControllerType acts earlier, by rewriting the setting that
 * ChooseController reads later.
 */
#include "game/core/PlayerInstaller.h"

#include <stdexcept>
#include <string>

#include "engine/core/Errors.h"
#include "engine/di/Container.h"
#include "engine/physics/CharacterController.h"
#include "engine/services/Log.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/combat/PlayerCombat.h"
#include "game/core/GameSettingsInstaller.h"
#include "game/movement/Controllers/JoystickMovementController.h"
#include "game/movement/Controllers/KeyboardMouseMovementController.h"
#include "game/movement/Controllers/MobileMovementController.h"
#include "game/signals/InteractableRaycaster.h"
#include "game/vitals/FallDamage.h"
#include "game/vitals/Health.h"

namespace Velkor::Installers {

namespace {
// Nothing reads this constant; it exists so that its initializer registers the class.
const auto kRegistered = Engine::RegisterType<PlayerInstaller>();
}

using ControlType = PlayerSettings::ControlType;

// Only the addresses are kept, so both objects must outlive their use in InstallBindings, which
// takes a null pointer to mean that injection did not happen.
void PlayerInstaller::Construct(const PlayerSettings& settings, const Engine::IDeviceFacts& deviceFacts) {
    _settings = &settings;
    _deviceFacts = &deviceFacts;
}

// The stored type is not even examined outside the editor: a stored Joystick gives Mobile there,
// and so does an invalid 7. Inside the editor Joystick is returned as it is.
ControlType PlayerInstaller::ChooseController(const PlayerSettings& settings, bool insideEditor) {
    if (!insideEditor) return ControlType::Mobile;
    switch (settings.ControllerType) {
        case ControlType::Mobile:
        case ControlType::KeyboardMouse:
        case ControlType::Joystick:
            return settings.ControllerType;
    }
    // An enum with a fixed underlying type can hold numbers that have no enumerator, so a value
    // such as 7 matches no case and ends here.
    throw std::out_of_range("PlayerSettings.ControllerType is " +
                            std::to_string(static_cast<std::int32_t>(settings.ControllerType)) +
                            ", not Mobile (0), KeyboardMouse (1) or Joystick (2)");
}

void PlayerInstaller::InstallBindings(Engine::DI::Container& c) {
    // All the checks stand before the first Bind, so a failed one leaves none of this installer's
    // bindings in the container.
    if (!_settings || !_deviceFacts)
        throw Engine::InvalidOperation("PlayerInstaller on " + GetGameObject().Name() +
                                       " was not injected (it needs PlayerSettings and the device facts)");
    EntitySystem::Player* player = _player.Get();
    Engine::GameObject* head = _playerHead.Get();
    Engine::GameObject* view = _playerView.Get();
    if (!player || !head || !view)
        throw Engine::InvalidOperation("PlayerInstaller on " + GetGameObject().Name() +
                                       " needs its _player, _playerHead and _playerView set");
    Engine::GameObject& playerObject = player->GetGameObject();

    // A request for Stats without an id is forwarded to the one under the id PlayerStats. This
    // method does not bind that id, so it must be bound elsewhere.
    c.Bind<StatsSystem::Stats>().FromResolve<StatsSystem::Stats>("PlayerStats");
    c.Bind<EntitySystem::Player>().FromInstance(*player);
    c.Bind<EntitySystem::Entity>().FromResolve<EntitySystem::Player>().AsPerRequest();
    c.Bind<Engine::CharacterController>().FromComponentOn(playerObject);
    c.Bind<CombatSystem::CombatAnimationObserver>().FromHierarchy();
    // Head and body are both bound as Transform, so only the id tells them apart and a request has
    // to carry the right one.
    c.Bind<Engine::Transform>(PlayerHeadId).FromComponentOn(*head).AsPerRequest();
    c.Bind<Engine::Transform>(PlayerBodyId).FromComponentOn(playerObject).AsPerRequest();
    c.Bind<Engine::GameObject>(PlayerViewId).FromInstance(*view).AsPerRequest();
    c.Bind<VitalSystem::Health>().FromNew();
    c.Bind<Movement::PlayerMovement>().FromNew().WithInterfaces();
    // After the movement core, so that it ticks once the head has turned this frame.
    c.Bind<CombatSystem::PlayerCombat>().FromNew().WithArguments(_startWeaponId).WithInterfaces();
    c.Bind<VitalSystem::FallDamage>().FromNew().WithInterfaces();
    // After the movement core, so that the ray leaves the head the core turned this frame.
    c.Bind<InteractableRaycaster>().FromNew().WithInterfaces();

    // The binding is opened here and gets its source in exactly one case below; ChooseController
    // either returns one of those three values or throws.
    auto controller = c.Bind<Movement::MovementController>();
    switch (ChooseController(*_settings, _deviceFacts->IsInsideEditor())) {
        case ControlType::KeyboardMouse:
            controller.FromNewComponentOn<Movement::Controllers::KeyboardMouseMovementController>(playerObject);
            Engine::Log::Info("PlayerInstaller: the player moves with KeyboardMouseMovementController");
            break;
        case ControlType::Joystick:
            controller.FromNewComponentOn<Movement::Controllers::JoystickMovementController>(playerObject);
            Engine::Log::Info("PlayerInstaller: the player moves with JoystickMovementController");
            break;
        case ControlType::Mobile:
            controller.FromNewComponentOn<Movement::Controllers::MobileMovementController>(playerObject);
            Engine::Log::Info("PlayerInstaller: the player moves with MobileMovementController");
            break;
    }
    controller.Eager();
}

// Changes the first settings installer in list order and returns, so a second one would keep its
// value.
void OverrideControllerType(Engine::DI::ProjectContext& context, ControlType type) {
    for (Engine::DI::Installer* installer : context.AssetInstallers)
        if (auto* settings = dynamic_cast<GameSettingsInstaller*>(installer)) {
            settings->_settings.ControllerType = type;
            return;
        }
    throw Engine::InvalidOperation("cannot choose the player's controller: the project has no settings installer");
}

}  // namespace Velkor::Installers
