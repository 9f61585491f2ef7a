#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "velkor_autoplay_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<nlohmann::json> Lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<nlohmann::json> OfKind(const std::vector<nlohmann::json>& lines, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& line : lines)
        if (line["kind"] == kind) found.push_back(line);
    return found;
}

struct Result {
    int code;
    std::string err;
};
Result last;  // the last autoplay run's
Result Velkor(const std::string& arguments) {
    const std::string out = Temp("stdout.txt"), err = Temp("stderr.txt");
    const std::string command = "\"" VELKOR_EXECUTABLE "\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err)};
}

// A level played by its route from a fresh store; answers the trace.
std::vector<nlohmann::json> Autoplay(const std::string& content, const std::string& scene = "levels/TrainingYard.json",
                                     const std::string& extra = "") {
    fs::remove(Temp("store.sqlite"));
    const std::string trace = Temp("trace.jsonl");
    last = Velkor("run --autoplay --scene " + scene + " --seconds 60 --content \"" + content +
                  "\" --store \"" + Temp("store.sqlite") + "\" --analytics \"" + Temp("queue.jsonl") + "\" --trace \"" +
                  trace + "\" " + extra);
    return Lines(Slurp(trace));
}

// A copy of the shipped content (which refuses links out of itself) with the yard's route replaced.
struct ContentWithRoute {
    fs::path root;
    ContentWithRoute(const std::string& name, const std::string& route,
                     const std::string& file = "levels/TrainingYard.route.json")
        : root(Temp(name)) {
        fs::remove_all(root);
        fs::copy(VELKOR_CONTENT_DIR, root, fs::copy_options::recursive);
        std::ofstream(root / file) << route;
    }
    ~ContentWithRoute() { fs::remove_all(root); }
};

}  // namespace

// The shipped route crosses the whole course with its moves made by the keys a person presses:
// both wall runs and the slide happen, every waypoint in order, and the run ends well.
TEST(Autoplay, TheYardIsCrossedByItsRouteWithEveryMoveMade) {
    const auto route = nlohmann::json::parse(Slurp(VELKOR_CONTENT_DIR "/levels/TrainingYard.route.json"));
    const auto lines = Autoplay(VELKOR_CONTENT_DIR);
    ASSERT_EQ(last.code, 0) << last.err;
    const auto done = OfKind(lines, "route.waypoint");
    ASSERT_EQ(done.size(), route["Waypoints"].size());
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i]["index"], i);
        EXPECT_EQ(done[i]["name"], route["Waypoints"][i]["Name"]);
    }
    EXPECT_EQ(OfKind(lines, "route.end").size(), 1u);
    int wallRuns = 0, slides = 0;
    for (const auto& state : OfKind(lines, "movement.state")) {
        wallRuns += state["state"] == "WallRunState";
        slides += state["state"] == "SlideCrouchState";
    }
    EXPECT_EQ(wallRuns, 2);
    EXPECT_EQ(slides, 1);
    EXPECT_GE(done.back()["position"][2].get<double>(), 96.0);  // on the safe pad at the far end
}

// In the arena the route walks round a pillar on the navigation mesh, and every zombie that comes
// within reach on the way is faced and felled by the weapon's own swing before the walk goes on.
TEST(Autoplay, ZombiesInReachAreFoughtOnTheWay) {
    const auto lines = Autoplay(VELKOR_CONTENT_DIR, "levels/tests/ZombieArena.json");
    ASSERT_EQ(last.code, 0) << last.err;
    EXPECT_EQ(OfKind(lines, "route.end").size(), 1u);
    const auto fights = OfKind(lines, "route.fight");
    const auto deaths = OfKind(lines, "zombie.death");
    EXPECT_EQ(deaths.size(), 4u);  // the spawner's three walkers and the loner
    ASSERT_EQ(fights.size(), deaths.size());
    for (std::size_t i = 0; i < deaths.size(); ++i)
        EXPECT_EQ(fights[i]["zombie"].get<std::string>().ends_with(deaths[i]["zombie"].get<std::string>()), true)
            << fights[i] << " " << deaths[i];
    EXPECT_TRUE(OfKind(lines, "player.death").empty());
}

