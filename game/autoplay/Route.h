#pragma once
/// A level's route for the test player (`velkor run --autoplay`): the waypoints to reach in order,
/// each with the move to make there. It sits beside its level as "<level>.route.json":
///
///     {"$type": "Route", "Waypoints": [
///       {"Name": "ledge", "Position": [0, 1, 10.5], "Move": "Run", "Time": 8},
///       {"Name": "gap", "Position": [0, 1, 15.6], "Move": "Jump"},
///       {"Name": "gate", "Move": "WaitForSignal", "Signal": "Gates:1:Opened"}]}
///
/// docs/routes.md describes the moves and their fields.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"
#include "engine/core/Math.h"

namespace Velkor::Autoplay {

enum class RouteMove {
    Walk,
    Run,
    Jump,
    Slide,
    WallRunLeft,
    WallRunRight,
    WaitForSignal,
    Interact,
    Answer,
    Click,
    UseItem,
};

std::optional<RouteMove> RouteMoveFromName(std::string_view name);
std::string_view RouteMoveName(RouteMove move);
/// Moves made on the spot: they need no position (the player stays where the last one left it).
bool IsInPlace(RouteMove move);

struct RouteWaypoint {
    std::string Name;
    /// Where to go (metres); moves in place have none (left unset: not a number).
    Engine::Vector3 Position{std::numeric_limits<float>::quiet_NaN()};
    std::string Move = "Run";
    /// Seconds of game time from the previous waypoint to this one done.
    float Time = 20.0f;
    /// Reached within this distance across (metres), and 1.5 m up or down.
    float Radius = 0.6f;
    /// Walked straight at, not along the navigation mesh (a ledge, a gap, a wall).
    bool Straight = false;
    /// Interact: the scene path of the object to face (empty: straight ahead).
    std::string Target;
    /// WaitForSignal: the signal's key ("collection:id:name", as the trace's "signal" shows it).
    std::string Signal;
    /// Answer, Click: the displayed element's name to press.
    std::string Element;
    /// Click: the scene path of the object to press instead of an element; UseItem: the use button's.
    std::string Object;
    /// UseItem: the item's asset path; its slot on the inventory screen is pressed, then `Object`.
    std::string Item;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("Position", Position);
        v.Field("Move", Move);
        v.Field("Time", Time);
        v.Field("Radius", Radius);
        v.Field("Straight", Straight);
        v.Field("Target", Target);
        v.Field("Signal", Signal);
        v.Field("Element", Element);
        v.Field("Object", Object);
        v.Field("Item", Item);
    }
    RouteMove Kind() const { return RouteMoveFromName(Move).value_or(RouteMove::Run); }
    bool HasPosition() const { return !std::isnan(Position.x); }
};

class Route final : public Engine::DataAsset {
public:
    std::vector<RouteWaypoint> Waypoints;

    void Reflect(Engine::FieldVisitor& v) { v.Field("Waypoints", Waypoints); }
    /// No waypoints, an empty or repeated name, an unknown move, a time or radius that is not
    /// positive, a walking move without a position (or an in-place one with it), and a move without
    /// the field it needs are errors naming the waypoint.
    void OnValidate() override;
};

/// The route file of a level's scene path: "levels/Yard.json" gives "levels/Yard.route.json".
std::string RoutePathOf(std::string_view scenePath);

}  // namespace Velkor::Autoplay
