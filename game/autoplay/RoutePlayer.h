#pragma once
/// The test player of `velkor run --autoplay`: follows each level's route (Route.h) by pressing what
/// a person presses on keyboard and mouse (the named axes and buttons, mouse looks, fingers on
/// screen buttons), never by moving anything itself. Between waypoints it walks the navigation
/// mesh's path (or straight, where the route says so or there is no mesh); a live zombie within
/// reach stops it, and it faces the zombie until the combat's swing has felled it.
///
/// Where it is on the route goes to the trace ("route.*", docs/trace.md). A waypoint not done in
/// its time fails the run: the failure callback gets a message naming the level, the waypoint and
/// where the player stands, and the player lets go of everything.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/navigation/NavMesh.h"
#include "game/autoplay/Route.h"

namespace Engine {
class World;
namespace DI {
class SignalBus;
}
}  // namespace Engine

namespace Velkor::EntitySystem {
class Player;
}

namespace Velkor::Autoplay {

using EntitySystem::Player;

class RoutePlayer final : public Engine::InputSource {
public:
    using FailureHandler = std::function<void(const std::string& message)>;

    RoutePlayer(Engine::World& world, FailureHandler onFailure);
    ~RoutePlayer() override;
    RoutePlayer(const RoutePlayer&) = delete;
    RoutePlayer& operator=(const RoutePlayer&) = delete;

    void Poll(Engine::Input& input) override;

    bool Failed() const { return m_failed; }
    /// The level being played has a route, and every waypoint of it is done.
    bool RouteDone() const { return m_route && m_index >= m_route->Waypoints.size(); }

private:
    struct SignalWatch {
        std::string key;
        double lastFire = -1.0;
        Engine::World* world = nullptr;
        void Fired();
    };

    void StartLevel(const std::string& scenePath);
    void StopWatching();
    void LetGo(Engine::Input& input);
    void Fail(const std::string& why, const Engine::Vector3& at);
    void Done(const Engine::Vector3& at);

    /// Each returns true when the current waypoint is done.
    bool Travel(Engine::Input& input, Player& player, const RouteWaypoint& waypoint);
    bool Arrive(Engine::Input& input, Player& player, const RouteWaypoint& waypoint);
    bool Press(Engine::Input& input, const Engine::UIClickRequest& request);
    bool UseItem(Engine::Input& input, const RouteWaypoint& waypoint);
    bool FightNearestZombie(Engine::Input& input, Player& player);

    /// Moves towards `target` along the ground (axes in the body's frame), turning to face the way.
    void Steer(Engine::Input& input, Player& player, const Engine::Vector3& target, bool run, bool straight);
    /// Mouse moves that turn the view towards `point`; answers the angle left (degrees).
    float Look(Engine::Input& input, Player& player, const Engine::Vector3& point, bool level);
    void Tap(Engine::Input& input, const char* button);
    void Hold(Engine::Input& input, const char* button, bool held);

    Engine::World& m_world;
    FailureHandler m_onFailure;
    std::string m_level;
    std::string m_routePath;
    const Route* m_route = nullptr;
    std::size_t m_index = 0;
    double m_waypointStart = 0.0;
    double m_previousStart = 0.0;
    int m_phase = 0;  // steps inside a waypoint: arrival, the press that follows
    bool m_failed = false;
    bool m_levelStarted = false;
    /// The wall side a wall run leans to until the next waypoint is reached (−1 left, +1 right).
    float m_wallLean = 0.0f;
    std::vector<Engine::KeyCode> m_taps;  // released at the next poll
    std::vector<Engine::KeyCode> m_held;
    std::vector<std::pair<int, Engine::Vector2>> m_lifts;  // fingers to lift at the next poll
    std::vector<std::unique_ptr<SignalWatch>> m_watches;
    Engine::DI::SignalBus* m_bus = nullptr;
    Engine::NavMeshPath m_path;
    std::uint32_t m_pathMesh = 0;
    int m_pathAge = 0;
    Engine::Vector3 m_pathTarget{0.0f};
    std::uint64_t m_engaged = 0;  // the zombie last faced (its object's id), for the trace
};

}  // namespace Velkor::Autoplay
