// Feeds any text to the route reader. Beyond not crashing: a route that reads keeps the promises
// the test player relies on, and the player itself, dropped into a world with no level, only waits.
#include <cstdint>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/Builders.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/autoplay/Route.h"
#include "game/autoplay/RoutePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text is a copy with its own length, so input that is empty or holds zero bytes reaches
    // the reader whole.
    const std::string text(reinterpret_cast<const char*>(data), size);
    using FuzzTypes::Check;
    using namespace Velkor::Autoplay;
    Engine::World world;
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    library.SetRoot(VELKOR_FUZZ_ROOT);
    Engine::DataAsset* asset = Engine::ContentInternal::LibraryAccess::ReadAsset(library, "fuzz.route.json", text, nullptr);
    const auto* route = dynamic_cast<const Route*>(asset);
    // Text that does not read, or that reads as some other kind of asset, ends the run here
    // without a complaint.
    if (!route) return 0;
    Check(!route->Waypoints.empty(), "a route without waypoints was read", text);
    std::set<std::string> names;
    for (const RouteWaypoint& w : route->Waypoints) {
        Check(names.insert(w.Name).second && !w.Name.empty(), "a waypoint name is empty or repeated", text);
        Check(RouteMoveFromName(w.Move).has_value(), "an unknown move was read", text);
        // Written as "more than zero" so that a NaN, for which the comparison is false, is
        // reported too.
        Check(w.Time > 0.0f && w.Radius > 0.0f, "a time or radius that is not positive was read", text);
        // Exactly one of the two must hold: Walk gives false != true and passes, while Click with
        // a position gives true != true and is reported.
        Check(IsInPlace(w.Kind()) != w.HasPosition(), "a move's position does not fit the move", text);
    }
    bool failed = false;
    RoutePlayer player(world, [&failed](const std::string&) { failed = true; });
    Engine::Input& input = world.Module<Engine::Input>();
    input.AddSource(player);
    for (int frame = 0; frame < 3; ++frame) world.Step(1.0f / 60.0f);
    // The input system was handed the player itself, which is destroyed before the world, so it is
    // taken out first.
    input.RemoveSource(player);
    Check(!failed, "the test player failed in a world without a level", text);
    return 0;
}
