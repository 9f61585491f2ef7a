#pragma once
/// The game's part of the project context: the settings installer asset, and the component
/// installers and services authored on the project template ("project/Project.json": one object
/// carrying the game installer, the ads installer, the ads facade and its ad-network adapter, and a
/// `GameProject` naming the settings installer).

#include "engine/content/TypeRegistry.h"
#include "engine/di/Contexts.h"
#include "game/core/GameSettingsInstaller.h"

namespace Velkor {

class GameProject final : public Engine::Reflected<> {
public:
    /// Run first among the game's installers.
    Engine::Ref<Installers::GameSettingsInstaller> _settingsInstaller;

    void Reflect(Engine::FieldVisitor& v) { v.Field("_settingsInstaller", _settingsInstaller, {.required = true}); }
};

/// The content path of the project template.
inline constexpr const char* kProjectTemplatePath = "project/Project.json";

/// Copies the project template's components onto the (held) project context object and adds its
/// installers to `context`: the settings installer asset first, then the component installers in
/// their authored order. A template that cannot be loaded is std::invalid_argument with its errors.
void InstallGameProject(Engine::DI::ProjectContext& context);

}  // namespace Velkor
