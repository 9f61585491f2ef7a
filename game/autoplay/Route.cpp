/*
 * Turns the text of a route file into data the test player can act on. One table ties the move
 * names to the enum, and lookups in both directions and the list in the error message read from
 * it. Validation goes through the waypoints in order and throws at the first fault, with the
 * field's path in the error, so a route that passes has a known move, a positive time and radius
 * and the fields its move needs. A route's file name is derived from that of its level.
 */
#include "game/autoplay/Route.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/content/TypeRegistry.h"

namespace Velkor::Autoplay {

namespace {

// Initialising this constant is what registers Route with the type registry.
const auto kRegistered = Engine::RegisterType<Route>();

// The count has to match the rows: with a larger one the spare rows would have empty names, and an
// empty move name would be found as a known move.
constexpr std::array<std::pair<RouteMove, std::string_view>, 11> kMoves{{
    {RouteMove::Walk, "Walk"},
    {RouteMove::Run, "Run"},
    {RouteMove::Jump, "Jump"},
    {RouteMove::Slide, "Slide"},
    {RouteMove::WallRunLeft, "WallRunLeft"},
    {RouteMove::WallRunRight, "WallRunRight"},
    {RouteMove::WaitForSignal, "WaitForSignal"},
    {RouteMove::Interact, "Interact"},
    {RouteMove::Answer, "Answer"},
    {RouteMove::Click, "Click"},
    {RouteMove::UseItem, "UseItem"},
}};

std::string KnownMoves() {
    std::string known;
    for (const auto& [move, name] : kMoves) known += (known.empty() ? "" : ", ") + std::string(name);
    return known;
}

}  // namespace

std::optional<RouteMove> RouteMoveFromName(std::string_view name) {
    for (const auto& [move, text] : kMoves)
        if (text == name) return move;
    return std::nullopt;
}

std::string_view RouteMoveName(RouteMove move) {
    for (const auto& [kind, text] : kMoves)
        if (kind == move) return text;
    return "?";
}

bool IsInPlace(RouteMove move) {
    return move == RouteMove::WaitForSignal || move == RouteMove::Answer || move == RouteMove::Click ||
           move == RouteMove::UseItem;
}

void Route::OnValidate() {
    if (Waypoints.empty()) throw Engine::FieldError("Waypoints", "a route needs at least one waypoint");
    for (std::size_t i = 0; i < Waypoints.size(); ++i) {
        const RouteWaypoint& w = Waypoints[i];
        const std::string at = "Waypoints/" + std::to_string(i) + "/";
        auto fail = [&](const char* field, const std::string& message) {
            throw Engine::FieldError(at + field, "waypoint \"" + w.Name + "\": " + message);
        };
        if (w.Name.empty()) fail("Name", "the name is empty");
        // Only earlier waypoints are compared, so the error lands on the later of a pair: if 0 and
        // 2 share a name, it is reported at Waypoints/2 and mentions Waypoints/0.
        for (std::size_t j = 0; j < i; ++j)
            if (Waypoints[j].Name == w.Name) fail("Name", "the name is given to Waypoints/" + std::to_string(j) + " too");
        // The name is looked up directly because Kind() turns an unknown one into Run. A failed
        // lookup throws, so *move is valid from the next line on.
        const std::optional<RouteMove> move = RouteMoveFromName(w.Move);
        if (!move) fail("Move", "\"" + w.Move + "\" is none of " + KnownMoves());
        // The negated form refuses NaN as well, which "Time <= 0" would let through.
        if (!(w.Time > 0.0f)) fail("Time", "must be more than 0 seconds");
        if (!(w.Radius > 0.0f)) fail("Radius", "must be more than 0 metres");
        const bool finite = std::isfinite(w.Position.x) && std::isfinite(w.Position.y) && std::isfinite(w.Position.z);
        // HasPosition looks at x alone, so a position with a good x and an infinite y is caught
        // here.
        if (w.HasPosition() && !finite) fail("Position", "must be finite");
        if (IsInPlace(*move) && w.HasPosition()) fail("Position", w.Move + " is made on the spot and takes no Position");
        if (!IsInPlace(*move) && !w.HasPosition()) fail("Position", w.Move + " needs a Position");
        if (*move == RouteMove::WaitForSignal && w.Signal.empty()) fail("Signal", "WaitForSignal needs a Signal");
        if (*move == RouteMove::Answer && w.Element.empty()) fail("Element", "Answer needs an Element");
        if (*move == RouteMove::UseItem && w.Item.empty()) fail("Item", "UseItem needs an Item");
        if (*move == RouteMove::UseItem && w.Object.empty()) fail("Object", "UseItem needs the Object of the use button");
        // The two tests are equal when both fields are empty or both are filled, and either case
        // is an error.
        if (*move == RouteMove::Click && w.Element.empty() == w.Object.empty())
            fail("Element", "Click needs exactly one of Element and Object");
    }
}

std::string RoutePathOf(std::string_view scenePath) {
    std::string path(scenePath);
    // "levels/Yard.json" has 16 characters and is cut to the 11 of "levels/Yard". A path without
    // that ending is kept whole.
    if (path.ends_with(".json")) path.resize(path.size() - 5);
    return path + ".route.json";
}

}  // namespace Velkor::Autoplay
