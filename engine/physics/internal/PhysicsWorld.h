#pragma once
// The Bullet side of the physics module, for the module's own sources, its tests and benchmarks.
// The game never includes this header (nor Bullet's).

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Engine::Internal {

inline btVector3 ToBullet(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBullet(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBullet(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

/// Room for any collider shape, so that a resize rebuilds the shape in place (the collision object
/// keeps pointing at it) instead of allocating a new one.
class ShapeSlot {
public:
    ShapeSlot() = default;
    ShapeSlot(const ShapeSlot&) = delete;
    ShapeSlot& operator=(const ShapeSlot&) = delete;
    ~ShapeSlot() { Reset(); }

    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        static_assert(sizeof(T) <= kSize && alignof(T) <= kAlign, "shape does not fit the slot");
        Reset();
        T* shape = new (m_storage) T(std::forward<Args>(args)...);
        m_shape = shape;
        return *shape;
    }
    void Reset() {
        if (m_shape) m_shape->~btCollisionShape();
        m_shape = nullptr;
    }
    btCollisionShape* Get() const { return m_shape; }

private:
    static constexpr std::size_t kSize = std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape),
                                                   sizeof(btCapsuleShapeX), sizeof(btCapsuleShapeZ),
                                                   sizeof(btScaledBvhTriangleMeshShape), sizeof(btEmptyShape)});
    static constexpr std::size_t kAlign = 16;
    alignas(kAlign) unsigned char m_storage[kSize];
    btCollisionShape* m_shape = nullptr;
};

/// A mesh's triangles as Bullet sees them, with the bounding volume tree built once.
struct MeshData {
    MeshData(std::vector<Vector3>& vertices, std::vector<std::uint32_t>& indices);
    btTriangleIndexVertexArray triangles;
    btBvhTriangleMeshShape shape;
};

class PhysicsWorld;

/// A collider's Bullet object, shape and bookkeeping. Lives as long as its collider once made.
struct ColliderState final : TransformWatcher {
    ColliderState(Collider& owner, PhysicsWorld& world);
    ~ColliderState();
    ColliderState(const ColliderState&) = delete;
    ColliderState& operator=(const ColliderState&) = delete;

    void OnTransformChanged() override;
    bool IsRegistered() const { return token != 0; }
    /// A character capsule, or a collider moved by a rigid body.
    bool IsBody() const { return owner.IsCharacter() || body != nullptr; }
    /// The Bullet object that stands for it: its rigid body's, or its own.
    btCollisionObject& Target();

    Collider& owner;
    PhysicsWorld& world;
    ShapeSlot shape;
    btCollisionObject object;
    /// What is in the Bullet world for this collider: `object`, or its rigid body's Bullet body.
    btCollisionObject* inWorld = nullptr;
    Rigidbody* body = nullptr;
    /// Unique per registration (enable to disable), 0 while not registered. Trigger pairs are
    /// keyed by tokens, so a collider disabled and enabled again pairs afresh.
    std::uint32_t token = 0;
    /// The world scale the shape was last built for.
    Vector3 shapeScale{std::numeric_limits<float>::quiet_NaN()};
    btCollisionShape* builtShape = nullptr;
    bool dirty = false;
    bool shapeDirty = true;
};

/// A rigid body's Bullet side: the body, and the collider it carries while that is in the world.
struct BodyState {
    BodyState(Rigidbody& ownerBody, PhysicsWorld& physicsWorld);
    ~BodyState();
    BodyState(const BodyState&) = delete;
    BodyState& operator=(const BodyState&) = delete;
    /// Moved by the simulation (not kinematic, and a shape Bullet can simulate).
    bool IsSimulated() const;

    Rigidbody& owner;
    PhysicsWorld& world;
    btRigidBody body;
    ColliderState* carried = nullptr;
};

/// A joint's Bullet side. The constraint lives while both bodies are in the world.
struct JointState {
    JointState(CharacterJoint& ownerJoint, PhysicsWorld& physicsWorld) : owner(ownerJoint), world(physicsWorld) {}
    ~JointState();
    JointState(const JointState&) = delete;
    JointState& operator=(const JointState&) = delete;

