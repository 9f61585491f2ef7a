#pragma once
/// The settings installer: a data asset holding the eight tuning records, which it publishes to
/// every container below the project container, with the player's stat copy.

#include "engine/content/DataAsset.h"
#include "engine/di/Installer.h"
#include "game/core/Settings.h"

namespace Velkor::Installers {

class GameSettingsInstaller final : public Engine::DataAsset, public Engine::DI::Installer {
public:
    static constexpr const char* PlayerStatsId = "PlayerStats";

    /// Published at install time; the asset outlives the run.
    static const PlayerSettings* Settings;
    static const PlayerLevelingSettings* LevelingSettings;

    PlayerSettings _settings;
    PlayerLevelingSettings _levelingSettings;
    VitalPlayerSettings _vitalSettings;
    PlayerMovementSettings _movementSettings;
    PlayerCombatSettings _playerCombatSettings;
    PlayerInteractableSettings _playerInteractableSettings;
    BodyDamageSettings _bodyDamageSettings;
    ZombieSettings _zombieSettings;

    void InstallBindings(Engine::DI::Container& container) override;
    /// A player stat set is required; the leveling requirement must be able to grow.
    void OnValidate() override;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_settings", _settings);
        v.Field("_levelingSettings", _levelingSettings);
        v.Field("_vitalSettings", _vitalSettings);
        v.Field("_movementSettings", _movementSettings);
        v.Field("_playerCombatSettings", _playerCombatSettings);
        v.Field("_playerInteractableSettings", _playerInteractableSettings);
        v.Field("_bodyDamageSettings", _bodyDamageSettings);
        v.Field("_zombieSettings", _zombieSettings);
    }
};

}  // namespace Velkor::Installers
