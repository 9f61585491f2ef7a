#pragma once
/// Colliders: shapes on game objects that queries find, triggers pair and bodies collide with.
///
/// A collider takes part while it is enabled and its object is active in the hierarchy. It follows
/// its object's transform: the shape sits at `Center` in the object's local space, turned with the
/// object and scaled by its scale. All sizes are metres, before scale. Setters take effect at the
/// next query, move or fixed step; trigger and enable changes follow the rules in Physics.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionShape;

namespace Engine {

class Physics;
class Rigidbody;
struct DebugShape;
namespace Internal {
struct ColliderState;
class ShapeSlot;
struct MeshData;
}  // namespace Internal

/// Triangles for mesh colliders, shared by every collider that uses them; immutable once made.
class CollisionMesh {
public:
    /// `indices` holds three vertex indices per triangle. No triangles, a count that is not a
    /// multiple of three, an index past the vertices or a non-finite vertex is a
    /// std::invalid_argument error.
    static std::shared_ptr<const CollisionMesh> Create(std::vector<Vector3> vertices,
                                                       std::vector<std::uint32_t> indices);
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    const std::vector<Vector3>& Vertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& Indices() const { return m_indices; }
    int TriangleCount() const { return static_cast<int>(m_indices.size() / 3); }

    Internal::MeshData& Data() const { return *m_data; }

private:
    CollisionMesh() = default;
    std::vector<Vector3> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::unique_ptr<Internal::MeshData> m_data;  // the bounding volume tree over the triangles
};

class Collider : public Behaviour {
public:
    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    /// A trigger is found by queries that include triggers and sends enter and leave messages;
    /// it blocks nothing.
    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool isTrigger);

    /// The shape's centre in the object's local space.
    const Vector3& Center() const { return m_center; }
    void SetCenter(const Vector3& center);

    /// The rigid body on the same object, if any.
    Rigidbody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    // Engine internals, for the physics sources.
    /// The collider's Bullet side; null until first enabled.
    Internal::ColliderState* State() const { return m_state.get(); }
    /// Builds the Bullet shape for the given world scale of the object (in `slot`, or a shared one).
    virtual btCollisionShape* BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const = 0;
    /// Fills the size fields of a debug shape for the given world scale.
    virtual void DescribeShape(DebugShape& out, const Vector3& scale) const = 0;
    /// A character capsule is a body of its own; other colliders are bodies with a rigid body.
    virtual bool IsCharacter() const { return false; }

protected:
    /// Size or shape fields changed: rebuilt before the next query.
    void ShapeChanged();
    /// Throws std::invalid_argument naming this collider unless `value` is finite and >= 0.
    void CheckSize(float value, const char* field) const;
    /// "BoxCollider on Wall" (or just the type while it has not been enabled yet).
    std::string Describe() const;

private:
    bool m_isTrigger = false;
    Vector3 m_center{0.0f};
    std::unique_ptr<Internal::ColliderState> m_state;
};

class BoxCollider final : public Cloneable<BoxCollider, Collider> {
public:
    /// Full size along the local axes, metres, each >= 0; (1, 1, 1).
    const Vector3& Size() const { return m_size; }
    void SetSize(const Vector3& size);

    btCollisionShape* BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const override;
    void DescribeShape(DebugShape& out, const Vector3& scale) const override;

private:
    Vector3 m_size{1.0f};
};

class SphereCollider final : public Cloneable<SphereCollider, Collider> {
public:
    /// Metres, >= 0; 0.5. Scaled by the largest axis of the object's scale.
    float Radius() const { return m_radius; }
    void SetRadius(float radius);

    btCollisionShape* BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const override;
    void DescribeShape(DebugShape& out, const Vector3& scale) const override;

private:
    float m_radius = 0.5f;
};

class CapsuleCollider final : public Cloneable<CapsuleCollider, Collider> {
public:
    /// Metres, >= 0; 0.5. Scaled by the larger of the two axes across the capsule.
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    /// Total height including both caps, metres, >= 0; 2. A height below twice the radius gives
    /// a sphere.
    float Height() const { return m_height; }
    void SetHeight(float height);
    /// The local axis the capsule lies along: 0 X, 1 Y, 2 Z; 1.
    int Direction() const { return m_direction; }
    void SetDirection(int direction);

    btCollisionShape* BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const override;
    void DescribeShape(DebugShape& out, const Vector3& scale) const override;

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

/// Triangle-mesh collider, for level geometry. Without a mesh it takes no part.
class MeshCollider final : public Cloneable<MeshCollider, Collider> {
public:
    const std::shared_ptr<const CollisionMesh>& Mesh() const { return m_mesh; }
    void SetMesh(std::shared_ptr<const CollisionMesh> mesh);

    btCollisionShape* BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const override;
    void DescribeShape(DebugShape& out, const Vector3& scale) const override;

private:
    std::shared_ptr<const CollisionMesh> m_mesh;
};

}  // namespace Engine