    CharacterJoint& owner;
    PhysicsWorld& world;
    std::optional<btConeTwistConstraint> constraint;
    const BodyState* bodyA = nullptr;
    const BodyState* bodyB = nullptr;  // null: the world
    /// The rest pose, in the two bodies' frames, once first taken.
    bool framesKnown = false;
    btTransform frameA, frameB;
    bool registered = false;
};

inline ColliderState* StateOf(const btCollisionObject* object) {
    return static_cast<ColliderState*>(object->getUserPointer());
}

// What the per-step pair pass needs is kept on the Bullet object itself, which the broadphase pair
// points at, rather than behind two more pointers: user index 1 holds these flags, index 2 the
// collider's object (its handle index), index 3 the trigger pass in which it last moved.
enum ObjectFlags : int { kTriggerFlag = 1, kBodyFlag = 2, kSimulatedFlag = 4 };

inline void SetPairInfo(btCollisionObject& object, bool trigger, bool body, bool simulated, std::uint32_t gameObject) {
    object.setUserIndex((trigger ? kTriggerFlag : 0) | (body ? kBodyFlag : 0) | (simulated ? kSimulatedFlag : 0));
    object.setUserIndex2(static_cast<int>(gameObject));
}
inline void MarkMoved(btCollisionObject& object, std::uint32_t pass) { object.setUserIndex3(static_cast<int>(pass)); }
inline bool MovedIn(const btCollisionObject& object, std::uint32_t pass) {
    return object.getUserIndex3() == static_cast<int>(pass);
}

/// Whether a query with these settings considers `object`.
inline bool Accepts(const btCollisionObject* object, LayerMask mask, QueryTriggers triggers) {
    if (triggers == QueryTriggers::Ignore && !object->hasContactResponse()) return false;
    const ColliderState* state = StateOf(object);
    return state && ((mask >> state->owner.GetGameObject().Layer()) & 1u) != 0;
}

/// Broadphase pairs: only those that can become body contacts are kept. Trigger pairs are the
/// trigger pass's own business.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

/// A broadphase whose triggers look for no partners when they are made or move (a horde's body
/// segments move every frame): no pair of theirs is kept, and each trigger pass looks for the
/// triggers around the few colliders that can enter one.
class Broadphase final : public btDbvtBroadphase {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
};

/// Leaves trigger pairs to the trigger pass (they need no contact manifolds).
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;
};

/// A trigger and the solid body collider inside it, keyed by their registration tokens.
struct TriggerPair {
    std::uint32_t triggerToken;
    std::uint32_t otherToken;
    Collider* trigger;
    Collider* other;
    friend bool operator<(const TriggerPair& a, const TriggerPair& b) {
        return a.triggerToken != b.triggerToken ? a.triggerToken < b.triggerToken : a.otherToken < b.otherToken;
    }
    friend bool SamePair(const TriggerPair& a, const TriggerPair& b) {
        return a.triggerToken == b.triggerToken && a.otherToken == b.otherToken;
    }
};

/// A trigger and a solid collider of a body, on two different objects.
inline bool IsTriggerPair(const btCollisionObject& a, const btCollisionObject& b) {
    const int flagsA = a.getUserIndex(), flagsB = b.getUserIndex();
    if (((flagsA ^ flagsB) & kTriggerFlag) == 0) return false;  // two triggers, or two solids
    const int entrant = (flagsA & kTriggerFlag) ? flagsB : flagsA;
    return (entrant & kBodyFlag) != 0 && a.getUserIndex2() != b.getUserIndex2();
}
/// Two solid colliders on different objects of which at least one is simulated: the simulation
/// resolves their contact. (A static collider inside a simulated body's own hierarchy is left out
/// by the broadphase filter, so that a body is not pushed by what it carries.)
inline bool IsContactPair(const btCollisionObject& a, const btCollisionObject& b) {
    const int flagsA = a.getUserIndex(), flagsB = b.getUserIndex();
    return ((flagsA | flagsB) & kTriggerFlag) == 0 && ((flagsA | flagsB) & kSimulatedFlag) != 0 &&
           a.getUserIndex2() != b.getUserIndex2();
}

