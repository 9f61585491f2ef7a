/*
 * Compares a level's route with the loaded world and collects what does not fit, so that a bad
 * waypoint shows up without playing the level. The route is found through the level's path, and
 * its waypoints are then held against the navigation mesh, the scene objects, the project's signal
 * bus and the item assets. Errors are appended and the loop goes on, so one run can report several
 * faults of one waypoint.
 */
#include "game/autoplay/RouteChecks.h"

#include <cmath>
#include <filesystem>

#include "engine/content/ContentLibrary.h"
#include "engine/core/CallbackGuard.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/di/SignalBus.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/Navigation.h"
#include "game/autoplay/Route.h"
#include "game/inventory/Item.h"

namespace Velkor::Autoplay {

// Empty entries and objects outside a scene are passed over. If two objects share a path, the
// first in the world's order is returned.
Engine::GameObject* FindScenePath(const Engine::World& world, const std::string& path, bool includeInactive) {
    for (Engine::GameObject* object : world.Objects()) {
        if (!object || !object->GetScene() || (!includeInactive && !object->ActiveInHierarchy())) continue;
        // The last part of the path is compared first ("Use" for "HUD/Inventory/Use"), so the full
        // path is built only for objects with that name. Without a slash, npos + 1 is 0 and the
        // whole path is the name.
        if (object->Name() == path.substr(path.find_last_of('/') + 1) && Engine::ObjectPath(*object) == path)
            return object;
    }
    return nullptr;
}

void CheckRouteAgainstLevel(Engine::World& world, const std::string& scenePath,
                            std::vector<Engine::ContentError>& errors) {
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    const std::string routePath = RoutePathOf(scenePath);
    std::error_code ignored;
    // With the error code given, a file system error counts as "no route" instead of throwing.
    if (!std::filesystem::exists(library.Root() / routePath, ignored)) return;
    Engine::LoadStatus status;
    const Route* route = library.LoadAsset<Route>(routePath, &status);
    if (!route) return;  // the content check has reported why
    const std::string file = library.DisplayName(routePath);
    const Engine::NavMesh* mesh = world.Module<Engine::Navigation>().GetNavMesh();
    // May be null; a waypoint that names a signal is then reported as undeclared.
    const Engine::DI::SignalBus* bus =
        world.Module<Engine::DI::Contexts>().Project().TryResolve<Engine::DI::SignalBus>();

    for (std::size_t i = 0; i < route->Waypoints.size(); ++i) {
        const RouteWaypoint& w = route->Waypoints[i];
        const std::string at = "/Waypoints/" + std::to_string(i);
        auto error = [&](const char* field, std::string message) {
            errors.push_back({file, at + "/" + field, 0, 0, "waypoint \"" + w.Name + "\": " + std::move(message)});
        };
        // Without a mesh there is nothing to compare with, and Straight waypoints are walked to
        // without it.
        if (mesh && w.HasPosition() && !w.Straight) {
            Engine::Vector3 onMesh;
            // The nearest mesh point may be off by the radius across and 1.5 m in height, the same
            // reach the player uses. With a radius of 0.6, an offset of 0.3 and 0.4 gives 0.5 and
            // passes; 0.5 and 0.5 gives about 0.71 and fails.
            const bool on = mesh->SamplePosition(w.Position, onMesh) &&
                            std::hypot(onMesh.x - w.Position.x, onMesh.z - w.Position.z) <= w.Radius &&
                            std::abs(onMesh.y - w.Position.y) <= 1.5f;
            if (!on) error("Position", "is not on the navigation mesh of " + scenePath + " (or mark it Straight)");
        }
        // Inactive objects count here, since play may switch them on later.
        if (!w.Target.empty() && !FindScenePath(world, w.Target, true))
            error("Target", "there is no object \"" + w.Target + "\" in " + scenePath);
        if (!w.Object.empty() && !FindScenePath(world, w.Object, true))
            error("Object", "there is no object \"" + w.Object + "\" in " + scenePath);
        if (!w.Signal.empty() && (!bus || !bus->IsDeclared(w.Signal)))
            error("Signal", "no signal collection declares \"" + w.Signal + "\"");
        if (!w.Item.empty()) {
            Engine::LoadStatus item;
            if (!library.LoadAsset<InventorySystem::BaseItemData>(w.Item, &item))
                error("Item", "\"" + w.Item + "\" is no item: " + item.Message());
        }
    }
}

}  // namespace Velkor::Autoplay
