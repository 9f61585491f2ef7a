/*
 * Checks the route reader on JSON text written in the tests: one route that uses several kinds of
 * move must load with its fields and defaults, and a table of faulty routes must each be refused
 * with a precise message. Both tests wrap their waypoints with RouteOf and load them through Read,
 * which returns null on refusal and passes the reader's message back.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/content/internal/Builders.h"
#include "engine/core/World.h"
#include "game/autoplay/Route.h"

using namespace Velkor::Autoplay;

namespace {

// The route in `text`, read as a route file is; `error` gets the reader's message when it refuses.
const Route* Read(Engine::World& world, const std::string& text, std::string& error) {
    Engine::LoadStatus status;
    // The path passed here is the one refusal messages quote, and the second test searches for its
    // file name.
    Engine::DataAsset* asset = Engine::ContentInternal::LibraryAccess::ReadAsset(
        world.Module<Engine::ContentLibrary>(), "levels/Yard.route.json", text, &status);
    error = status.Message();
    // Casting null gives null, and so does an asset of another type, so callers check a single
    // pointer. The tests do not free the result and keep the world alive while they look at it.
    return dynamic_cast<const Route*>(asset);
}

// Takes the waypoint objects with the commas between them but without the brackets.
std::string RouteOf(const std::string& waypoints) { return R"({"$type": "Route", "Waypoints": [)" + waypoints + "]}"; }

}  // namespace

TEST(Route, ReadsEveryMoveWithItsFieldsAndDefaults) {
    Engine::World world;
    std::string error;
    const Route* route = Read(world, RouteOf(R"(
        {"Name": "ledge", "Position": [0, 0, 8.6], "Move": "Jump", "Straight": true},
        {"Name": "talk", "Position": [1, 0, 2], "Move": "Interact", "Target": "Instructor", "Time": 5, "Radius": 1},
        {"Name": "answer", "Move": "Answer", "Element": "Answer0"},
        {"Name": "gate", "Move": "WaitForSignal", "Signal": "Gates:1:Opened"},
        {"Name": "bandage", "Move": "UseItem", "Item": "items/Bandage.json", "Object": "HUD/Inventory/Use"})"),
                              error);
    ASSERT_NE(route, nullptr) << error;
    // Asserted rather than expected, because the checks below index up to waypoint 3.
    ASSERT_EQ(route->Waypoints.size(), 5u);
    const RouteWaypoint& ledge = route->Waypoints[0];
    EXPECT_EQ(ledge.Kind(), RouteMove::Jump);
    EXPECT_TRUE(ledge.HasPosition() && ledge.Straight);
    // The ledge gives neither Time nor Radius, so these two values are the defaults.
    EXPECT_EQ(ledge.Time, 20.0f);
    EXPECT_EQ(ledge.Radius, 0.6f);
    EXPECT_EQ(route->Waypoints[1].Target, "Instructor");
    // Answer acts on an interface element, so its waypoint was written without a Position.
    EXPECT_FALSE(route->Waypoints[2].HasPosition());
    EXPECT_EQ(route->Waypoints[3].Kind(), RouteMove::WaitForSignal);
    EXPECT_EQ(RoutePathOf("levels/Yard.json"), "levels/Yard.route.json");
}

// Each refusal names the file, the field's pointer and the waypoint.
TEST(Route, RefusesWhatThePlayerCouldNotFollow) {
    const struct {
        const char* waypoints;
        // Indices count from 0: a name used twice is reported at the second waypoint, Waypoints/1,
        // and the message points back to Waypoints/0.
        const char* where;
        // Only a fragment of the message, so its other wording can change without breaking the
        // test.
        const char* says;
    } cases[] = {
        {R"({"Name": "a", "Position": [0, 0, 1], "Move": "Fly"})", "#/Waypoints/0/Move", "\"Fly\" is none of Walk, Run"},
        {R"({"Name": "a", "Position": [0, 0, 1]}, {"Name": "a", "Position": [0, 0, 2]})", "#/Waypoints/1/Name",
         "the name is given to Waypoints/0 too"},
        {R"({"Name": "", "Position": [0, 0, 1]})", "#/Waypoints/0/Name", "the name is empty"},
        {R"({"Name": "a", "Position": [0, 0, 1], "Time": 0})", "#/Waypoints/0/Time", "more than 0 seconds"},
        {R"({"Name": "a", "Position": [0, 0, 1], "Radius": -1})", "#/Waypoints/0/Radius", "more than 0 metres"},
        {R"({"Name": "a", "Move": "Walk"})", "#/Waypoints/0/Position", "Walk needs a Position"},
        {R"({"Name": "a", "Position": [0, 0, 1], "Move": "Answer", "Element": "X"})", "#/Waypoints/0/Position",
         "takes no Position"},
        {R"({"Name": "a", "Move": "WaitForSignal"})", "#/Waypoints/0/Signal", "needs a Signal"},
        {R"({"Name": "a", "Move": "Click", "Element": "X", "Object": "Y"})", "#/Waypoints/0/Element",
         "exactly one of Element and Object"},
        {R"({"Name": "a", "Move": "UseItem", "Item": "items/Key.json"})", "#/Waypoints/0/Object", "use button"},
        {R"({"Name": "a", "Position": [0, 0, 1], "Speed": 3})", "", "Speed"},
        {"", "#/Waypoints", "at least one waypoint"},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps one refused route from affecting the next.
        Engine::World world;
        std::string error;
        EXPECT_EQ(Read(world, RouteOf(c.waypoints), error), nullptr) << c.waypoints;
        // File name and pointer are searched as one string, so the pointer must follow the name
        // directly.
        EXPECT_NE(error.find("Yard.route.json" + std::string(c.where)), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}
