/*
 * Walks an agent over a Detour mesh by keeping a corridor, the list of polygons still to cross,
 * whose first entry is the polygon the agent stands on. SetPath fills the corridor from a path,
 * Step trims it from the front as the agent moves, and Path and RemainingDistance derive their
 * answers from what is left of it. m_polygon is 0 while the agent is off the mesh, and a corridor
 * count of 0 means there is no path. Whatever moves the agent ends in WriteObjectPosition, so that
 * the next Step can tell the agent's own writes from a move made by other code.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshImpl.h"
#include "engine/navigation/Navigation.h"

namespace Engine {
namespace {

using A = NavMeshAccess;

// Corners looked at per step: the agent's own position plus the next three turns.
constexpr int kLookAhead = 4;
// Size of the buffer that receives the polygons crossed by one surface move.
constexpr int kMaxVisited = 16;
// Corners this close (across) count as passed, as in Detour's own corridor.
constexpr float kPassed = 0.01f;
// How far the object may be from where the agent put it before that counts as a move from outside.
constexpr float kMovedFromOutside = 1e-3f;

// Squared and horizontal only: callers compare it with a squared limit, and a height difference
// between a corner and the agent does not count.
float DistanceAcross2(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The negated comparison also refuses NaN, for which every ordered comparison is false.
void CheckRate(const char* what, float value) {
    if (!(value >= 0.0f))
        throw std::invalid_argument(std::string("NavMeshAgent ") + what + " must be 0 or more, got " +
                                    std::to_string(value));
}

}  // namespace

// The live fields are left at their defaults: no navigation, polygon 0 and an empty corridor. The
// copy must not inherit the index in Navigation's list, which belongs to the source.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Cloneable(other),
      m_speed(other.m_speed),
      m_acceleration(other.m_acceleration),
      m_angularSpeed(other.m_angularSpeed),
      m_stoppingDistance(other.m_stoppingDistance),
      m_radius(other.m_radius),
      m_separation(other.m_separation),
      m_isStopped(other.m_isStopped) {}

void NavMeshAgent::SetSpeed(float metresPerSecond) {
    CheckRate("speed", metresPerSecond);
    m_speed = metresPerSecond;
}

void NavMeshAgent::SetAcceleration(float metresPerSecondSquared) {
    CheckRate("acceleration", metresPerSecondSquared);
    m_acceleration = metresPerSecondSquared;
}

void NavMeshAgent::SetAngularSpeed(float degreesPerSecond) {
    CheckRate("angular speed", degreesPerSecond);
    m_angularSpeed = degreesPerSecond;
}

void NavMeshAgent::SetStoppingDistance(float metres) {
    CheckRate("stopping distance", metres);
    m_stoppingDistance = metres;
}

void NavMeshAgent::SetRadius(float metres) {
    CheckRate("radius", metres);
    m_radius = metres;
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void NavMeshAgent::OnEnable() {
    // Registering comes first because PlaceAtObject finds the mesh through m_navigation; without
    // one it would leave the agent off the mesh.
    GetWorld().Module<Navigation>().Add(*this);
    PlaceAtObject();
}

void NavMeshAgent::OnDisable() {
    if (m_navigation) m_navigation->Remove(*this);
    ResetPath();
    m_polygon = 0;
}

// Dropping the path first matters because the corridor starts at the old polygon, which need not
// be where the object now stands.
void NavMeshAgent::PlaceAtObject() {
    ResetPath();
    const Vector3 at = GetTransform().Position();
    const NavMesh* mesh = m_navigation ? m_navigation->GetNavMesh() : nullptr;
    Vector3 onMesh;
    m_polygon = mesh ? mesh->GetImpl().Place(at, onMesh) : 0;
    if (m_polygon == 0) {
        m_position = at;
        // Recording the object's position even off the mesh keeps Step from searching again every
        // frame; the next attempt comes once the object has moved by more than kMovedFromOutside.
        m_written = at;
        return;
    }
    m_position = onMesh;
    WriteObjectPosition();
}

void NavMeshAgent::WriteObjectPosition() {
    Transform& t = GetTransform();
    t.SetPosition(m_position);
    // Read back from the transform instead of copied from m_position, so that Step later compares
    // like with like.
    m_written = t.Position();
}

bool NavMeshAgent::Warp(const Vector3& position) {
    const NavMesh* mesh = m_navigation ? m_navigation->GetNavMesh() : nullptr;
    Vector3 onMesh;
    // The look-up goes into locals, and the path is reset only after it succeeds, so a refused
    // warp leaves the agent walking as before.
    const dtPolyRef polygon = mesh ? mesh->GetImpl().Place(position, onMesh) : 0;
    if (polygon == 0) return false;
    ResetPath();
    m_polygon = polygon;
    m_position = onMesh;
    WriteObjectPosition();
    return true;
}

// ---- Paths --------------------------------------------------------------------------------------

bool NavMeshAgent::CalculatePath(const Vector3& target, NavMeshPath& path) const {
    const NavMesh* mesh = m_navigation ? m_navigation->GetNavMesh() : nullptr;
    if (!mesh) {
        path.ClearCorners();
        return false;
    }
    mesh->GetImpl().FindPath(m_polygon, m_position, target, path);
    return path.Status() != NavMeshPathStatus::Invalid;
}

// On success the current speed is left alone, so an agent given a new path while walking does not
// start again from rest. Every refusal goes through ResetPath, so the old path is lost too.
bool NavMeshAgent::SetPath(const NavMeshPath& path) {
    const NavMesh* mesh = m_navigation ? m_navigation->GetNavMesh() : nullptr;
    const int count = A::PolygonCount(path);
    if (!mesh || m_polygon == 0 || path.Status() == NavMeshPathStatus::Invalid || count == 0 ||
        A::MeshId(path) != mesh->Id()) {
        ResetPath();
        return false;
    }
    const NavMesh::Impl& impl = mesh->GetImpl();
    const dtPolyRef* polys = A::Polygons(path);
    // Searches from the end for the agent's polygon, so that the part of the path already behind
    // it is dropped. With polygons 7, 9, 12, 15 and the agent on 12, the corridor becomes 12, 15.
    int from = count - 1;
    while (from >= 0 && polys[from] != m_polygon) --from;
    int corridor = 0;
    if (from >= 0) {
        for (int i = from; i < count; ++i) m_corridor[corridor++] = polys[i];
    } else {
        // The path starts elsewhere (found from another point, or the agent has moved since):
        // walk to its first polygon, then along it.
        const Vector3 joint = path.Corners().empty() ? path.End() : path.Corners().front();
        const dtStatus status = impl.query->findPath(m_polygon, polys[0], Ptr(m_position), Ptr(joint), &impl.filter,
                                                     m_corridor, &corridor, kMaxCorridor);
        // findPath can succeed with a corridor that stops short of its goal, so the last polygon
        // is checked; appending the path to such a corridor would leave a gap.
        if (dtStatusFailed(status) || corridor == 0 || m_corridor[corridor - 1] != polys[0]) {
            ResetPath();
            return false;
        }
        // Starts at 1 because the joining corridor already ends with polys[0]. If the join takes
        // 20 polygons and the path has 250, only 236 more fit, and the end is moved below.
        for (int i = 1; i < count && corridor < kMaxCorridor; ++i) m_corridor[corridor++] = polys[i];
    }
    m_corridorCount = corridor;
    m_end = path.End();
    m_status = path.Status();
    if (m_corridor[corridor - 1] != polys[count - 1]) {
        // The join left no room for the whole path: it now ends where the corridor does.
        impl.query->closestPointOnPoly(m_corridor[corridor - 1], Ptr(path.End()), Ptr(m_end), nullptr);
        m_status = NavMeshPathStatus::Partial;
    }
    return true;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    NavMeshPath path;
    // The result can be ignored: SetPath refuses an invalid path and drops the current one.
    CalculatePath(target, path);
    return SetPath(path);
}

// Leaves m_polygon and m_position alone, so the agent stays on the mesh and can take a new path at
// once.
void NavMeshAgent::ResetPath() {
    m_corridorCount = 0;
    m_status = NavMeshPathStatus::Invalid;
    m_currentSpeed = 0.0f;
    m_velocity = Vector3(0.0f);
}

NavMeshPath NavMeshAgent::Path() const {
    NavMeshPath path;
    const NavMesh* mesh = m_navigation ? m_navigation->GetNavMesh() : nullptr;
    if (!mesh || !HasPath()) return path;
    A::MeshId(path) = mesh->Id();
    // The copy fits because kMaxCorridor is defined as the path's own kMaxPolygons.
    std::copy(m_corridor, m_corridor + m_corridorCount, A::Polygons(path));
    A::PolygonCount(path) = m_corridorCount;
    A::End(path) = m_end;
    A::Status(path) = m_status;
    unsigned char flags[NavMeshPath::kMaxCorners];
    A::CornerCount(path) = mesh->GetImpl().StraightPath(m_position, m_end, m_corridor, m_corridorCount,
                                                        A::Corners(path), flags, NavMeshPath::kMaxCorners);
    return path;
}

float NavMeshAgent::RemainingDistance() const {
    const NavMesh* mesh = m_navigation ? m_navigation->GetNavMesh() : nullptr;
    if (!mesh || !HasPath()) return 0.0f;
    Vector3 corners[NavMeshPath::kMaxCorners];
    unsigned char flags[NavMeshPath::kMaxCorners];
    const int n = mesh->GetImpl().StraightPath(m_position, m_end, m_corridor, m_corridorCount, corners, flags,
                                               NavMeshPath::kMaxCorners);
    float distance = 0.0f;
    for (int i = 1; i < n; ++i) distance += glm::distance(corners[i - 1], corners[i]);
    // When the corner buffer fills before the end is reached, the rest is counted as a straight
    // line, so the result is then a lower estimate.
    if (n > 0 && !(flags[n - 1] & DT_STRAIGHTPATH_END)) distance += glm::distance(corners[n - 1], m_end);
    return distance;
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    m_isStopped = stopped;
    // Zeroing the speed makes the agent accelerate from rest when it is released.
    if (stopped) {
        m_currentSpeed = 0.0f;
        m_velocity = Vector3(0.0f);
    }
}

// ---- Moving -------------------------------------------------------------------------------------

void NavMeshAgent::Step(float deltaTime) {
    // A move from outside also drops the path, so the next test then returns with the agent at
    // rest.
    if (glm::distance(GetTransform().Position(), m_written) > kMovedFromOutside) PlaceAtObject();
    if (m_polygon == 0 || m_corridorCount == 0 || m_isStopped) {
        m_currentSpeed = 0.0f;
        m_velocity = Vector3(0.0f);
        return;
    }
    const NavMesh::Impl& impl = m_navigation->GetNavMesh()->GetImpl();

    Vector3 corners[kLookAhead];
    unsigned char flags[kLookAhead];
    const int n = impl.StraightPath(m_position, m_end, m_corridor, m_corridorCount, corners, flags, kLookAhead);
    int next = 0;
    while (next < n && DistanceAcross2(corners[next], m_position) <= kPassed * kPassed) ++next;
    float along = 0.0f;
    Vector3 from = m_position;
    for (int i = next; i < n; ++i) {
        along += glm::distance(from, corners[i]);
        from = corners[i];
    }
    // Only when the end is among these few corners is `along` the true remaining distance.
    // Otherwise `left` is infinite, and neither the arrival test, the braking nor the step limit
    // takes effect.
    const bool endInSight = n == 0 || next == n || (flags[n - 1] & DT_STRAIGHTPATH_END);
    const float left = endInSight ? along - m_stoppingDistance : std::numeric_limits<float>::infinity();
    if (next == n || left <= 0.0f) {  // arrived: it keeps the path and stands
        m_currentSpeed = 0.0f;
        m_velocity = Vector3(0.0f);
        return;
    }

    // With the defaults, 8 m/s² and 3.5 m/s, the braking limit below starts to bite about 0.77 m
    // before the stop (3.5² / 16); at 0.25 m it allows 2 m/s. A lowered top speed applies at once,
    // without a gradual slowdown.
    m_currentSpeed = std::min(m_currentSpeed + m_acceleration * deltaTime, m_speed);
    // Brake so as to come to rest at the stopping distance rather than overshoot it.
    if (endInSight) m_currentSpeed = std::min(m_currentSpeed, std::sqrt(2.0f * m_acceleration * left));
    float step = std::min(m_currentSpeed * deltaTime, left);

    const Vector3 start = m_position;
    // Corner by corner, so that a long step does not cut a corner into a wall.
    for (int i = next; i < n && step > 0.0f; ++i) {
        const float d = glm::distance(m_position, corners[i]);
        // With 0.5 m to go and a corner 0.2 m away, this pass ends on the corner and leaves 0.3 m
        // for the next leg. The division is reached only when d exceeds a positive step, so d is
        // not zero.
        const Vector3 goal = d > step ? m_position + (corners[i] - m_position) * (step / d) : corners[i];
        step -= std::min(d, step);
        float result[3];
        dtPolyRef visited[kMaxVisited];
        int visitedCount = 0;
        if (dtStatusFailed(impl.query->moveAlongSurface(m_corridor[0], Ptr(m_position), Ptr(goal), &impl.filter, result,
                                                        visited, &visitedCount, kMaxVisited)))
            break;
        // Replaces the head of the corridor with the polygons just crossed, keeping the agent's
        // polygon first; the next pass and the next frame start from it.
        m_corridorCount = dtMergeCorridorStartMoved(m_corridor, m_corridorCount, kMaxCorridor, visited, visitedCount);
        // moveAlongSurface does not fit its result to the surface height, so that is looked up
        // separately; its own height stays if the look-up fails.
        float height = result[1];
        impl.query->getPolyHeight(m_corridor[0], result, &height);
        m_position = Vector3(result[0], height, result[2]);
    }
    m_polygon = m_corridor[0];
    // Taken from the distance really covered, which can be less than m_currentSpeed suggests when
    // a border holds the agent back. deltaTime must not be zero.
    m_velocity = (m_position - start) / deltaTime;
    Turn(corners[next] - start, deltaTime);
    WriteObjectPosition();
}

// Runs after Step and ignores the vertical part of the push. Agents without a path can be pushed
// as well; they start from m_polygon instead of the corridor.
void NavMeshAgent::Push(const Vector3& push, float deltaTime) {
    if (m_polygon == 0) return;
    const NavMesh::Impl& impl = m_navigation->GetNavMesh()->GetImpl();
    const Vector3 start = m_position;
    const Vector3 goal(start.x + push.x, start.y, start.z + push.z);
    const dtPolyRef from = m_corridorCount > 0 ? m_corridor[0] : m_polygon;
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    if (dtStatusFailed(impl.query->moveAlongSurface(from, Ptr(start), Ptr(goal), &impl.filter, result, visited,
                                                    &visitedCount, kMaxVisited)) ||
        visitedCount == 0)
        return;
    if (m_corridorCount > 0) {
        m_corridorCount = dtMergeCorridorStartMoved(m_corridor, m_corridorCount, kMaxCorridor, visited, visitedCount);
        m_polygon = m_corridor[0];
    } else {
        // The last polygon visited is the one the move ended in.
        m_polygon = visited[visitedCount - 1];
    }
    float height = result[1];
    impl.query->getPolyHeight(m_polygon, result, &height);
    m_position = Vector3(result[0], height, result[2]);
    // Added to the velocity Step has just set, so the sum covers the whole frame. An agent walking
    // at 3 m/s and pushed straight back at 2 m/s ends with 1 m/s, which also becomes its current
    // speed.
    m_velocity += (m_position - start) / deltaTime;
    // Held back by a neighbour it loses its speed, as in a collision, so a crowd pressing in
    // settles instead of overlapping by a full step every frame.
    m_currentSpeed = std::min(m_currentSpeed, glm::length(m_velocity));
    WriteObjectPosition();
}

void NavMeshAgent::Turn(const Vector3& towards, float deltaTime) {
    if (m_angularSpeed <= 0.0f || towards.x * towards.x + towards.z * towards.z < 1e-8f) return;
    Transform& t = GetTransform();
    const Vector3 forward = t.Forward();
    if (forward.x * forward.x + forward.z * forward.z < 1e-8f) return;  // looking straight up or down
    const float current = std::atan2(forward.x, forward.z) * Math::kRad2Deg;
    const float wanted = std::atan2(towards.x, towards.z) * Math::kRad2Deg;
    // At 120 degrees per second and a frame of 1/60 s, this allows 2 degrees either way.
    const float most = m_angularSpeed * deltaTime;
    const float turn = Math::Clamp(Math::DeltaAngle(current, wanted), -most, most);
    // Multiplying on the left turns about the vertical axis and not the object's own up axis, so
    // any tilt is kept.
    if (turn != 0.0f) t.SetRotation(Math::AngleAxis(turn, Math::kUp) * t.Rotation());
}

}  // namespace Engine