/// Bytes of Bullet's heap held for reuse and not in use now (part of the program's heap in use).
std::size_t BulletIdleBytes();

/// Rebuilds a capsule in place with a new radius and half the distance between its cap centres.
void ResizeCapsule(btCapsuleShape& capsule, float radius, float halfHeight);
/// Whether two registered colliders' shapes overlap or touch now.
bool ShapesOverlap(btCollisionWorld& world, btCollisionObject& a, btCollisionObject& b);

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Register(ColliderState& state);
    void Unregister(ColliderState& state);
    /// A rigid body was enabled or disabled: its collider is registered again, with or without it.
    void AttachBody(BodyState& body);
    void DetachBody(BodyState& body);
    /// A rigid body's settings changed: applied now; its pairs and joints stay.
    void BodyChanged(BodyState& body);
    void RegisterJoint(JointState& joint);
    void UnregisterJoint(JointState& joint);
    /// A joint's settings changed: it takes its rest pose anew.
    void JointChanged(JointState& joint);
    /// True while simulated bodies write their poses back into their transforms.
    bool WritingBack() const { return m_writingBack; }
    /// Puts a registered collider's object back into the world: its pairs end silently and are
    /// found again (after a trigger or body change).
    void Refresh(ColliderState& state);
    void MarkDirty(ColliderState& state) {
        if (state.dirty || !state.IsRegistered()) return;
        state.dirty = true;
        m_dirty.push_back(&state);
    }
    void Sync() {
        if (!m_dirty.empty()) SyncDirty();
    }
    /// Brings one collider's Bullet object to its transform (and shape) now.
    void SyncOne(ColliderState& state);

    void FixedStep();
    /// For the trigger pass: a trigger and a collider that can enter it whose bounds meet, kept
    /// as a pair if their shapes do.
    void ConsiderTriggerPair(btCollisionObject& trigger, btCollisionObject& entrant);

    btDiscreteDynamicsWorld& Bullet() { return m_dynamics; }
    World& GetWorld() { return m_world; }

    // Reusable query objects: queries run on the main thread and never nest.
    btSphereShape querySphere{1.0f};
    btCapsuleShape queryCapsule{1.0f, 1.0f};
    btCollisionObject queryObject;
    // The same for character moves (which run queries of their own in between).
    btCapsuleShape moveCapsule{1.0f, 1.0f};
    btCapsuleShape coreCapsule{1.0f, 1.0f};
    btCollisionObject coreObject;

private:
    void SyncDirty();
    void UpdateTriggers();
    void AddToWorld(ColliderState& state);
    void RemoveFromWorld(ColliderState& state);
    void ConfigureBody(BodyState& body);
    void ConnectJoints();
    void DisconnectJoints(const BodyState& body);
    void WriteBack();
    void Deliver(bool enter, Collider& trigger, Collider& other);
    void PurgePairs(std::uint32_t token);

    World& m_world;
    btDefaultCollisionConfiguration m_configuration;
    Dispatcher m_dispatcher{&m_configuration};
    Broadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_dynamics{&m_dispatcher, &m_broadphase, &m_solver, &m_configuration};
    PairFilter m_filter;

    std::vector<ColliderState*> m_dirty;
    std::vector<ColliderState*> m_entrants;  // solid colliders of bodies: what can enter a trigger
    std::vector<BodyState*> m_bodies;  // those carrying a collider in the world
    std::vector<std::pair<int, BodyState*>> m_writeOrder;
    std::vector<JointState*> m_joints;
    bool m_writingBack = false;
    std::vector<TriggerPair> m_pairs;    // sorted; what was inside at the last trigger pass
    std::vector<TriggerPair> m_scratch;  // sorted; what is inside now
    struct Message {
        bool enter;
        std::uint32_t triggerToken, otherToken;
        Ref<Collider> trigger, other;
    };
    std::vector<Message> m_messages;
    std::uint32_t m_nextToken = 1;
    std::uint32_t m_triggerPass = 1;  // counts trigger passes; pairs of unmoved colliders keep their state
};

}  // namespace Engine::Internal
