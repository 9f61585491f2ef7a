/*
 * Checks and stores collider settings, and turns them into Bullet shapes and debug descriptions. A
 * collider has no physics state until its first OnEnable; before that the setters only store
 * values, and afterwards they also tell the physics world through that state. Size setters end in
 * ShapeChanged, which marks the shape itself as stale, while SetCenter marks only the collider.
 * Fields stay unscaled: the object's scale comes in as an argument each time a shape is built or
 * described.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <stdexcept>

#include "engine/physics/internal/PhysicsWorld.h"

namespace Engine {
namespace {

// Bullet misbehaves on shapes of zero size; a tenth of a millimetre is as good as nothing.
constexpr float kMinExtent = 1e-4f;

float MaxComponent(const Vector3& v) { return std::max({v.x, v.y, v.z}); }

}  // namespace

// ---- CollisionMesh ------------------------------------------------------------------------------

namespace Internal {
// Bullet keeps pointers into both vectors instead of copying them, so they must stay alive and
// unresized as long as this object. The vertex cast relies on btScalar being a float, as in
// single-precision Bullet.
MeshData::MeshData(std::vector<Vector3>& vertices, std::vector<std::uint32_t>& indices)
    // Signed and unsigned ints may alias; Bullet reads the indices as int.
    : triangles(static_cast<int>(indices.size() / 3), reinterpret_cast<int*>(indices.data()),
                static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(vertices.size()),
                reinterpret_cast<btScalar*>(vertices.data()), static_cast<int>(sizeof(Vector3))),
      shape(&triangles, true, true) {
    shape.setMargin(0.0f);  // triangles are exact surfaces
}
}  // namespace Internal

std::shared_ptr<const CollisionMesh> CollisionMesh::Create(std::vector<Vector3> vertices,
                                                           std::vector<std::uint32_t> indices) {
    // Empty needs its own test, because 0 % 3 is 0 and would pass as whole triangles.
    if (indices.empty() || indices.size() % 3 != 0)
        throw std::invalid_argument("a collision mesh needs whole triangles: " + std::to_string(indices.size()) +
                                    " indices");
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= vertices.size())
            throw std::invalid_argument("collision mesh index " + std::to_string(i) + " is " +
                                        std::to_string(indices[i]) + ", past its " + std::to_string(vertices.size()) +
                                        " vertices");
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
            throw std::invalid_argument("collision mesh vertex " + std::to_string(i) + " is not finite");
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<CollisionMesh> mesh(new CollisionMesh());
    // Both vectors must reach their final place before MeshData is built, since it points into
    // their storage.
    mesh->m_vertices = std::move(vertices);
    mesh->m_indices = std::move(indices);
    mesh->m_data = std::make_unique<Internal::MeshData>(mesh->m_vertices, mesh->m_indices);
    return mesh;
}

// Defined here, where MeshData is a complete type, because the unique_ptr member has to delete it.
CollisionMesh::~CollisionMesh() = default;

// ---- Collider -----------------------------------------------------------------------------------

Collider::Collider() = default;
// The physics state is left out on purpose: it belongs to one collider, and the copy makes its own
// when first enabled.
Collider::Collider(const Collider& other) : Behaviour(other), m_isTrigger(other.m_isTrigger), m_center(other.m_center) {}
Collider::~Collider() = default;

void Collider::OnEnable() {
    // Made once and kept through later disables, so enabling again only registers the same state.
    if (!m_state) m_state = std::make_unique<Internal::ColliderState>(*this, Physics::Of(GetWorld()).Impl());
    m_state->world.Register(*m_state);
}

void Collider::OnDisable() {
    if (m_state) m_state->world.Unregister(*m_state);
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (m_isTrigger == isTrigger) return;
    m_isTrigger = isTrigger;
    // While unregistered, storing the flag is enough.
    if (m_state && m_state->IsRegistered()) m_state->world.Refresh(*m_state);
}

void Collider::SetCenter(const Vector3& center) {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
        throw std::invalid_argument(Describe() + ": center must be finite");
    m_center = center;
    // The shape keeps its size when the centre moves, so shapeDirty stays untouched.
    if (m_state) m_state->world.MarkDirty(*m_state);
}

Rigidbody* Collider::AttachedRigidbody() const { return m_state ? m_state->body : nullptr; }

void Collider::ShapeChanged() {
    if (!m_state) return;
    m_state->shapeDirty = true;
    m_state->world.MarkDirty(*m_state);
}

std::string Collider::Describe() const {
    // Fields may be set before the collider is first enabled (content loading), when it may not
    // be on an object yet.
    return m_state ? TypeName() + " on " + GetGameObject().Name() : TypeName();
}

void Collider::CheckSize(float value, const char* field) const {
    // The finite test is needed besides the range test, since positive infinity is also >= 0.
    if (std::isfinite(value) && value >= 0.0f) return;
    throw std::invalid_argument(Describe() + ": " + field + " must be finite and not negative, not " +
                                std::to_string(value));
}

// ---- Box ----------------------------------------------------------------------------------------

void BoxCollider::SetSize(const Vector3& size) {
    // All three are checked before any is stored, so a bad z leaves the old size whole.
    CheckSize(size.x, "size.x");
    CheckSize(size.y, "size.y");
    CheckSize(size.z, "size.z");
    m_size = size;
    ShapeChanged();
}

btCollisionShape* BoxCollider::BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const {
    // Bullet takes half extents. Size (2, 1, 0) at scale (1, 3, 1) gives (1, 1.5, 0.0001), the
    // flat axis being raised to the minimum.
    const Vector3 half = glm::max(m_size * scale * 0.5f, Vector3(kMinExtent));
    return &slot.Emplace<btBoxShape>(Internal::ToBullet(half));
}

void BoxCollider::DescribeShape(DebugShape& out, const Vector3& scale) const {
    out.kind = DebugShape::Kind::Box;
    // Unlike the built shape, the description is not raised to the minimum extent, so a zero size
    // stays zero.
    out.size = m_size * scale;
}

// ---- Sphere -------------------------------------------------------------------------------------

void SphereCollider::SetRadius(float radius) {
    CheckSize(radius, "radius");
    m_radius = radius;
    ShapeChanged();
}

btCollisionShape* SphereCollider::BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const {
    // A sphere cannot be stretched unevenly, so the largest axis counts: radius 0.5 at scale (1,
    // 3, 2) becomes 1.5.
    return &slot.Emplace<btSphereShape>(std::max(m_radius * MaxComponent(scale), kMinExtent));
}

void SphereCollider::DescribeShape(DebugShape& out, const Vector3& scale) const {
    out.kind = DebugShape::Kind::Sphere;
    out.radius = m_radius * MaxComponent(scale);
}

// ---- Capsule ------------------------------------------------------------------------------------

void CapsuleCollider::SetRadius(float radius) {
    CheckSize(radius, "radius");
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    CheckSize(height, "height");
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    // The direction later indexes the scale vector in ScaledCapsule, so it must stay within 0 to
    // 2.
    if (direction < 0 || direction > 2)
        throw std::invalid_argument(Describe() + ": direction " +
                                    std::to_string(direction) + " is not 0 (X), 1 (Y) or 2 (Z)");
    m_direction = direction;
    ShapeChanged();
}

namespace {
struct CapsuleSize {
    float radius, height;
};
// The modulo picks the two axes across the capsule. Radius 0.5 and height 2 along Y at scale (1,
// 2, 3) give a radius of 0.5 * 3 = 1.5 and a height of 2 * 2 = 4. The height never drops below
// twice the scaled radius.
CapsuleSize ScaledCapsule(float radius, float height, int axis, const Vector3& scale) {
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::max(radius * across, kMinExtent);
    return {r, std::max(height * scale[axis], 2.0f * r)};
}
}  // namespace

btCollisionShape* CapsuleCollider::BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const {
    const CapsuleSize s = ScaledCapsule(m_radius, m_height, m_direction, scale);
    // Never meaningfully below zero, thanks to the lower bound in ScaledCapsule; zero makes a
    // sphere. A radius of 1.5 and height of 4 leave 1 between the centres.
    const float between = s.height - 2.0f * s.radius;  // Bullet's height is between the cap centres
    if (m_direction == 0) return &slot.Emplace<btCapsuleShapeX>(s.radius, between);
    if (m_direction == 2) return &slot.Emplace<btCapsuleShapeZ>(s.radius, between);
    return &slot.Emplace<btCapsuleShape>(s.radius, between);
}

void CapsuleCollider::DescribeShape(DebugShape& out, const Vector3& scale) const {
    // Uses the same helper as BuildShape, so both agree on the size; here the height includes the
    // caps.
    const CapsuleSize s = ScaledCapsule(m_radius, m_height, m_direction, scale);
    out.kind = DebugShape::Kind::Capsule;
    out.radius = s.radius;
    out.height = s.height;
    out.axis = m_direction;
}

// ---- Mesh ---------------------------------------------------------------------------------------

void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> mesh) {
    // Null is accepted and makes BuildShape return an empty shape.
    m_mesh = std::move(mesh);
    ShapeChanged();
}

btCollisionShape* MeshCollider::BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const {
    if (!m_mesh) return &slot.Emplace<btEmptyShape>();
    btBvhTriangleMeshShape& shared = m_mesh->Data().shape;
    // At unit scale every collider of this mesh uses the one shared shape, and the slot is cleared
    // because it holds nothing for this collider.
    if (scale == Vector3(1.0f)) {
        slot.Reset();
        return &shared;
    }
    // The wrapper only adds a scale and refers to the shared shape, so the triangle tree is not
    // built again.
    return &slot.Emplace<btScaledBvhTriangleMeshShape>(&shared, Internal::ToBullet(scale));
}

void MeshCollider::DescribeShape(DebugShape& out, const Vector3& scale) const {
    out.kind = DebugShape::Kind::Mesh;
    // A plain pointer that does not keep the mesh alive; null when no mesh is set.
    out.mesh = m_mesh.get();
    out.scale = scale;
}

}  // namespace Engine
