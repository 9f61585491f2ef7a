/*
 * Owns one run's platform services, picks real or recording versions of haptics and the URL
 * opener, and wires them into the project container. A pulse passes the player's switch, then the
 * tracer, then the device. The container is handed references to members, so InstallBindings must
 * run on an object that stays alive as long as the container is used. InstallProjectContext puts
 * these bindings ahead of the game's own installers.
 */
#include "app/ProjectServices.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/services/DebugCommands.h"
#include "engine/trace/Trace.h"

namespace Velkor::App {
namespace {
using namespace Engine;

// Asked once, when the services are constructed, so SDL's controller support must be up before
// then for rumble to be chosen.
std::unique_ptr<IHaptics> ChooseHaptics() {
    // Controllers come and go while a window is open, so the subsystem decides, not the count.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) return std::make_unique<RumbleHaptics>();
    return std::make_unique<RecordingHaptics>();
}

std::unique_ptr<IUrlOpener> ChooseUrlOpener(bool windowed) {
    // A headless run is a test or a benchmark: it must not start a browser.
    if (windowed) return std::make_unique<SystemUrlOpener>();
    return std::make_unique<RecordingUrlOpener>();
}

const char* ImpactName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light:
            return "Light";
        case HapticImpact::Medium:
            return "Medium";
        case HapticImpact::Heavy:
            return "Heavy";
    }
    return "?";
}

}  // namespace

/// Every pulse the game asks for goes to the run's trace, then to the device.
class ProjectServices::TracedHaptics final : public IHaptics {
public:
    TracedHaptics(IHaptics& device, World& world) : m_device(device), m_world(world) {}
    void Play(HapticImpact impact) override {
        Trace& trace = m_world.Module<Trace>();
        // Skips building the JSON fields when nothing records.
        if (trace.IsRecording()) trace.Write("haptics", {{"impact", ImpactName(impact)}});
        m_device.Play(impact);
    }

private:
    IHaptics& m_device;
    World& m_world;
};

ProjectServices::ProjectServices(PreferenceStore store, bool insideEditor, bool windowed, int memoryMegabytes)
    : m_store(std::move(store)),
      m_haptics(ChooseHaptics()),
      m_deviceFacts(insideEditor, memoryMegabytes),
      m_urlOpener(ChooseUrlOpener(windowed)) {}

ProjectServices::~ProjectServices() = default;

void ProjectServices::InstallBindings(DI::Container& container) {
    container.Bind<IAnalytics>().FromInstance(m_analytics);
    container.Bind<IAdMediation>().FromInstance(m_adMediation);
    IHaptics* haptics = m_haptics.get();
    if (World* world = container.GetWorld()) {
        // Keeps a reference to the world, which this object outlives, so no pulse may be played
        // once the world is gone.
        m_traced = std::make_unique<TracedHaptics>(*m_haptics, *world);
        haptics = m_traced.get();
    }
    // The player's switch comes first: off, nothing is sent, nor traced.
    m_hapticsSwitch = std::make_unique<SwitchedHaptics>(*haptics);
    // Both bindings share one object, so a change made through SwitchedHaptics also governs
    // whoever requested IHaptics.
    container.Bind<IHaptics>().FromInstance(*m_hapticsSwitch);
    container.Bind<SwitchedHaptics>().FromInstance(*m_hapticsSwitch);
    container.Bind<IDeviceFacts>().FromInstance(m_deviceFacts);
    container.Bind<IUrlOpener>().FromInstance(*m_urlOpener);
    container.Bind<PreferenceStore>().FromInstance(m_store);
    if (World* world = container.GetWorld()) container.Bind<DebugCommands>().FromInstance(world->Module<DebugCommands>());
}

DI::Container& InstallProjectContext(World& world, ProjectServices& services, const ProjectInstallers& addInstallers) {
    GameObject& object = world.CreateObject("ProjectContext");
    // Held inactive until Release, so that components the installers add are injected before they
    // wake.
    world.Hold(object);
    auto& context = object.AddComponent<DI::ProjectContext>();
    // First in the list, so that the game's installers can request these services.
    context.AssetInstallers.push_back(&services);
    if (addInstallers) addInstallers(context);
    DI::Container& project = world.Module<DI::Contexts>().InstallProject(&object);
    world.Release(object);
    return project;
}

}  // namespace Velkor::App
