#pragma once
/// A component that walks its object over the world's navigation mesh.
///
/// While enabled on an active object the agent owns the object's position: each frame (in the
/// Tick slot, see Navigation.h) it moves along its path and puts the object there, on the mesh,
/// and turns it about the vertical towards where it is heading. It leaves the rotation alone when
/// it is not moving, so other code may turn a standing agent. Setting the object's position from
/// outside acts as `Warp` to that position at the agent's next step.
///
/// Agents never leave the mesh. Agents with `Separation` push each other apart after all have
/// stepped (see docs/navigation.md); others pass through each other.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavMesh.h"

namespace Engine {

class Navigation;
class FieldVisitor;

class NavMeshAgent final : public Cloneable<NavMeshAgent> {
public:
    NavMeshAgent() = default;
    /// Copies the settings and the stopped flag; the copy stands nowhere until it is enabled.
    NavMeshAgent(const NavMeshAgent& other);
    std::string TypeName() const override { return "NavMeshAgent"; }

    /// Top speed, metres per second, [0, ∞).
    float Speed() const { return m_speed; }
    void SetSpeed(float metresPerSecond);
    /// How fast it gains (and, near the end of its path, loses) speed, m/s², [0, ∞).
    float Acceleration() const { return m_acceleration; }
    void SetAcceleration(float metresPerSecondSquared);
    /// Fastest turn towards its heading, degrees per second, [0, ∞).
    float AngularSpeed() const { return m_angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond);
    /// It stops this far short of the end of its path, metres, [0, ∞).
    float StoppingDistance() const { return m_stoppingDistance; }
    void SetStoppingDistance(float metres);
    /// How wide it stands, for keeping apart, metres, [0, ∞).
    float Radius() const { return m_radius; }
    void SetRadius(float metres);
    /// Whether it keeps at least the sum of the two radii from other agents that do.
    bool Separation() const { return m_separation; }
    void SetSeparation(bool on) { m_separation = on; }

    /// The path from where the agent stands to `target` (see NavMeshPathStatus); the agent's own
    /// path is not changed. False, with an invalid path, when the agent is not on a mesh.
    bool CalculatePath(const Vector3& target, NavMeshPath& path) const;
    /// Follows `path` from where the agent stands (a path that does not pass the agent's polygon
    /// is joined to it first). An invalid path, one of another mesh, or one that cannot be joined
    /// drops the current path and returns false; the agent then stands.
    bool SetPath(const NavMeshPath& path);
    /// `CalculatePath` then `SetPath`.
    bool SetDestination(const Vector3& target);
    /// Forgets the path; the agent stands where it is.
    void ResetPath();
    /// The path still to walk, from the agent's position; invalid when it has none. The status is
    /// that of the path handed over, kept after the agent has arrived.
    NavMeshPath Path() const;
    bool HasPath() const { return m_corridorCount > 0; }
    /// The status of the path it follows (as `Path().Status()`, without building its corners).
    NavMeshPathStatus PathStatus() const { return HasPath() ? m_status : NavMeshPathStatus::Invalid; }
    /// Metres along the rest of the path; 0 without a path.
    float RemainingDistance() const;
    /// Where the path ends (its last corner); the agent's position without a path.
    Vector3 Destination() const { return HasPath() ? m_end : m_position; }

    /// A stopped agent keeps its path and stands; setting it false walks on from there.
    bool IsStopped() const { return m_isStopped; }
    void SetIsStopped(bool stopped);
    /// Metres per second over the last step; zero when stopped, disabled, arrived or off the mesh.
    Vector3 Velocity() const { return m_velocity; }

    /// Puts the agent (and its object) on the mesh point nearest `position`, without a path and
    /// at rest. False, with nothing changed, when the mesh is not within an agent's reach there
    /// (twice its radius across, its height up and down), when there is no mesh, or when the agent
    /// is not enabled on an active object.
    bool Warp(const Vector3& position);
    /// Whether the agent stands on the current mesh.
    bool IsOnNavMesh() const { return m_polygon != 0; }

    /// Its authored fields (content): speed, acceleration, angular speed, stopping distance,
    /// radius, separation.
    void Reflect(FieldVisitor& v);
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Navigation;

    static constexpr int kMaxCorridor = NavMeshPath::kMaxPolygons;

    /// One frame of `deltaTime` seconds along the path (called by Navigation).
    void Step(float deltaTime);
    /// Places the agent where its object stands (or leaves it off the mesh); drops the path.
    void PlaceAtObject();
    bool PlaceAt(const Vector3& position);
    void WriteObjectPosition();
    void Turn(const Vector3& towards, float deltaTime);
    /// Moves it by `push` (across) along the surface after the step; keeps the path.
    void Push(const Vector3& push, float deltaTime);

    float m_speed = 3.5f;
    float m_acceleration = 8.0f;
    float m_angularSpeed = 120.0f;
    float m_stoppingDistance = 0.0f;
    float m_radius = 0.5f;
    bool m_separation = false;
    bool m_isStopped = false;

    // Live state while enabled.
    Navigation* m_navigation = nullptr;
    int m_index = -1;  // in Navigation's list
    std::uint32_t m_polygon = 0;
    Vector3 m_position{0.0f};
    Vector3 m_written{0.0f};  // object position as the agent last set it
    Vector3 m_velocity{0.0f};
    float m_currentSpeed = 0.0f;
    // The polygons still to cross (the first is the agent's), the end point and the status.
    std::uint32_t m_corridor[kMaxCorridor]{};
    int m_corridorCount = 0;
    Vector3 m_end{0.0f};
    NavMeshPathStatus m_status = NavMeshPathStatus::Invalid;
};

}  // namespace Engine