// A waypoint out of reach in its time ends the run with exit code 5 and says where things stood.
TEST(Autoplay, AWaypointNotDoneInTimeFailsTheRunNamingLevelWaypointAndPosition) {
    const ContentWithRoute content("late", R"({"$type": "Route", "Waypoints": [
        {"Name": "start", "Position": [0, 0, 1], "Move": "Walk", "Time": 3},
        {"Name": "too far", "Position": [0, 0, 60], "Move": "Walk", "Time": 2, "Straight": true}]})");
    const auto lines = Autoplay(content.root.string());
    EXPECT_EQ(last.code, 5);
    EXPECT_NE(last.err.find("velkor: autoplay: levels/TrainingYard.json: waypoint 1 \"too far\" (Walk) was not done "
                            "in its 2 s; the player is at ("),
              std::string::npos)
        << last.err;
    const auto failed = OfKind(lines, "route.failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["name"], "too far");
    const double z = failed[0]["position"][2];
    EXPECT_GT(z, 3.0);  // it walked on towards the waypoint until the time was up
    EXPECT_LT(z, 12.0);
    ASSERT_FALSE(OfKind(lines, "run.end").empty());
    EXPECT_EQ(OfKind(lines, "run.end")[0]["reason"], "the autoplay failed");
}

// Validation loads the yard and holds its route against it; a route that does not read is named
// by file and pointer too.
TEST(Autoplay, ValidateChecksRoutesAgainstTheirLevel) {
    {
        const ContentWithRoute content("targets", R"({"$type": "Route", "Waypoints": [
            {"Name": "talk", "Position": [0, 0, 1], "Move": "Interact", "Target": "Nobody"},
            {"Name": "gate", "Move": "WaitForSignal", "Signal": "Nowhere:1:Opened"},
            {"Name": "press", "Move": "Click", "Object": "HUD/No Such Button"}]})");
        const Result result = Velkor("validate \"" + content.root.string() + "\"");
        EXPECT_EQ(result.code, 1);
        for (const char* wanted : {"TrainingYard.route.json#/Waypoints/0/Target: waypoint \"talk\": there is no object \"Nobody\"",
                                   "#/Waypoints/1/Signal: waypoint \"gate\": no signal collection declares \"Nowhere:1:Opened\"",
                                   "#/Waypoints/2/Object: waypoint \"press\": there is no object \"HUD/No Such Button\""})
            EXPECT_NE(result.err.find(wanted), std::string::npos) << wanted << "\n" << result.err;
    }
    {
        // Inside the arena's pillar: off the navigation mesh, unless walked straight at.
        const ContentWithRoute content("offMesh", R"({"$type": "Route", "Waypoints": [
            {"Name": "in the pillar", "Position": [6, 0, 6], "Move": "Walk"},
            {"Name": "at the pillar", "Position": [6, 0, 6], "Move": "Walk", "Straight": true},
            {"Name": "beside it", "Position": [8, 0, 8], "Move": "Walk"}]})",
                                       "levels/tests/ZombieArena.route.json");
        const Result result = Velkor("validate \"" + content.root.string() + "\"");
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("ZombieArena.route.json#/Waypoints/0/Position: waypoint \"in the pillar\": is not on "
                                  "the navigation mesh of levels/tests/ZombieArena.json"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("#/Waypoints/1/"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("#/Waypoints/2/"), std::string::npos) << result.err;
    }
    {
        const ContentWithRoute content("unread", R"({"$type": "Route", "Waypoints": [{"Name": "a", "Move": "Fly"}]})");
        const Result result = Velkor("validate \"" + content.root.string() + "\"");
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("TrainingYard.route.json#/Waypoints/0/Move"), std::string::npos) << result.err;
    }
}

// The test player presses keys: a phone's touch controls are not what it plays.
TEST(Autoplay, RefusesThePhone) {
    const Result result = Velkor("run --autoplay --phone --frames 1");
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("--autoplay plays with keyboard and mouse"), std::string::npos) << result.err;
}
