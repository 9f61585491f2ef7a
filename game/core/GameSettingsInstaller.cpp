/*
 * Checks the tuning records and publishes them, through container bindings and through two static
 * pointers for code that has no container. OnValidate throws on a bad value with a message naming
 * the field. InstallBindings must run before the game installer, which reads LevelingSettings and
 * throws if it is null.
 */
#include "game/core/GameSettingsInstaller.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/di/Container.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<GameSettingsInstaller>();
}  // namespace

const PlayerSettings* GameSettingsInstaller::Settings = nullptr;
const PlayerLevelingSettings* GameSettingsInstaller::LevelingSettings = nullptr;

void GameSettingsInstaller::OnValidate() {
    if (_settings.Stats.IsEmpty()) throw std::invalid_argument("_settings/Stats: the player needs a stat set");
    if (_levelingSettings.FirstLevelRequireXp < 1)
        throw std::invalid_argument("_levelingSettings/FirstLevelRequireXp: must be at least 1");
    if (_levelingSettings.RequireXpProgression < 1.0f)
        throw std::invalid_argument("_levelingSettings/RequireXpProgression: must be at least 1");
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected along
    // with zero and negative values.
    if (!(_vitalSettings.MinDamageFallDistance > 0.0f))
        throw std::invalid_argument("_vitalSettings/MinDamageFallDistance: must be positive");
    const std::vector<float>& multipliers = _bodyDamageSettings._bodyDamageMultiply;
    // Four is a minimum: longer lists pass, and their extra entries are checked below as well.
    if (multipliers.size() < 4)
        throw std::invalid_argument("_bodyDamageSettings/_bodyDamageMultiply: needs a multiplier for each of Head, Body, "
                                    "Arm and Leg, has " + std::to_string(multipliers.size()));
    // The message carries the index: for 1, 1, -0.5, 1 it names _bodyDamageMultiply/2.
    for (std::size_t i = 0; i < multipliers.size(); ++i)
        if (!std::isfinite(multipliers[i]) || multipliers[i] < 0.0f)
            throw std::invalid_argument("_bodyDamageSettings/_bodyDamageMultiply/" + std::to_string(i) +
                                        ": must be a finite number, 0 or more");
}

void GameSettingsInstaller::InstallBindings(Engine::DI::Container& container) {
    // The statics point into this asset's own members, so they stay valid only while it lives.
    Settings = &_settings;
    LevelingSettings = &_levelingSettings;
    const StatsSystem::Stats* stats = _settings.Stats.Get();
    if (!stats) throw std::invalid_argument("GameSettingsInstaller: _settings has no player stat set");
    // Bound as a copy, so that changes to the player's stats during play do not reach the authored
    // asset; the records below are bound in place.
    container.Bind<StatsSystem::Stats>(PlayerStatsId).FromCopyOf(*stats).AsShared();
    container.Bind<PlayerSettings>().FromInstance(_settings).AsShared().MoveIntoSubContainers();
    container.Bind<PlayerLevelingSettings>().FromInstance(_levelingSettings).AsShared().MoveIntoSubContainers();
    container.Bind<VitalPlayerSettings>().FromInstance(_vitalSettings).AsShared().MoveIntoSubContainers();
    container.Bind<PlayerMovementSettings>().FromInstance(_movementSettings).AsShared().MoveIntoSubContainers();
    container.Bind<PlayerCombatSettings>().FromInstance(_playerCombatSettings).AsShared().MoveIntoSubContainers();
    container.Bind<PlayerInteractableSettings>()
        .FromInstance(_playerInteractableSettings)
        .AsShared()
        .MoveIntoSubContainers();
    container.Bind<BodyDamageSettings>().FromInstance(_bodyDamageSettings).AsShared().MoveIntoSubContainers();
    container.Bind<ZombieSettings>().FromInstance(_zombieSettings).AsShared().MoveIntoSubContainers();
}

}  // namespace Velkor::Installers
