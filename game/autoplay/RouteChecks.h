#pragma once
/// What a route needs of its level, checked against the level as it loaded (its navigation mesh,
/// its objects, the project's signals): `velkor validate` runs it for every level of the build list.

#include <string>
#include <vector>

#include "engine/content/ContentError.h"

namespace Engine {
class GameObject;
class World;
}  // namespace Engine

namespace Velkor::Autoplay {

/// The scene object at a path of names ("HUD/Inventory/Use"), inactive ones too when asked; null
/// when there is none.
Engine::GameObject* FindScenePath(const Engine::World& world, const std::string& path, bool includeInactive);

/// Appends an error for each waypoint of the route of `scenePath` (when it has one) that its level
/// cannot serve: off the navigation mesh, a target or button object that is not there, a signal
/// that is not declared, an item that does not load. `world` has the level loaded and started.
void CheckRouteAgainstLevel(Engine::World& world, const std::string& scenePath,
                            std::vector<Engine::ContentError>& errors);

}  // namespace Velkor::Autoplay
