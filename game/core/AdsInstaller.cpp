/*
 * Binds the ads facade into the container and mirrors it in a static pointer, so that code without
 * a container can reach it; an unset reference leaves the type unbound and the pointer null.
 */
#include "game/core/AdsInstaller.h"

#include "engine/content/TypeRegistry.h"
#include "engine/di/Container.h"

namespace Velkor::Installers {
namespace {
const auto kRegistered = Engine::RegisterType<AdsInstaller>();
}  // namespace

Ads::MainAdsManager* AdsInstaller::AdsInstance = nullptr;

void AdsInstaller::InstallBindings(Engine::DI::Container& container) {
    AdsInstance = _mainAdsManager.Get();
    if (AdsInstance) container.Bind<Ads::MainAdsManager>().FromInstance(*AdsInstance).AsPerRequest();
}

void AdsInstaller::OnDestroy() {
    if (AdsInstance == _mainAdsManager.Get()) AdsInstance = nullptr;  // never leave the static dangling
}

}  // namespace Velkor::Installers
