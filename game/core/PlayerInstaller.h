#pragma once
/// The installer of the player's container (on the player's scene object, beside its object
/// context): the player's stat copy, the player and its parts, its health, movement core, combat,
/// fall damage, and the one movement controller that fits the device.
///
/// The controller is the mobile one on a device; inside the editor `PlayerSettings::ControllerType`
/// chooses (Mobile, KeyboardMouse or Joystick; any other value is std::out_of_range). The mobile
/// controller needs the touch controls of the level's HUD (`GameUI::FPSController`).

#include <cstdint>

#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/di/Contexts.h"
#include "engine/di/Injection.h"
#include "engine/di/Installer.h"
#include "engine/services/DeviceFacts.h"
#include "game/core/Settings.h"
#include "game/entities/Player.h"

namespace Velkor::Installers {

class PlayerInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    static constexpr const char* PlayerHeadId = "PlayerHead";
    static constexpr const char* PlayerBodyId = "PlayerBody";
    static constexpr const char* PlayerViewId = "PlayerView";

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_startWeaponId", _startWeaponId);
        v.Field("_player", _player, {.required = true});
        v.Field("_playerHead", _playerHead, {.required = true});
        v.Field("_playerView", _playerView, {.required = true});
    }

    void Construct(const PlayerSettings& settings, const Engine::IDeviceFacts& deviceFacts);
    static inline const Engine::DI::Injectable<PlayerInstaller> Injection{&PlayerInstaller::Construct};

    void InstallBindings(Engine::DI::Container& container) override;

    /// The controller this run gives the player (see above).
    static PlayerSettings::ControlType ChooseController(const PlayerSettings& settings, bool insideEditor);

    /// The `Id` of the carried weapon the player starts with.
    std::int32_t _startWeaponId = 0;
    Engine::Ref<EntitySystem::Player> _player;
    /// The head (camera pivot), a child of the player's object.
    Engine::Ref<Engine::GameObject> _playerHead;
    /// The player's visible model.
    Engine::Ref<Engine::GameObject> _playerView;

private:
    const PlayerSettings* _settings = nullptr;
    const Engine::IDeviceFacts* _deviceFacts = nullptr;
};

/// Makes the settings installer among `context`'s asset installers give this run's player `type`
/// inside the editor (velkor's --controller). Call it before the project container is installed;
/// a context without a settings installer is an InvalidOperation.
void OverrideControllerType(Engine::DI::ProjectContext& context, PlayerSettings::ControlType type);

}  // namespace Velkor::Installers
