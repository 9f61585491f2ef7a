#pragma once
// The platform services of a run and the project context that offers them to the game.
//
// Bound in the project container (all given, shared), so that every installer of the game and
// everything they wire can request them:
//   Engine::IAnalytics        the recording analytics (the run trace writes each event)
//   Engine::IAdMediation      the recording ad mediation (this game shows no ads)
//   Engine::IHaptics          rumble on game controllers when SDL's controller support is up
//                             (a window), else recording; every pulse is traced ("haptics");
//                             all through the player's on/off switch
//   Engine::SwitchedHaptics   that switch
//   Engine::IDeviceFacts      system memory, and "inside the editor" unless --phone
//   Engine::IUrlOpener        the system browser in a window; recording in a headless run
//   Engine::DebugCommands     the world's debug commands
//   Engine::PreferenceStore   the store opened for the run
// The debug log is not bound: it is the free functions of `Engine::Log`.

#include <memory>

#include "app/Options.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/services/AdMediation.h"
#include "engine/services/Analytics.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Haptics.h"
#include "engine/services/UrlOpener.h"
#include "engine/store/PreferenceStore.h"

namespace Velkor::App {

/// Owns the services of one run and binds them (the first installer of the project container).
/// The container holds them by address: this object must outlive the world, so that the save
/// points at quit and the disposables at teardown can still use the store.
class ProjectServices final : public Engine::DI::Installer {
public:
    /// `insideEditor`: what the device facts report; `windowed`: a window is open (browser, rumble).
    /// `memoryMegabytes` > 0: the device memory the facts report instead of the system's.
    ProjectServices(Engine::PreferenceStore store, bool insideEditor, bool windowed, int memoryMegabytes = 0);
    ~ProjectServices() override;
    ProjectServices(const ProjectServices&) = delete;
    ProjectServices& operator=(const ProjectServices&) = delete;

    void InstallBindings(Engine::DI::Container& container) override;

    Engine::PreferenceStore& Store() { return m_store; }
    Engine::RecordingAnalytics& Analytics() { return m_analytics; }
    Engine::RecordingAdMediation& AdMediation() { return m_adMediation; }
    /// What the device is sent (the switch passes pulses on to it).
    Engine::IHaptics& Haptics() { return *m_haptics; }
    Engine::IDeviceFacts& DeviceFacts() { return m_deviceFacts; }
    Engine::IUrlOpener& UrlOpener() { return *m_urlOpener; }

private:
    class TracedHaptics;

    Engine::PreferenceStore m_store;
    Engine::RecordingAnalytics m_analytics;
    Engine::RecordingAdMediation m_adMediation;
    std::unique_ptr<Engine::IHaptics> m_haptics;
    std::unique_ptr<TracedHaptics> m_traced;  // made with the world, when bound
    std::unique_ptr<Engine::SwitchedHaptics> m_hapticsSwitch;  // made when bound, in front of the rest
    Engine::SystemDeviceFacts m_deviceFacts;
    std::unique_ptr<Engine::IUrlOpener> m_urlOpener;
};

/// Makes the project's context object (it ends in the persistent scene) with `services` as its
/// first installer and then the game's (`addInstallers`, may be empty), and installs and wires
/// the project container through `world.Module<DI::Contexts>()`. Before any scene is built.
Engine::DI::Container& InstallProjectContext(Engine::World& world, ProjectServices& services,
                                             const ProjectInstallers& addInstallers);

}  // namespace Velkor::App
