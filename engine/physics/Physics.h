#pragma once
/// The physics of one world: queries against the colliders, trigger volumes, rigid bodies.
///
/// Colliders follow their objects' transforms. Only the ones that moved (or changed) since the
/// last query are brought up to date, right before the next query, move or fixed step.
///
/// Each fixed step (FrameSlot::FixedStep, before every FixedUpdate): simulated rigid bodies advance
/// and write their poses into their transforms, then trigger leaves and enters are sent. The rules
/// are in docs/physics.md; in short:
/// - a trigger pairs with a solid collider of a body (a character capsule or a rigid body,
///   kinematic ones too); two triggers never pair, static geometry never enters a trigger, and
///   colliders of the same object never pair with each other;
/// - enter and leave go once per pair to every component of both objects, enabled or not: first
///   to the trigger's object (with the other collider), then to the other object (with the trigger);
/// - disabling, deactivating or destroying a collider, switching its trigger flag, or enabling or
///   disabling its rigid body ends its pairs silently; if it is still inside later, a fresh enter
///   follows at the next fixed step (switching a rigid body kinematic does not).
/// Trigger callbacks may enable, disable, move, create and (deferred) destroy anything, and run
/// queries; they must not use DestroyImmediate or unload scenes.
///
/// Queries. Each takes a layer mask (a collider is considered when its object's layer is in it)
/// and says whether trigger colliders count. Disabled colliders and colliders of inactive objects
/// are never found. A ray or sweep that starts inside (overlapping) a collider does not report that
/// collider: it finds what lies beyond. Triangle meshes are surfaces: they are hit from either
/// side, and a shape wholly inside a closed mesh does not overlap it. Distances are metres, at most
/// kMaxQueryDistance; directions need not be unit length (a zero direction finds nothing).
/// Queries write into caller-owned storage and do not allocate.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/Layers.h"

namespace Engine {

class Collider;
class CollisionMesh;
namespace Internal {
class PhysicsWorld;
}

/// Whether trigger colliders take part in a query.
enum class QueryTriggers : std::uint8_t { Ignore, Collide };

/// Longest ray or sweep, in metres; longer ones are cut to it.
inline constexpr float kMaxQueryDistance = 100000.0f;

/// Where a ray or sweep met a collider. The collider pointer is valid until that collider is
/// destroyed (at the end of the frame at the earliest); keep a Ref<Collider> to hold on longer.
struct RaycastHit {
    /// The contact point on the collider's surface, world space.
    Vector3 point{0.0f};
    /// The collider's surface normal there, unit length, facing the query.
    Vector3 normal{0.0f};
    /// How far the ray or sweep travelled to the contact, metres, [0, maxDistance].
    float distance = 0.0f;
    Collider* collider = nullptr;

    GameObject& GetGameObject() const;
};

/// A collider as the debug view draws it: its shape in world space.
struct DebugShape {
    enum class Kind : std::uint8_t { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    bool isTrigger = false;
    const Collider* collider = nullptr;
    /// World pose of the shape's centre.
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Box: full size along its local axes, metres, scale applied.
    Vector3 size{0.0f};
    /// Sphere and capsule: radius; capsule: total height along `axis` (0 X, 1 Y, 2 Z).
    float radius = 0.0f;
    float height = 0.0f;
    int axis = 1;
    /// Mesh: its triangles in the collider's local space, to be scaled by `scale`.
    const CollisionMesh* mesh = nullptr;
    Vector3 scale{1.0f};
};

class Physics final : public WorldModule, public FrameHook {
public:
    explicit Physics(World& world);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static Physics& Of(World& world) { return world.Module<Physics>(); }

    /// The layer names (content fills them in).
    Layers& GetLayers() { return m_layers; }
    const Layers& GetLayers() const { return m_layers; }

    /// Acceleration of rigid bodies that use gravity, metres per second squared; (0, -9.81, 0).
    Vector3 Gravity() const;
    void SetGravity(const Vector3& gravity);

    // ---- Queries ------------------------------------------------------------------------------
    /// The nearest collider along the ray, within `maxDistance` metres.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                 LayerMask mask, QueryTriggers triggers);
    /// The nearest collider met by a sphere of `radius` swept along `direction` for `maxDistance`.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance, RaycastHit& hit,
                    LayerMask mask, QueryTriggers triggers);
    /// Whether any collider overlaps (or touches) the sphere.
    bool CheckSphere(const Vector3& center, float radius, LayerMask mask, QueryTriggers triggers);
    /// Whether any collider overlaps the capsule around the segment from `point0` to `point1`.
    bool CheckCapsule(const Vector3& point0, const Vector3& point1, float radius, LayerMask mask,
                      QueryTriggers triggers);
    /// The colliders overlapping the sphere, each once, into `results`; returns how many were
    /// written (at most results.size(); more may exist).
    int OverlapSphere(const Vector3& center, float radius, std::span<Collider*> results, LayerMask mask,
                      QueryTriggers triggers);
    int OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, std::span<Collider*> results,
                       LayerMask mask, QueryTriggers triggers);

    /// Every enabled collider of an active object, for the debug view. Allocates; not for frames
    /// that must not.
    std::vector<DebugShape> DebugShapes();

    /// Brings moved colliders up to date now (queries, moves and fixed steps do it themselves).
    void SyncTransforms();

    void RunFrameSlot(FrameSlot slot) override;

    /// The engine's side of the module (physics sources only).
    Internal::PhysicsWorld& Impl() { return *m_impl; }

private:
    World& m_world;
    Layers m_layers;
    std::unique_ptr<Internal::PhysicsWorld> m_impl;
};

}  // namespace Engine
