/*
 * Plays a level by driving the input system as a person would, with keys, axes, mouse movement and
 * finger presses. Each Poll first ends the short presses of the one before, notices a change of
 * scene, and then either fights a close zombie or works on the current waypoint. Travel steers
 * until the waypoint is reached and Arrive makes its move; moves made on the spot skip the
 * steering. Done steps to the next waypoint, and one that outlasts its time ends the play through
 * Fail. The waypoint index, the phase within a waypoint and the two start times carry the progress
 * between polls.
 */
#include "game/autoplay/RoutePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/content/ContentLibrary.h"
#include "engine/core/CallbackGuard.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/di/SignalBus.h"
#include "engine/navigation/Navigation.h"
#include "engine/trace/Trace.h"
#include "game/autoplay/RouteChecks.h"
#include "game/dialogs/DialogView.h"
#include "game/entities/Player.h"
#include "game/entities/Zombie.h"
#include "game/inventory/InventoryViews.h"
#include "game/ui/UISelector.h"
#include "game/vitals/Health.h"

namespace Velkor::Autoplay {

namespace {

using EntitySystem::Zombie;
using Engine::Vector2;
using Engine::Vector3;

/// A zombie this close across stops the walk and is fought; the weapons reach about 2 m from the head.
constexpr float kEngageDistance = 2.4f;
/// Closer than this the player stops walking at a zombie it fights.
constexpr float kStandOff = 1.3f;
/// Reached: within the waypoint's radius across and this much up or down.
constexpr float kReachHeight = 1.5f;
/// Degrees turned at most per frame, and the mouse pixels a degree of turn takes (0.1 of the
/// "Mouse X" axis per pixel, two degrees per unit at the shipped sensitivity).
constexpr float kMaxTurn = 12.0f;
// One pixel turns 0.1 * 2 = 0.2 degrees, hence 5 pixels a degree; the largest turn of 12 degrees
// is 60 pixels.
constexpr float kPixelsPerDegree = 5.0f;
/// Faced: an interaction or a press waits for the view to be this close to its target.
constexpr float kFacedDegrees = 4.0f;
/// Frames a navigation path is kept before it is asked for again.
constexpr int kPathFrames = 15;
/// Where a body is aimed at, above its feet.
constexpr float kChestHeight = 1.2f;

float Degrees(float radians) { return radians * 57.2957795f; }

Vector3 Flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }

nlohmann::json Point(const Vector3& p) { return {p.x, p.y, p.z}; }

// The buffer bounds the text: snprintf cuts a longer one off instead of running past the end.
std::string Describe(const Vector3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

// An input file without the axis has nothing to hold (a bare world's).
void Axis(Engine::Input& input, std::string_view name, std::optional<float> value) {
    if (input.HasAxis(name)) input.SetAxisOverride(name, value);
}

bool Alive(const Zombie& zombie) {
    return zombie.IsWired() && !zombie.Health().IsDeath() && zombie.GetGameObject().ActiveInHierarchy();
}

}  // namespace

// Keeps just the latest time; Travel decides whether that is recent enough for the waypoint.
void RoutePlayer::SignalWatch::Fired() { lastFire = world->GetTime().TimeSinceStart(); }

RoutePlayer::RoutePlayer(Engine::World& world, FailureHandler onFailure)
    : m_world(world), m_onFailure(std::move(onFailure)) {}

RoutePlayer::~RoutePlayer() { StopWatching(); }

// The bus holds raw pointers to the watches, so they are unsubscribed before they are destroyed.
// The callback is bound from the same object and method as in StartLevel, so that the bus can
// match it. May be called with nothing subscribed.
void RoutePlayer::StopWatching() {
    if (m_bus)
        for (const auto& watch : m_watches)
            m_bus->Unsubscribe(watch->key, Engine::Callback<void()>::Bind(watch.get(), &SignalWatch::Fired));
    m_watches.clear();
    m_bus = nullptr;
}

void RoutePlayer::StartLevel(const std::string& scenePath) {
    StopWatching();
    m_level = scenePath;
    // Cleared before the early returns below, so that Poll has no route of the old level to follow
    // when the new one has none.
    m_route = nullptr;
    m_index = 0;
    m_phase = 0;
    m_wallLean = 0.0f;
    m_pathMesh = 0;
    m_levelStarted = false;
    m_waypointStart = m_previousStart = m_world.GetTime().TimeSinceStart();
    Engine::Trace& trace = m_world.Module<Engine::Trace>();
    if (scenePath.empty() || m_world.ActiveScene().BuildIndex() == 0) return;  // the boot scene and the title

    m_routePath = RoutePathOf(scenePath);
    Engine::ContentLibrary& library = m_world.Module<Engine::ContentLibrary>();
    std::error_code ignored;
    if (!std::filesystem::exists(library.Root() / m_routePath, ignored)) {
        trace.Write("route.none", {{"level", scenePath}, {"route", m_routePath}});
        return;
    }
    Engine::LoadStatus status;
    m_route = library.LoadAsset<Route>(m_routePath, &status);
    if (!m_route) {
        // StartLevel does not reset this flag, so a route that cannot be read also stops the play
        // in the levels that follow.
        m_failed = true;
        trace.Write("route.failed", {{"level", scenePath}, {"reason", status.Message()}});
        m_onFailure("autoplay: " + scenePath + ": the route cannot be read:\n" + status.Message());
        return;
    }
    m_levelStarted = true;
    trace.Write("route.start", {{"level", scenePath}, {"route", m_routePath}, {"waypoints", m_route->Waypoints.size()}});

    // Every signal a waypoint waits for is heard from the start: it may come while walking up.
    m_bus = m_world.Module<Engine::DI::Contexts>().Project().TryResolve<Engine::DI::SignalBus>();
    if (!m_bus) return;
    for (const RouteWaypoint& w : m_route->Waypoints) {
        if (w.Kind() != RouteMove::WaitForSignal) continue;
        // Waypoints that wait for the same key share one watch.
        if (std::any_of(m_watches.begin(), m_watches.end(), [&](const auto& s) { return s->key == w.Signal; })) continue;
        // Held by pointer so that its address stays the same when the vector grows, because the
        // subscription keeps that address.
        auto watch = std::make_unique<SignalWatch>();
        watch->key = w.Signal;
        watch->world = &m_world;
        m_bus->Subscribe(w.Signal, Engine::Callback<void()>::Bind(watch.get(), &SignalWatch::Fired));
        m_watches.push_back(std::move(watch));
    }
}

// Gives the controls back: held keys go up and the axis overrides are lifted, which is not the
// same as holding the axes at 0. Taps and finger presses are not touched, as the next Poll ends
// those. Calling it again is harmless.
void RoutePlayer::LetGo(Engine::Input& input) {
    for (Engine::KeyCode key : m_held) input.ReleaseKey(key);
    m_held.clear();
    Axis(input, "Horizontal", std::nullopt);
    Axis(input, "Vertical", std::nullopt);
}

void RoutePlayer::Tap(Engine::Input& input, const char* button) {
    const Engine::KeyCode key = input.ButtonKey(button);
    // A key that is already down is left alone; otherwise the next Poll would release a key that
    // something else is holding.
    if (key == Engine::KeyCode::None || input.GetKey(key)) return;
    input.PressKey(key);
    m_taps.push_back(key);
}

// Can be called every frame with the wanted state: a key is pressed or released only when that
// differs from m_held. Releasing a button this player did not press does nothing.
void RoutePlayer::Hold(Engine::Input& input, const char* button, bool held) {
    const Engine::KeyCode key = input.ButtonKey(button);
    if (key == Engine::KeyCode::None) return;
    const auto at = std::find(m_held.begin(), m_held.end(), key);
    if (held && at == m_held.end()) {
        input.PressKey(key);
        m_held.push_back(key);
    } else if (!held && at != m_held.end()) {
        input.ReleaseKey(key);
        m_held.erase(at);
    }
}

// Needs a loaded route and an index within it, since the message is built from the current
// waypoint. The index stays put, and m_failed makes later polls only let go.
void RoutePlayer::Fail(const std::string& why, const Vector3& at) {
    m_failed = true;
    const RouteWaypoint& w = m_route->Waypoints[m_index];
    m_world.Module<Engine::Trace>().Write("route.failed", {{"level", m_level},
                                                           {"index", m_index},
                                                           {"name", w.Name},
                                                           {"move", w.Move},
                                                           {"position", Point(at)},
                                                           {"reason", why}});
    m_onFailure("autoplay: " + m_level + ": waypoint " + std::to_string(m_index) + " \"" + w.Name + "\" (" + w.Move +
                ") " + why + "; the player is at " + Describe(at));
}

// The trace is written before the index moves, because it describes the waypoint just finished.
void RoutePlayer::Done(const Vector3& at) {
    const RouteWaypoint& w = m_route->Waypoints[m_index];
    const double now = m_world.GetTime().TimeSinceStart();
    Engine::Trace& trace = m_world.Module<Engine::Trace>();
    trace.Write("route.waypoint", {{"level", m_level},
                                   {"index", m_index},
                                   {"name", w.Name},
                                   {"move", w.Move},
                                   {"position", Point(at)},
                                   {"took", now - m_waypointStart}});
    ++m_index;
    m_phase = 0;
    m_pathMesh = 0;
    // The old start is saved before it is overwritten. A waypoint that began at 10 s and ended at
    // 14 s leaves m_previousStart at 10 and m_waypointStart at 14.
    m_previousStart = m_waypointStart;
    m_waypointStart = now;
    if (m_index == m_route->Waypoints.size()) trace.Write("route.end", {{"level", m_level}, {"route", m_routePath}});
}

void RoutePlayer::Poll(Engine::Input& input) {
    // Taps and presses last from one poll to the next, so the game has a frame in which to see
    // them. They are ended before anything else, so that no early return below can leave one down.
    for (Engine::KeyCode key : m_taps) input.ReleaseKey(key);
    m_taps.clear();
    for (const auto& [finger, at] : m_lifts) input.FingerUp(finger, at);
    m_lifts.clear();

    const std::string& scene = m_world.ActiveScene().Path();
    // Paths are compared, so loading the same scene again carries on at the current waypoint
    // instead of starting the route over.
    if (scene != m_level) {
        LetGo(input);
        StartLevel(scene);
    }
    if (m_failed || !m_route || RouteDone()) return LetGo(input);

    Player* player = m_world.FindObjectOfType<Player>();
    if (!player || !player->Body()) return LetGo(input);
    const Vector3 at = player->Body()->Position();
    const RouteWaypoint& waypoint = m_route->Waypoints[m_index];
    // Tested before death, fights and travel, so the limit runs on through all of them and none
    // can hold up the play for good.
    if (m_world.GetTime().TimeSinceStart() - m_waypointStart > static_cast<double>(waypoint.Time)) {
        LetGo(input);
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", static_cast<double>(waypoint.Time));
        return Fail(std::string("was not done in its ") + limit + " s", at);
    }
    if (player->IsWired() && player->Health().IsDeath()) return LetGo(input);  // the respawn screen is a button's work
    if (!IsInPlace(waypoint.Kind())) {
        // A dialog that opens on the way (a porch's trigger) takes the control: the walk ends there.
        if (m_world.FindObjectOfType<DialogSystem::DialogView>()) {
            LetGo(input);
            return Done(at);
        }
    }
    // A wait for a signal is often a wait for a fight to end (a wave, a horde): the player stands its
    // ground and swings. Screens up (a dialog, a button, the inventory) leave the weapon alone.
    const bool fights = !IsInPlace(waypoint.Kind()) || waypoint.Kind() == RouteMove::WaitForSignal;
    // A fight takes the whole poll. A signal that comes meanwhile is not lost, as its watch has
    // noted the time and Travel finds it once no zombie is near.
    if (fights && FightNearestZombie(input, *player)) return;
    if (Travel(input, *player, waypoint)) Done(at);
}

bool RoutePlayer::FightNearestZombie(Engine::Input& input, Player& player) {
    std::vector<Zombie*> zombies;
    m_world.FindObjectsOfType(zombies);
    const Vector3 at = player.Body()->Position();
    Zombie* nearest = nullptr;
    // Starts at the engage distance and shrinks with each closer zombie, so one search does both
    // the range test and the choice. With zombies at 2.0 and 1.6 m it goes from 2.4 to 2.0 to 1.6
    // and the second is taken; one at exactly 2.4 m is ignored.
    float best = kEngageDistance;
    for (Zombie* zombie : zombies) {
        if (!Alive(*zombie)) continue;
        const Vector3 p = zombie->GetGameObject().GetTransform().Position();
        const float across = glm::length(Flat(p - at));
        if (across < best && std::abs(p.y - at.y) < kReachHeight) {
            best = across;
            nearest = zombie;
        }
    }
    if (!nearest) {
        m_engaged = 0;
        return false;
    }
    const Engine::GameObject& object = nearest->GetGameObject();
    // Index and generation together tell a new object from an older one that had the same index.
    // The fight is traced only when this number changes, not on every frame; 0 stands for no
    // fight.
    const std::uint64_t id = (std::uint64_t{object.HandleIndex()} << 32) | object.HandleGeneration();
    if (id != m_engaged) {
        m_engaged = id;
        m_world.Module<Engine::Trace>().Write(
            "route.fight", {{"level", m_level}, {"zombie", Engine::ObjectPath(object)}, {"distance", best}});
    }
    const Vector3 p = object.GetTransform().Position();
    Look(input, player, p + Vector3(0.0f, kChestHeight, 0.0f), false);
    Hold(input, "Run", false);
    if (best > kStandOff)
        Steer(input, player, p, false, true);
    else {
        // Zero is an override that makes the player stand still, whereas an empty value would hand
        // the axis back.
        Axis(input, "Horizontal", 0.0f);
        Axis(input, "Vertical", 0.0f);
    }
    return true;
}

// Works on the waypoint for one frame and returns true once it is done; false means to try again
// on the next poll.
bool RoutePlayer::Travel(Engine::Input& input, Player& player, const RouteWaypoint& waypoint) {
    const RouteMove move = waypoint.Kind();
    if (IsInPlace(move)) {
        LetGo(input);
        switch (move) {
            case RouteMove::WaitForSignal: {
                // A signal counts from the start of the previous waypoint, because it may fire on
                // the way here. If that one began at 10 s and this one at 14 s, a signal at 12 s
                // ends the wait at once, while one from 9 s does not.
                for (const auto& watch : m_watches)
                    if (watch->key == waypoint.Signal && watch->lastFire >= m_previousStart) return true;
                return false;
            }
            case RouteMove::Answer:
                return Answer(input, waypoint.Answer);
            case RouteMove::Click:
                return Press(input, {.object = waypoint.Object, .element = waypoint.Element, .document = {}});
            case RouteMove::UseItem:
                return UseItem(input, waypoint);
            default:
                return false;
        }
    }
    // The view turns with the mouse only while the cursor is locked, as a person locks it.
    if (input.CursorLockState() != Engine::CursorLockMode::Locked) Tap(input, "CursorLock");

    const Vector3 at = player.Body()->Position();
    const Vector3 to = waypoint.Position;
    const bool reached = glm::length(Flat(to - at)) <= waypoint.Radius && std::abs(to.y - at.y) <= kReachHeight;
    // Once an arrival has begun, the phase keeps it going even if the player drifts out of the
    // radius.
    if (reached || m_phase > 0) return Arrive(input, player, waypoint);
    // Walk and Interact are approached at a walk; the other moves that have a position are run up
    // to.
    const bool run = move != RouteMove::Walk && move != RouteMove::Interact;
    Steer(input, player, to, run, waypoint.Straight);
    return false;
}

// Makes the waypoint's move now that the player is there. Jumps, slides and wall runs are done as
// soon as the key is tapped, so steering towards the next waypoint begins while the move is still
// under way.
bool RoutePlayer::Arrive(Engine::Input& input, Player& player, const RouteWaypoint& waypoint) {
    switch (waypoint.Kind()) {
        case RouteMove::Jump:
            Tap(input, "KeyboardJump");
            m_wallLean = 0.0f;
            return true;
        case RouteMove::Slide:
            Tap(input, "KeyboardCrouch");
            m_wallLean = 0.0f;
            return true;
        case RouteMove::WallRunLeft:
        case RouteMove::WallRunRight:
            Tap(input, "KeyboardJump");
            // The lean outlasts this waypoint: Steer adds it on the way to the next one, and a
            // later jump, slide, walk or run sets it back to 0.
            m_wallLean = waypoint.Kind() == RouteMove::WallRunLeft ? -1.0f : 1.0f;
            return true;
        case RouteMove::Interact: {
            // From now on Travel comes straight here, so the player stands and turns over as many
            // polls as facing the target takes.
            m_phase = 1;
            Axis(input, "Horizontal", 0.0f);
            Axis(input, "Vertical", 0.0f);
            Hold(input, "Run", false);
            if (!waypoint.Target.empty()) {
                // Only active objects count, since the player is to face something that is there
                // now.
                const Engine::GameObject* target = FindScenePath(m_world, waypoint.Target, false);
                if (!target) return false;  // not there yet: the time limit decides
                if (Look(input, player, target->GetTransform().Position(), false) > kFacedDegrees) return false;
            }
            Tap(input, "Interact");
            return true;
        }
        default:
            m_wallLean = 0.0f;
            return true;
    }
}

// Presses a finger where the input system places the requested object or element. The next Poll
// lifts it at the same point, which completes the click.
bool RoutePlayer::Press(Engine::Input& input, const Engine::UIClickRequest& request) {
    Vector2 point;
    if (!input.ResolveClick(request, point)) return false;  // not shown yet: the time limit decides
    // The lowest finger not in use is taken, so a press does not disturb one already down: with 0
    // and 1 down it is 2.
    int finger = 0;
    while (input.IsFingerDown(finger)) ++finger;
    input.FingerDown(finger, point);
    m_lifts.emplace_back(finger, point);
    return true;
}

// Takes at least two polls: the first press picks the item's slot, and only a later one presses
// the use button. The phase moves on only when the slot was really pressed, so a slot that is not
// shown yet is tried again.
bool RoutePlayer::UseItem(Engine::Input& input, const RouteWaypoint& waypoint) {
    if (m_phase == 0) {
        std::vector<InventorySystem::SlotView*> slots;
        m_world.FindObjectsOfType(slots);
        for (const InventorySystem::SlotView* slot : slots) {
            const auto& held = slot->Slot();
            // Empty slots are passed over before their item's asset path is read.
            if (!held || !held->Item() || held->Item()->Data().AssetPath() != waypoint.Item) continue;
            if (Press(input, {.object = Engine::ObjectPath(slot->GetGameObject()), .element = {}, .document = {}}))
                m_phase = 1;
            return false;
        }
        return false;
    }
    return Press(input, {.object = waypoint.Object, .element = {}, .document = {}});
}

// Presses the button of the choice whose label is exactly the title, and returns true only when
// that press was made. While no view offers it, the dialog itself is tapped to move on, at most
// once a poll because a press leaves an entry in m_lifts.
bool RoutePlayer::Answer(Engine::Input& input, const std::string& title) {
    std::vector<DialogSystem::DialogView*> views;
    m_world.FindObjectsOfType(views);
    for (const DialogSystem::DialogView* view : views) {
        for (const auto& ref : view->VariantViews()) {
            const DialogSystem::DialogVariantView* choice = ref.Get();
            if (!choice || !choice->GetGameObject().ActiveInHierarchy() || !choice->_label.Get() ||
                choice->_label.Get()->GetText() != title || !choice->_button.Get())
                continue;
            return Press(input, {.object = Engine::ObjectPath(choice->_button.Get()->GetGameObject()), .element = {}, .document = {}});
        }
        // Not offered yet: a tap on the screen shows the next message, as a reader taps through.
        if (m_lifts.empty())
            Press(input, {.object = Engine::ObjectPath(view->GetGameObject()), .element = {}, .document = {}});
    }
    return false;
}

void RoutePlayer::Steer(Engine::Input& input, Player& player, const Vector3& target, bool run, bool straight) {
    const Vector3 at = player.Body()->Position();
    Vector3 aim = target;
    const Engine::NavMesh* mesh = m_world.Module<Engine::Navigation>().GetNavMesh();
    if (mesh && !straight) {
        // The path is asked for again when the mesh or the target changes or the path has served
        // its 15 frames. The age counts down only while the mesh is the same.
        if (m_pathMesh != mesh->Id() || --m_pathAge <= 0 || m_pathTarget != target) {
            if (!mesh->CalculatePath(at, target, m_path)) m_path = {};
            m_pathMesh = mesh->Id();
            m_pathAge = kPathFrames;
            m_pathTarget = target;
        }
        // A path that cannot reach the target (a ledge, a gap) is no better than the straight line.
        if (m_path.Status() == Engine::NavMeshPathStatus::Complete)
            for (const Vector3& corner : m_path.Corners())
                if (glm::length(Flat(corner - at)) > 0.4f) {
                    // The first corner more than 0.4 m away is the aim. Nearer ones, such as the
                    // path's own start, would give a direction that jumps about or none at all.
                    aim = corner;
                    break;
                }
    }
    Vector3 way = Flat(aim - at);
    const float length = glm::length(way);
    // Already on the spot: there is no direction to take, and the division below would be by
    // almost zero.
    if (length < 1e-4f) return;
    way /= length;
    // Looks at a point 10 m ahead at eye height, so the view turns along the way and stays level.
    Look(input, player, at + way * 10.0f + Vector3(0.0f, player.Head() ? player.Head()->Position().y - at.y : 1.6f, 0.0f),
         true);
    const Vector3 forward = glm::normalize(Flat(player.Body()->Forward()));
    const Vector3 right = glm::normalize(Flat(player.Body()->Right()));
    // The way is expressed in the body's own axes, so the player moves in the right direction even
    // before the view has turned. A target straight to the right gives (1, 0), a pure sidestep;
    // one straight ahead gives (0, 1).
    Vector2 local(glm::dot(way, right), glm::dot(way, forward));
    local.x += m_wallLean * 0.35f;  // pressed against the wall, so that the run holds to it
    Axis(input, "Horizontal", local.x);
    Axis(input, "Vertical", local.y);
    Hold(input, "Run", run);
}

// Turns the view towards a point by at most one frame's step and returns the larger of the two
// angles that were still open before this turn. Being faced therefore shows on a later call: 30
// degrees off returns 30, 18, 6 and then about 0 if each turn lands in full.
float RoutePlayer::Look(Engine::Input& input, Player& player, const Vector3& point, bool level) {
    const Engine::Transform* head = player.Head() ? player.Head() : player.Body();
    const Vector3 eye = head->Position();
    const Vector3 to = point - eye;
    const Vector3 forward = head->Forward();
    // The tiny z keeps the vector from being zero when the view points straight up or down, where
    // normalising would give NaN.
    const Vector3 flatForward = glm::normalize(Flat(forward) + Vector3(0.0f, 0.0f, 1e-6f));
    const Vector3 flatTo = Flat(to);
    float yaw = 0.0f;
    if (glm::length(flatTo) > 1e-4f) {
        const Vector3 way = glm::normalize(flatTo);
        // The right-hand side of a flat forward: (0, 0, 1) gives (1, 0, 0). A point at equal
        // distances ahead and to the right then has a yaw of +45 degrees.
        const Vector3 right(flatForward.z, 0.0f, -flatForward.x);
        yaw = Degrees(std::atan2(glm::dot(way, right), glm::dot(way, flatForward)));
    }
    // The clamp keeps asin in its domain when rounding makes the forward vector slightly longer
    // than 1.
    const float pitchNow = Degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));
    // Down is positive: a point 1 m below the eye and 1 m away across gives +45 degrees.
    const float pitchWanted = level ? 0.0f : Degrees(std::atan2(-to.y, glm::length(flatTo)));
    const float pitch = pitchWanted - pitchNow;
    const float turnX = std::clamp(yaw, -kMaxTurn, kMaxTurn);
    const float turnY = std::clamp(pitch, -kMaxTurn, kMaxTurn);
    // Positive pitch looks down, and the mouse moving up looks up.
    if (std::abs(turnX) > 0.05f || std::abs(turnY) > 0.05f)
        input.MoveMouseBy(Vector2(turnX * kPixelsPerDegree, -turnY * kPixelsPerDegree));
    return std::max(std::abs(yaw), std::abs(pitch));
}

}  // namespace Velkor::Autoplay
