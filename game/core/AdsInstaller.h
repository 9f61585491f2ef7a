#pragma once

#include "engine/content/Reflection.h"
#include "engine/core/Component.h"
#include "engine/di/Installer.h"
#include "game/services/Ads.h"

namespace Velkor::Installers {

/// Publishes the ads facade of the project context.
class AdsInstaller final : public Engine::Cloneable<AdsInstaller>, public Engine::DI::Installer {
public:
    std::string TypeName() const override { return "AdsInstaller"; }

    /// The facade, set in the editor.
    Engine::Ref<Ads::MainAdsManager> _mainAdsManager;
    /// The published facade; null when none is installed (callers then skip the ad).
    static Ads::MainAdsManager* AdsInstance;

    void InstallBindings(Engine::DI::Container& container) override;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_mainAdsManager", _mainAdsManager); }
    void RemapReferences(const Engine::CloneMap& map) override { _mainAdsManager = map.Remap(_mainAdsManager); }
    void OnDestroy() override;
};

}  // namespace Velkor::Installers
