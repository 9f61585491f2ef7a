#pragma once
/// The installer of a level scene's container. Its last step hides the loading screen: the new
/// level is wired.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/di/Installer.h"

namespace Velkor {
class SceneLoadProgressView;
}

namespace Velkor::Installers {

class LevelInstaller final : public Engine::Reflected<>, public Engine::DI::Installer {
public:
    /// `Player`: the first one in the scene, inactive objects included, made on first request.
    void InstallBindings(Engine::DI::Container& container) override;
    void Reflect(Engine::FieldVisitor&) {}

    /// The project's loading screen.
    void Construct(SceneLoadProgressView& loadProgressView) { _loadProgressView = &loadProgressView; }
    static inline const Engine::DI::Injectable<LevelInstaller> Injection{&LevelInstaller::Construct};

private:
    SceneLoadProgressView* _loadProgressView = nullptr;
};

}  // namespace Velkor::Installers
