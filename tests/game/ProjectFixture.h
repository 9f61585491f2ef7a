/*
 * Builds the whole game project in a private world, so that a test can drive it without the
 * executable. The constructor takes over an opened store, sets the content root, hands its
 * services to one installer and installs the project container with that installer ahead of the
 * game's own. The ad, analytics, haptics and link services are recording ones, kept as members so
 * a test can look at them afterwards.
 */
#pragma once
/// The project of the shipped content in a world of its own, over a store the test owns.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/di/Contexts.h"
#include "engine/services/AdMediation.h"
#include "engine/services/Analytics.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Haptics.h"
#include "engine/services/UrlOpener.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameProject.h"

namespace Velkor::Testing {

struct Project {
    Engine::PreferenceStore store;
    Engine::RecordingAdMediation ads;
    Engine::RecordingAnalytics analytics;
    // Inside the editor, so that the shipped settings' keyboard-and-mouse controller is chosen.
    Engine::SystemDeviceFacts device{true};
    Engine::RecordingHaptics haptics;
    // Built from the recorder above, so it must stay declared after it: members are initialised in
    // declaration order.
    Engine::SwitchedHaptics hapticsSwitch{haptics};
    Engine::RecordingUrlOpener urlOpener;
    // Declared after the store and the platform services, so it is destroyed before them and they
    // outlive what the world holds.
    Engine::World world;
    // Holds bare pointers that InstallBindings dereferences unchecked, so the constructor fills in
    // every one before the container is installed.
    struct Services : Engine::DI::Installer {
        Engine::PreferenceStore* store = nullptr;
        Engine::DebugCommands* commands = nullptr;
        Engine::RecordingAdMediation* ads = nullptr;
        Engine::IAnalytics* analytics = nullptr;
        Engine::IDeviceFacts* device = nullptr;
        Engine::SwitchedHaptics* haptics = nullptr;
        Engine::IUrlOpener* urlOpener = nullptr;
        void InstallBindings(Engine::DI::Container& c) override {
            c.Bind<Engine::IAdMediation>().FromInstance(*ads);
            c.Bind<Engine::IAnalytics>().FromInstance(*analytics);
            c.Bind<Engine::PreferenceStore>().FromInstance(*store);
            c.Bind<Engine::DebugCommands>().FromInstance(*commands);
            c.Bind<Engine::IDeviceFacts>().FromInstance(*device);
            // The interface and the switch resolve to one object, so both requests reach the same
            // state.
            c.Bind<Engine::IHaptics>().FromInstance(*haptics);
            c.Bind<Engine::SwitchedHaptics>().FromInstance(*haptics);
            c.Bind<Engine::IUrlOpener>().FromInstance(*urlOpener);
        }
    } services;

    /// Over the shipped content, or the content folder at `root`; `prepare` runs on the world
    /// before the project is installed (to give it input axes, as a run does).
    explicit Project(Engine::PreferenceStore opened, const std::filesystem::path& root = VELKOR_CONTENT_DIR,
                     const std::function<void(Engine::World&)>& prepare = {})
        : store(std::move(opened)) {
        // Comes before the install, which reads the project from the content folder.
        world.Module<Engine::ContentLibrary>().SetRoot(root);
        if (prepare) prepare(world);
        services.store = &store;
        services.ads = &ads;
        services.analytics = &analytics;
        services.device = &device;
        services.haptics = &hapticsSwitch;
        services.urlOpener = &urlOpener;
        // The commands are a module of the world, not a member here.
        services.commands = &world.Module<Engine::DebugCommands>();
        Engine::GameObject& object = world.CreateObject("ProjectContext");
        // Held until the container is installed, so the installer list is complete by the time of
        // Release.
        world.Hold(object);
        auto& context = object.AddComponent<Engine::DI::ProjectContext>();
        context.AssetInstallers.push_back(&services);
        InstallGameProject(context);
        world.Module<Engine::DI::Contexts>().InstallProject(&object);
        world.Release(object);
    }
};

// Turns a failed open into an exception with the store's own message, since the fixture needs a
// store it can take by move.
inline Engine::PreferenceStore Open(const std::string& path) {
    auto opened = Engine::PreferenceStore::Open(path);
    if (!opened) throw std::runtime_error(opened.Error());
    return std::move(opened).Value();
}

}  // namespace Velkor::Testing
