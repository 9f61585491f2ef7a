#pragma once
/// The installer of a level scene's container.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Installer.h"

namespace Velkor::Installers {

class LevelInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    /// `Player` and the HUD (`GameUI`): the first ones in the scene, inactive objects included;
    /// the screen switcher (`UISelector`), made at once; the HUD's `UIDocument`.
    void InstallBindings(Engine::DI::Container& container) override;
    void Reflect(Engine::FieldVisitor&) {}
};

}  // namespace Velkor::Installers
