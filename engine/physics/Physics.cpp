/*
 * Keeps a Bullet world in step with the engine's colliders, rigid bodies and joints, and answers
 * ray, sweep and overlap queries from it. A moved transform only marks its collider dirty; pose,
 * scale and shape reach Bullet in a sync, which runs before a fixed step, a query or a debug
 * listing. A fixed step syncs, simulates when some body needs it, writes the new poses back to the
 * transforms and then works out which triggers were entered or left. Each registration of a
 * collider gets a fresh token, and trigger pairs and queued messages carry these tokens so that
 * outdated ones can be told apart.
 */
#include "engine/physics/Physics.h"

#include <cmath>

#include "engine/core/CallbackGuard.h"
#include "engine/physics/internal/PhysicsWorld.h"

namespace Engine {

using namespace Internal;

// Needs a hit that a successful query has filled in, since the collider is dereferenced as it is.
GameObject& RaycastHit::GetGameObject() const { return collider->GetGameObject(); }

namespace Internal {

// ---- Collider state -----------------------------------------------------------------------------

ColliderState::ColliderState(Collider& ownerCollider, PhysicsWorld& physicsWorld)
    : owner(ownerCollider), world(physicsWorld) {
    // Leads from the Bullet object back to this state, which is how callbacks and query results
    // find the collider.
    object.setUserPointer(this);
}

ColliderState::~ColliderState() {
    // Runs while the collision object still exists, so Bullet is not left holding a pointer to a
    // destroyed member.
    if (IsRegistered()) world.Unregister(*this);
}

void ColliderState::OnTransformChanged() {
    // A simulated body's own pose written back from the simulation needs no sync.
    if (world.WritingBack() && body && body->State()->IsSimulated()) return;
    // The pose is not applied here but at the next sync, so Bullet's copy may lag behind the
    // transform until then.
    world.MarkDirty(*this);
}

// Mass 1 and the null shape are only starting values: SyncOne sets the carried collider's shape
// and ConfigureBody the real mass and inertia. There is no motion state, so poses go in through
// SyncOne and come out through WriteBack.
BodyState::BodyState(Rigidbody& ownerBody, PhysicsWorld& physicsWorld)
    : owner(ownerBody), world(physicsWorld), body(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, nullptr)) {}

BodyState::~BodyState() {
    if (carried) world.Unregister(*carried);  // not expected: the collider goes first
}

// Needs a carried collider, a body that is not kinematic and a convex shape. A body that fails one
// of these is configured as kinematic and skipped by WriteBack. The answer can change with the
// shape, which is why SyncOne configures the body again after a rebuild.
bool BodyState::IsSimulated() const {
    if (!carried || owner.IsKinematic()) return false;
    const btCollisionShape* shape = body.getCollisionShape();
    return shape && shape->isConvex();  // Bullet cannot simulate meshes
}

// Takes the constraint out of the world before the member that stores it is destroyed; does
// nothing for a joint that is not registered.
JointState::~JointState() { world.UnregisterJoint(*this); }

// ---- Pair rules ---------------------------------------------------------------------------------

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    const auto& a = *static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto& b = *static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (!IsContactPair(a, b)) return false;
    // A static collider carried along in a simulated body's own hierarchy does not push it.
    const bool aSimulated = (a.getUserIndex() & kSimulatedFlag) != 0;
    // If both are simulated, a takes this role. The hierarchy test below is reached only when the
    // other object lacks the body flag.
    const btCollisionObject& simulated = aSimulated ? a : b;
    const btCollisionObject& other = aSimulated ? b : a;
    if (other.getUserIndex() & kBodyFlag) return true;
    return !StateOf(&other)->owner.GetTransform().IsChildOf(StateOf(&simulated)->owner.GetTransform());
}

namespace {
// Bullet's default user index is -1, which has every bit set. Without the sign test, an object
// whose pair info was never set would pass for a trigger.
bool IsTriggerObject(const void* clientObject) {
    const int flags = static_cast<const btCollisionObject*>(clientObject)->getUserIndex();
    return flags >= 0 && (flags & kTriggerFlag) != 0;
}
}  // namespace

// Bullet looks for a new or moved proxy's partners at once unless that is deferred to its pair
// pass, which the world never asks of it: deferring for a trigger's proxy skips the search.
btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                           void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                           btDispatcher* dispatcher) {
    if (!IsTriggerObject(userPtr))
        return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                             collisionFilterMask, dispatcher);
    // The flag belongs to the whole broadphase, so it is on for this one call only. Left on, it
    // would make later proxies of ordinary colliders skip their partner search too.
    m_deferedcollide = true;
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                                             collisionFilterGroup, collisionFilterMask, dispatcher);
    m_deferedcollide = false;
    return proxy;
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
    if (!IsTriggerObject(proxy->m_clientObject)) {
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    // The new bounds are still stored in the tree; only the partner search is skipped.
    // UpdateTriggers depends on those bounds to find the trigger.
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
}

bool Dispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) {
    // Keeps trigger pairs out of the contact work of a step. Whether they touch is decided in
    // ConsiderTriggerPair, through contactPairTest, which picks its algorithm without asking here.
    if (IsTriggerPair(*body0, *body1)) return false;
    return btCollisionDispatcher::needsCollision(body0, body1);
}

namespace {
struct TouchCallback final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet may also report points where the shapes are close but still apart, with a
        // positive distance. Only 0 or less counts, so shapes that just meet do touch.
        if (point.getDistance() <= 0.0f) touching = true;
        return 0.0f;
    }
};
}  // namespace

bool ShapesOverlap(btCollisionWorld& world, btCollisionObject& a, btCollisionObject& b) {
    TouchCallback touch;
    world.contactPairTest(&a, &b, touch);
    return touch.touching;
}

// ---- World --------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : m_world(world) {
    // Has to be set before colliders are added, because Bullet filters a pair when it is found.
    m_broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_filter);
    // Static colliders never need their bounds refreshed by Bullet: we refresh the moved ones.
    m_dynamics.setForceUpdateAllAabbs(false);
    m_dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    m_dirty.reserve(256);
    m_entrants.reserve(256);
    m_bodies.reserve(2048);
    m_writeOrder.reserve(2048);
    m_joints.reserve(2048);
    // Room for a horde's body segments among triggers, so that a steady frame never grows them.
    m_pairs.reserve(4096);
    m_scratch.reserve(4096);
    m_messages.reserve(1024);
}

PhysicsWorld::~PhysicsWorld() = default;

namespace {
/// The enabled rigid body on a collider's object that can carry it, if any.
Rigidbody* CarrierFor(const ColliderState& state) {
    // Characters keep their own collision object even when a rigid body sits on the same game
    // object.
    if (state.owner.IsCharacter()) return nullptr;
    Rigidbody* body = state.owner.GetGameObject().GetComponent<Rigidbody>();
    if (!body || !body->IsActiveAndEnabled() || !body->State()) return nullptr;
    // A body carries one collider at a time. While it has one, another collider on the same object
    // gets null here and is registered with its own static object.
    const ColliderState* carried = body->State()->carried;
    return !carried || carried == &state ? body : nullptr;
}
}  // namespace

// The answer follows `body`, so it can change between registrations. `inWorld` records the object
// chosen at the last one.
btCollisionObject& ColliderState::Target() { return body ? body->State()->body : object; }

void PhysicsWorld::Register(ColliderState& state) {
    Collider& collider = state.owner;
    // Stays null until SyncOne has run, so that SyncOne only sets pose and shape and does not try
    // to configure, remove or add an object that Bullet does not hold yet.
    state.inWorld = nullptr;
    state.body = CarrierFor(state);
    if (state.body) state.body->State()->carried = &state;
    btCollisionObject& target = state.Target();
    target.setUserPointer(&state);
    // Must come before ConfigureBody, which computes the inertia from the shape and asks
    // IsSimulated, which looks at the shape as well.
    SyncOne(state);
    // Never reused from an earlier registration, so pairs and messages of that one no longer
    // match. Zero stands for not registered, as Unregister leaves it.
    state.token = m_nextToken++;
    state.inWorld = &target;
    if (state.body) {
        ConfigureBody(*state.body->State());
    } else {
        int flags = collider.IsCharacter() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (collider.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        state.object.setCollisionFlags(flags);
        // Not simulated: keeps Bullet's per-step bounds pass from touching static colliders.
        state.object.forceActivationState(DISABLE_SIMULATION);
        SetPairInfo(state.object, collider.IsTrigger(), state.IsBody(), false, collider.GetGameObject().HandleIndex());
    }
    // Flags and pair info must be in place by now: adding the object creates its proxy, and
    // Broadphase::createProxy reads the trigger flag from the user index.
    AddToWorld(state);
    // Only entrants search for triggers in UpdateTriggers, so a trigger and a plain static
    // collider never form a pair.
    if (state.IsBody() && !collider.IsTrigger()) m_entrants.push_back(&state);
    collider.GetTransform().AddWatcher(state);
    if (state.body) {
        m_bodies.push_back(state.body->State());
        // Joints that were waiting for this body can be connected now that it is in the world.
        ConnectJoints();
    }
}

// Undoes Register, and the order matters. Constraints go before the body they refer to, pairs are
// purged while the token is still known, and `body` is cleared last because the steps before it
// reach the Bullet object through it. A second call returns at once.
void PhysicsWorld::Unregister(ColliderState& state) {
    if (!state.IsRegistered()) return;
    state.owner.GetTransform().RemoveWatcher(state);
    if (state.body) DisconnectJoints(*state.body->State());
    RemoveFromWorld(state);
    std::erase(m_entrants, &state);
    if (state.dirty) {
        // The list holds plain pointers, so an entry left behind would make the next sync use a
        // collider that is gone or unregistered.
        std::erase(m_dirty, &state);
        state.dirty = false;
    }
    // The pairs end without an exit message, since the next pass no longer finds them in the old
    // list.
    PurgePairs(state.token);
    state.token = 0;
    state.inWorld = nullptr;
    if (state.body) {
        BodyState& body = *state.body->State();
        std::erase(m_bodies, &body);
        body.carried = nullptr;
        state.body = nullptr;
    }
}

void PhysicsWorld::AddToWorld(ColliderState& state) {
    if (state.body)
        m_dynamics.addRigidBody(&state.body->State()->body);
    else
        m_dynamics.addCollisionObject(&state.object);
}

void PhysicsWorld::RemoveFromWorld(ColliderState& state) {
    if (state.body)
        m_dynamics.removeRigidBody(&state.body->State()->body);
    else
        m_dynamics.removeCollisionObject(&state.object);
}

// The collider comes back with a new token and without trigger pairs, so a trigger it still
// touches sends a new enter at the next pass. BodyChanged avoids this by not going through here.
void PhysicsWorld::Refresh(ColliderState& state) {
    Unregister(state);
    Register(state);
}

void PhysicsWorld::PurgePairs(std::uint32_t token) {
    // Erasing keeps the rest in order, which the binary search in ConsiderTriggerPair and the
    // merge in UpdateTriggers rely on.
    std::erase_if(m_pairs, [token](const TriggerPair& p) { return p.triggerToken == token || p.otherToken == token; });
}

void PhysicsWorld::SyncDirty() {
    // Goes by index and reads the size on each turn, so an entry appended during the loop would be
    // handled as well and would not break the iteration.
    for (std::size_t i = 0; i < m_dirty.size(); ++i) {
        ColliderState& state = *m_dirty[i];
        state.dirty = false;
        SyncOne(state);
    }
    m_dirty.clear();
}

void PhysicsWorld::SyncOne(ColliderState& state) {
    const Collider& collider = state.owner;
    const Transform& transform = collider.GetTransform();
    btCollisionObject& target = state.Target();
    Vector3 position;
    Quaternion rotation;
    Vector3 scale(1.0f);
    if (collider.IsCharacter()) {
        // A character stays upright and unscaled: the transform's rotation turns only the centre
        // offset. With the transform at (5, 0, 0), no rotation and a centre of (0, 1, 0), the
        // shape sits at (5, 1, 0) whatever the scale.
        position = transform.Position() + transform.Rotation() * collider.Center();
        rotation = Math::Identity();
    } else {
        // The cached world position is the same sum as a centre of zero taken through the hierarchy.
        const Vector3& center = collider.Center();
        position = center == Vector3(0.0f) ? transform.Position() : transform.TransformPoint(center);
        rotation = transform.Rotation();
        // Shape sizes are taken as positive, so a mirrored scale of (-2, 1, 1) builds the shape of
        // (2, 1, 1). The centre above still goes through the signed scale.
        scale = glm::abs(transform.LossyScale());
    }
    const btTransform pose(ToBullet(rotation), ToBullet(position));
    // A simulated body moved by its transform is teleported: no velocity from the jump.
    target.setWorldTransform(pose);
    target.setInterpolationWorldTransform(pose);
    // A sleeping body would stay asleep at its new place, even in mid-air, and WriteBack skips
    // sleeping bodies.
    if (state.body && state.body->State()->IsSimulated()) target.activate(true);
    // The collider's own object or its body's may still point at an older shape.
    if (target.getCollisionShape() != state.builtShape) target.setCollisionShape(state.builtShape);
    if (state.shapeDirty || scale != state.shapeScale) {
        const btCollisionShape* before = target.getCollisionShape();
        // Read before BuildShape, which may rebuild the shape in the same storage; asking `before`
        // afterwards would then give the new type.
        const int typeBefore = before ? before->getShapeType() : -1;
        btCollisionShape* shape = collider.BuildShape(state.shape, scale);
        state.builtShape = shape;
        state.shapeScale = scale;
        state.shapeDirty = false;
        target.setCollisionShape(shape);
        // Skipped during Register, which configures the body itself once the shape is there.
        if (state.inWorld && state.body) ConfigureBody(*state.body->State());  // mass and inertia of the new shape
        // Bullet keeps pair algorithms chosen by shape type; a new type needs a fresh proxy.
        if (state.inWorld && (shape != before || shape->getShapeType() != typeBefore)) {
            RemoveFromWorld(state);
            AddToWorld(state);
            MarkMoved(target, m_triggerPass);
            // Adding the object again has already computed its bounds, so the update below is not
            // needed.
            return;
        }
    }
    // Bullet leaves the bounds of inactive objects alone, so a static collider that moved would
    // otherwise still be found at its old place.
    if (state.inWorld) m_dynamics.updateSingleAabb(state.inWorld);
    MarkMoved(target, m_triggerPass);
}

// ---- Rigid bodies and joints --------------------------------------------------------------------

void PhysicsWorld::AttachBody(BodyState& body) {
    // Gives the body to the first registered collider on its object that is not a character's;
    // Refresh makes Register choose the body through CarrierFor. If there is none, nothing happens
    // now, and a collider registered later picks the body up.
    if (body.carried) return;
    std::vector<Collider*> colliders;  // only when a body is enabled
    body.owner.GetGameObject().GetComponents<Collider>(colliders);
    for (Collider* collider : colliders) {
        ColliderState* state = collider->State();
        if (collider->IsCharacter() || !state || !state->IsRegistered()) continue;
        Refresh(*state);
        return;
    }
}

void PhysicsWorld::DetachBody(BodyState& body) {
    // The body must already count as disabled here, or CarrierFor would pick it again. Its
    // collider is then registered with its own static object.
    if (body.carried) Refresh(*body.carried);
}

void PhysicsWorld::BodyChanged(BodyState& body) {
    if (!body.carried) return;
    // Bullet takes a body's kind (static, kinematic, simulated) when it is added: add it again,
    // keeping the collider's registration, its trigger pairs and the joints' constraints.
    RemoveFromWorld(*body.carried);
    ConfigureBody(body);
    AddToWorld(*body.carried);
    // Makes the next trigger pass run the exact test again for this body, even if it stands still.
    MarkMoved(body.body, m_triggerPass);
}

// Sets everything Bullet needs to know about a body from the Rigidbody's settings. The body must
// carry a collider and have its shape, and Bullet sorts bodies by these flags when they are added,
// so callers that change the kind do so while the body is out of the world.
void PhysicsWorld::ConfigureBody(BodyState& state) {
    const Rigidbody& rigidbody = state.owner;
    btRigidBody& body = state.body;
    const ColliderState& carried = *state.carried;
    const bool simulated = state.IsSimulated();
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (!simulated) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (carried.owner.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    if (simulated) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        body.getCollisionShape()->calculateLocalInertia(rigidbody.Mass(), inertia);
        body.setMassProps(rigidbody.Mass(), inertia);
        // Must be the forced call: the plain setter is ignored while the state is
        // DISABLE_DEACTIVATION, which is what the other branch leaves when a kinematic body
        // becomes simulated.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    } else {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        // Drops the speed left from an earlier simulated phase, so that a body turned kinematic
        // does not seem to be moving to the bodies it touches.
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.forceActivationState(DISABLE_DEACTIVATION);
    }
    // Turns the local inertia into world space for the current orientation, so it has to follow
    // setMassProps.
    body.updateInertiaTensor();
    body.setDamping(rigidbody.Drag(), rigidbody.AngularDrag());
    if (rigidbody.UseGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(m_dynamics.getGravity());
    } else {
        // Zero gravity alone would not last: without this flag, Bullet overwrites it with the
        // world's gravity when the body is added or the world's gravity is set.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    SetPairInfo(body, carried.owner.IsTrigger(), true, simulated, carried.owner.GetGameObject().HandleIndex());
}

void PhysicsWorld::RegisterJoint(JointState& joint) {
    if (joint.registered) return;
    joint.registered = true;
    m_joints.push_back(&joint);
    // Connects at once if the bodies are in the world. Otherwise the joint waits in the list, and
    // each body registered later tries again.
    ConnectJoints();
}

void PhysicsWorld::UnregisterJoint(JointState& joint) {
    if (!joint.registered) return;
    if (joint.constraint) {
        // The world holds a pointer into the joint's own storage, so the constraint leaves the
        // world before it is destroyed.
        m_dynamics.removeConstraint(&*joint.constraint);
        joint.constraint.reset();
    }
    joint.registered = false;
    joint.framesKnown = false;  // enabled again, it takes the pose of that moment
    std::erase(m_joints, &joint);
}

void PhysicsWorld::JointChanged(JointState& joint) {
    if (!joint.registered) return;
    // Going through a full unregister also forgets the frames, so the pose at this moment becomes
    // the joint's new rest pose.
    UnregisterJoint(joint);
    RegisterJoint(joint);
}

namespace {
// A body counts as in the world while it carries a collider; gives null for a missing body too.
const BodyState* InWorld(const Rigidbody* body) {
    const BodyState* state = body ? body->State() : nullptr;
    return state && state->carried ? state : nullptr;
}
}  // namespace

void PhysicsWorld::ConnectJoints() {
    for (JointState* joint : m_joints) {
        // Already connected joints are passed over, so the method can be called after any change
        // without making a constraint twice.
        if (joint->constraint) continue;
        const CharacterJoint& settings = joint->owner;
        const BodyState* a = InWorld(settings.GetGameObject().GetComponent<Rigidbody>());
        const Rigidbody* connected = settings.ConnectedBody().Get();
        const BodyState* b = InWorld(connected);
        // The joint waits while its own body, or a connected body it names, is not in the world.
        // With no connected body named, it is fixed to the world instead. A joint from a body to
        // itself is never made.
        if (!a || (connected && !b) || a == b) continue;
        btRigidBody& bodyA = const_cast<btRigidBody&>(a->body);
        btRigidBody& bodyB = b ? const_cast<btRigidBody&>(b->body) : btTypedConstraint::getFixedBody();
        // The frames are taken once and survive DisconnectJoints, so a joint whose body leaves and
        // returns keeps its first rest pose rather than the pose of the moment it reconnects.
        if (!joint->framesKnown) {
            const Transform& t = settings.GetTransform();
            const Vector3 x = Math::SafeNormalize(t.Rotation() * settings.Axis());
            // Builds three perpendicular axes even if the two settings are not. With no rotation,
            // Axis (1, 0, 0) and SwingAxis (1, 1, 0), z becomes (0, 0, 1), and y = z cross x gives
            // (0, 1, 0): the swing axis without its part along x.
            const Vector3 z = Math::SafeNormalize(glm::cross(x, t.Rotation() * settings.SwingAxis()));
            const Vector3 y = glm::cross(z, x);
            // The constructor takes rows, so the axes are laid out as columns.
            const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
            const btTransform frame(basis, ToBullet(t.TransformPoint(settings.Anchor())));
            // Both frames are the same world frame seen from each body, so the joint starts with
            // no error to correct.
            joint->frameA = bodyA.getWorldTransform().inverse() * frame;
            joint->frameB = bodyB.getWorldTransform().inverse() * frame;
            joint->framesKnown = true;
        }
        btConeTwistConstraint& constraint = joint->constraint.emplace(bodyA, bodyB, joint->frameA, joint->frameB);
        // Bullet swings about the frame's Z axis first, then its Y axis (the swing axis).
        constraint.setLimit(settings.SwingLimit2() * Math::kDeg2Rad, settings.SwingLimit1() * Math::kDeg2Rad,
                            settings.TwistLimit() * Math::kDeg2Rad);
        // Bullet's parameter says whether to disable collisions between the two bodies, hence the
        // negation.
        m_dynamics.addConstraint(&constraint, !settings.EnableCollision());
        joint->bodyA = a;
        joint->bodyB = b;
    }
}

void PhysicsWorld::DisconnectJoints(const BodyState& body) {
    // The joints stay in the list with their frames, ready for ConnectJoints when the body is
    // registered again.
    for (JointState* joint : m_joints) {
        if (!joint->constraint || (joint->bodyA != &body && joint->bodyB != &body)) continue;
        m_dynamics.removeConstraint(&*joint->constraint);
        joint->constraint.reset();
        joint->bodyA = joint->bodyB = nullptr;
    }
}

void PhysicsWorld::WriteBack() {
    // Parents before children: a bone's pose is written relative to its parent's new one.
    m_writeOrder.clear();
    for (BodyState* body : m_bodies) {
        // Sleeping bodies have not moved, and kinematic ones follow their transform rather than
        // lead it.
        if (!body->IsSimulated() || !body->body.isActive()) continue;
        int depth = 0;
        // Depth is the number of ancestors: a body two levels below the root gets 2 and is written
        // after one at depth 1.
        for (const Transform* t = body->owner.GetTransform().Parent(); t; t = t->Parent()) ++depth;
        m_writeOrder.emplace_back(depth, body);
    }
    std::sort(m_writeOrder.begin(), m_writeOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // While this is set, OnTransformChanged ignores simulated bodies, which would otherwise be
    // marked dirty by their own result and teleported and woken at the next sync.
    m_writingBack = true;
    for (const auto& [depth, body] : m_writeOrder) {
        const ColliderState& carried = *body->carried;
        const btTransform& pose = body->body.getWorldTransform();
        const Quaternion rotation = FromBullet(pose.getRotation());
        // Reverses the centre offset of SyncOne, as Bullet's pose is at the collider's centre.
        // With centre (0, 1, 0), scale 2 and no rotation the offset is (0, 2, 0), so a Bullet
        // origin of (0, 5, 0) puts the transform at (0, 3, 0).
        const Vector3 offset = rotation * (carried.shapeScale * carried.owner.Center());
        body->owner.GetTransform().SetPositionAndRotation(FromBullet(pose.getOrigin()) - offset, rotation);
        MarkMoved(body->body, m_triggerPass);
    }
    m_writingBack = false;
}

void PhysicsWorld::FixedStep() {
    Sync();
    const bool anySimulated =
        std::any_of(m_bodies.begin(), m_bodies.end(), [](const BodyState* b) { return b->IsSimulated(); });
    if (anySimulated) {
        const float step = m_world.GetTime().FixedDeltaTime();
        m_dynamics.stepSimulation(step, 0, step);  // exactly one step of the fixed length
        WriteBack();
    } else {
        // With nothing to simulate, only the broadphase pass runs; the contact and solver work is
        // saved.
        m_dynamics.computeOverlappingPairs();
    }
    // Comes last so that triggers are judged by the poses after the step.
    UpdateTriggers();
}

namespace {
/// Hands the triggers whose bounds meet an entrant's to the trigger pass.
struct TriggersAround final : btBroadphaseAabbCallback {
    // The entrant must be in the world, since its proxy is dereferenced here.
    TriggersAround(PhysicsWorld& physicsWorld, btCollisionObject& entrantObject)
        : world(physicsWorld), entrant(entrantObject), bounds(*entrantObject.getBroadphaseHandle()) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto& other = *static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The tree holds proxies by loose bounds; a pair needs the tight ones to meet.
        if (IsTriggerPair(other, entrant) &&
            TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, bounds.m_aabbMin, bounds.m_aabbMax))
            world.ConsiderTriggerPair(other, entrant);
        // True goes on with the search; an entrant can be in several triggers at once.
        return true;
    }
    PhysicsWorld& world;
    btCollisionObject& entrant;
    const btBroadphaseProxy& bounds;
};
}  // namespace

void PhysicsWorld::ConsiderTriggerPair(btCollisionObject& trigger, btCollisionObject& entrant) {
    const ColliderState& triggerState = *StateOf(&trigger);
    const ColliderState& entrantState = *StateOf(&entrant);
    const TriggerPair candidate{triggerState.token, entrantState.token, &triggerState.owner, &entrantState.owner};
    // Two colliders that have not moved since the last pass are as they were: only pairs with
    // something that moved need the (costly) exact test.
    const bool moved = MovedIn(trigger, m_triggerPass) || MovedIn(entrant, m_triggerPass);
    // In the order Bullet keeps a pair (older proxy first), as a touch at the very edge may depend on it.
    const bool triggerFirst = trigger.getBroadphaseHandle()->m_uniqueId < entrant.getBroadphaseHandle()->m_uniqueId;
    // If either one moved, the exact test decides. If neither did, the pair holds only if it held
    // in the last pass, which the binary search finds because m_pairs is kept sorted.
    if (moved ? !ShapesOverlap(m_dynamics, triggerFirst ? trigger : entrant, triggerFirst ? entrant : trigger)
              : !std::binary_search(m_pairs.begin(), m_pairs.end(), candidate))
        return;
    m_scratch.push_back(candidate);
}

void PhysicsWorld::UpdateTriggers() {
    m_scratch.clear();
    for (ColliderState* entrant : m_entrants) {
        const btBroadphaseProxy* proxy = entrant->inWorld->getBroadphaseHandle();
        TriggersAround around(*this, *entrant->inWorld);
        m_broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, around);
    }
    // Comes after the search, which asks for moves marked with the old number, and before the
    // callbacks, so that a move marked while they run counts for the next pass.
    ++m_triggerPass;
    std::sort(m_scratch.begin(), m_scratch.end());

    // Leaves for pairs no longer inside, enters for new ones, in token order (creation order).
    m_messages.clear();
    // Walks both sorted lists side by side. If the last pass had A and B and this one has B and C,
    // A is only in the old list and gives a leave, B is in both and gives nothing, and C gives an
    // enter.
    std::size_t was = 0, now = 0;
    while (was < m_pairs.size() || now < m_scratch.size()) {
        if (now == m_scratch.size() || (was < m_pairs.size() && m_pairs[was] < m_scratch[now])) {
            const TriggerPair& p = m_pairs[was++];
            m_messages.push_back({false, p.triggerToken, p.otherToken, p.trigger, p.other});
        } else if (was == m_pairs.size() || m_scratch[now] < m_pairs[was]) {
            const TriggerPair& p = m_scratch[now++];
            m_messages.push_back({true, p.triggerToken, p.otherToken, p.trigger, p.other});
        } else {
            ++was, ++now;
        }
    }
    // Must happen before the callbacks: a collider unregistered by one of them purges its pairs
    // from m_pairs, which has to be the new list by then.
    m_pairs.swap(m_scratch);

    // A message is dropped when a callback before it has disabled, deactivated or destroyed one
    // of its colliders (that ended the pair silently).
    for (std::size_t i = 0; i < m_messages.size(); ++i) {
        const Message message = m_messages[i];
        Collider* trigger = message.trigger.Get();
        Collider* other = message.other.Get();
        if (!trigger || !other) continue;
        const ColliderState* triggerState = trigger->State();
        const ColliderState* otherState = other->State();
        // Unregistering sets the token to zero and registering again gives a new one, so either
        // makes the message outdated.
        if (triggerState->token != message.triggerToken || otherState->token != message.otherToken) continue;
        Deliver(message.enter, *trigger, *other);
    }
}

void PhysicsWorld::Deliver(bool enter, Collider& trigger, Collider& other) {
    auto send = [enter](GameObject& target, Collider& about) {
        const Ref<GameObject> alive(target);
        const auto& components = target.Components();
        const std::size_t count = components.size();  // ones added by a callback wait for the next pair
        // `alive` is tested before the list's size because a callback may destroy the object that
        // owns the list. The second size test covers components removed meanwhile.
        for (std::size_t i = 0; i < count && alive && i < components.size(); ++i) {
            Component& component = *components[i];
            if (enter)
                GuardCall(&component, "OnTriggerEnter", [&] { component.OnTriggerEnter(about); });
            else
                GuardCall(&component, "OnTriggerExit", [&] { component.OnTriggerExit(about); });
        }
    };
    send(trigger.GetGameObject(), other);
    send(other.GetGameObject(), trigger);
}

// ---- Queries ------------------------------------------------------------------------------------

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// The unit direction and the usable length of a ray or sweep, or false when it finds nothing.
bool PrepareCast(const Vector3& origin, const Vector3& direction, float maxDistance, Vector3& unit, float& length) {
    const float lengthSquared = glm::dot(direction, direction);
    // The comparisons are negated so that NaN fails them too. The limit on the squared length
    // means a direction shorter than about 1e-6 finds nothing.
    if (!(lengthSquared > 1e-12f) || !(maxDistance > 0.0f) || !Finite(origin) || !std::isfinite(lengthSquared))
        return false;
    unit = direction / std::sqrt(lengthSquared);
    // Direction gives only the heading: (0, 0, 2) with a distance of 10 reaches 10 units, not 20.
    // An infinite distance is allowed and is cut to the query limit.
    length = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

// Flips a normal that points along the cast, so the result faces back towards where the cast came
// from.
Vector3 FacingNormal(const btVector3& normal, const Vector3& direction) {
    Vector3 n = Math::SafeNormalize(FromBullet(normal));
    return glm::dot(n, direction) > 0.0f ? -n : n;
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(LayerMask layerMask, QueryTriggers queryTriggers) : mask(layerMask), triggers(queryTriggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;  // started inside it
        // Lowering the fraction makes Bullet pass over anything farther away, so the last accepted
        // hit is the nearest. Returning it unchanged, as above, ignores a hit.
        m_closestHitFraction = result.m_hitFraction;
        // hasHit() looks at this member, so it has to be set for Raycast to see a hit.
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    LayerMask mask;
    QueryTriggers triggers;
    btVector3 normal{0.0f, 0.0f, 0.0f};
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(LayerMask layerMask, QueryTriggers queryTriggers) : mask(layerMask), triggers(queryTriggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // A sweep that starts in a collider (or on a mesh's triangle) does not report it.
        if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        object = result.m_hitCollisionObject;
        // Bullet gives a sweep's hit point in world space despite the member's name, so it is not
        // transformed as the normal may be.
        point = result.m_hitPointLocal;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    LayerMask mask;
    QueryTriggers triggers;
    const btCollisionObject* object = nullptr;
    btVector3 point{0.0f, 0.0f, 0.0f};
    btVector3 normal{0.0f, 0.0f, 0.0f};
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject& queryObject, LayerMask layerMask, QueryTriggers queryTriggers,
                    std::span<Collider*> out)
        : query(&queryObject), mask(layerMask), triggers(queryTriggers), results(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once the results are full, the remaining colliders are refused before any shape test.
        return !full && Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper* wrapper1, int, int) override {
        if (point.getDistance() > 0.0f || full) return 0.0f;
        const btCollisionObject* hit = wrapper0->getCollisionObject();
        // The query object may be on either side of the contact.
        if (hit == query) hit = wrapper1->getCollisionObject();
        if (hit == last) return 0.0f;  // a collider's contacts come together
        last = hit;
        ++found;
        if (static_cast<std::size_t>(count) < results.size()) results[static_cast<std::size_t>(count++)] = &StateOf(hit)->owner;
        // With room for two, the second collider fills the span and a third is not looked at. With
        // an empty span, the first contact leaves `count` at 0 and `found` at 1, and 0 >= 0 ends
        // the search.
        full = static_cast<std::size_t>(count) >= results.size();
        return 0.0f;
    }
    const btCollisionObject* query;
    LayerMask mask;
    QueryTriggers triggers;
    std::span<Collider*> results;
    const btCollisionObject* last = nullptr;
    int count = 0;
    int found = 0;
    bool full = false;
};

btQuaternion AlongY(const Vector3& axis) {
    // The rotation that turns +Y onto the unit `axis`.
    const btVector3 up(0.0f, 1.0f, 0.0f);
    const btVector3 to = ToBullet(axis);
    const btScalar d = up.dot(to);
    // Nearly opposite directions leave no usable axis in their cross product. A half turn about X
    // does it: it takes (0, 1, 0) to (0, -1, 0).
    if (d < -0.99999f) return {btVector3(1.0f, 0.0f, 0.0f), SIMD_PI};
    return shortestArcQuat(up, to);
}

}  // namespace

void ResizeCapsule(btCapsuleShape& capsule, float radius, float halfHeight) {
    // Capsules have no resize; rebuilding in place keeps the object pointing at the same shape.
    capsule.~btCapsuleShape();
    // Bullet's height is the distance between the centres of the two end spheres. Radius 0.5 and
    // halfHeight 1 give a height of 2 and a capsule 3 long from tip to tip.
    new (&capsule) btCapsuleShape(radius, 2.0f * halfHeight);
}

}  // namespace Internal

Physics::Physics(World& world) : m_world(world), m_impl(std::make_unique<PhysicsWorld>(world)) {
    world.AddFrameHook(FrameSlot::FixedStep, *this);
}

// The world must outlive this object, and must not call the hook after it is gone.
Physics::~Physics() { m_world.RemoveFrameHook(FrameSlot::FixedStep, *this); }

Vector3 Physics::Gravity() const { return FromBullet(m_impl->Bullet().getGravity()); }
// Bodies that do not use gravity keep zero, thanks to the flag ConfigureBody sets.
void Physics::SetGravity(const Vector3& gravity) { m_impl->Bullet().setGravity(ToBullet(gravity)); }

void Physics::RunFrameSlot(FrameSlot slot) {
    if (slot == FrameSlot::FixedStep) m_impl->FixedStep();
}

void Physics::SyncTransforms() { m_impl->Sync(); }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                      LayerMask mask, QueryTriggers triggers) {
    Vector3 unit;
    float length = 0.0f;
    // `hit` is written only when something is found; on false it keeps what it held.
    if (!PrepareCast(origin, direction, maxDistance, unit, length)) return false;
    PhysicsWorld& w = *m_impl;
    w.Sync();
    RayCallback callback(mask, triggers);
    w.Bullet().rayTest(ToBullet(origin), ToBullet(origin + unit * length), callback);
    if (!callback.hasHit()) return false;
    // The fraction is of the limited length: 0.25 of a 20 unit ray is a hit 5 units from the
    // origin.
    hit.distance = callback.m_closestHitFraction * length;
    hit.point = origin + unit * hit.distance;
    hit.normal = FacingNormal(callback.normal, unit);
    hit.collider = &StateOf(callback.m_collisionObject)->owner;
    return true;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                         RaycastHit& hit, LayerMask mask, QueryTriggers triggers) {
    Vector3 unit;
    float length = 0.0f;
    // Negated so that a NaN radius is refused along with negative ones; a radius of zero is
    // allowed.
    if (!(radius >= 0.0f) || !PrepareCast(origin, direction, maxDistance, unit, length)) return false;
    PhysicsWorld& w = *m_impl;
    w.Sync();
    w.querySphere.setUnscaledRadius(radius);
    SweepCallback callback(mask, triggers);
    const btQuaternion identity = btQuaternion::getIdentity();
    w.Bullet().convexSweepTest(&w.querySphere, btTransform(identity, ToBullet(origin)),
                               btTransform(identity, ToBullet(origin + unit * length)), callback);
    if (!callback.object) return false;
    // This is how far the sphere's centre travels, not the distance to the hit point. A sphere of
    // radius 1 sent at a wall 5 units away gets a distance of 4, with the point on the wall.
    hit.distance = callback.m_closestHitFraction * length;
    hit.point = FromBullet(callback.point);
    hit.normal = FacingNormal(callback.normal, unit);
    hit.collider = &StateOf(callback.object)->owner;
    return true;
}

namespace {

int Overlap(PhysicsWorld& w, btConvexShape& shape, const btTransform& pose, std::span<Collider*> results,
            LayerMask mask, QueryTriggers triggers, bool anyOnly) {
    w.Sync();
    w.queryObject.setCollisionShape(&shape);
    w.queryObject.setWorldTransform(pose);
    OverlapCallback callback(w.queryObject, mask, triggers, results);
    w.Bullet().contactTest(&w.queryObject, callback);
    // A check passes an empty span, so nothing is stored and only `found` can tell that there was
    // a contact.
    return anyOnly ? callback.found : callback.count;
}

int OverlapSphereImpl(PhysicsWorld& w, const Vector3& center, float radius, std::span<Collider*> results,
                      LayerMask mask, QueryTriggers triggers, bool anyOnly) {
    if (!(radius >= 0.0f) || !Finite(center)) return 0;
    w.querySphere.setUnscaledRadius(radius);
    return Overlap(w, w.querySphere, btTransform(btQuaternion::getIdentity(), ToBullet(center)), results, mask,
                   triggers, anyOnly);
}

int OverlapCapsuleImpl(PhysicsWorld& w, const Vector3& point0, const Vector3& point1, float radius,
                       std::span<Collider*> results, LayerMask mask, QueryTriggers triggers, bool anyOnly) {
    if (!(radius >= 0.0f) || !Finite(point0) || !Finite(point1)) return 0;
    const Vector3 axis = point1 - point0;
    const float length = glm::length(axis);
    // The distance between the points is the capsule's inner height. From (0, 0, 0) to (4, 0, 0)
    // the half height is 2, the centre is (2, 0, 0) and +Y is turned onto +X.
    ResizeCapsule(w.queryCapsule, radius, 0.5f * length);
    // Points that coincide give no axis to turn to, and none is needed, as the capsule is then
    // practically a sphere.
    const btQuaternion rotation = length > 1e-6f ? AlongY(axis / length) : btQuaternion::getIdentity();
    return Overlap(w, w.queryCapsule, btTransform(rotation, ToBullet(0.5f * (point0 + point1))), results, mask,
                   triggers, anyOnly);
}

}  // namespace

bool Physics::CheckSphere(const Vector3& center, float radius, LayerMask mask, QueryTriggers triggers) {
    // An empty result span makes the first contact end the search.
    return OverlapSphereImpl(*m_impl, center, radius, {}, mask, triggers, true) > 0;
}

bool Physics::CheckCapsule(const Vector3& point0, const Vector3& point1, float radius, LayerMask mask,
                           QueryTriggers triggers) {
    return OverlapCapsuleImpl(*m_impl, point0, point1, radius, {}, mask, triggers, true) > 0;
}

int Physics::OverlapSphere(const Vector3& center, float radius, std::span<Collider*> results, LayerMask mask,
                           QueryTriggers triggers) {
    // Returns here because an empty span means "any contact" to the shared code. Otherwise the
    // result is at most the size of the span, and colliders beyond that are left out.
    if (results.empty()) return 0;
    return OverlapSphereImpl(*m_impl, center, radius, results, mask, triggers, false);
}

int Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, std::span<Collider*> results,
                            LayerMask mask, QueryTriggers triggers) {
    if (results.empty()) return 0;
    return OverlapCapsuleImpl(*m_impl, point0, point1, radius, results, mask, triggers, false);
}

std::vector<DebugShape> Physics::DebugShapes() {
    PhysicsWorld& w = *m_impl;
    w.Sync();
    std::vector<DebugShape> shapes;
    const btCollisionObjectArray& objects = w.Bullet().getCollisionObjectArray();
    shapes.reserve(static_cast<std::size_t>(objects.size()));
    for (int i = 0; i < objects.size(); ++i) {
        const ColliderState* state = StateOf(objects[i]);
        // Objects without a state have no collider to describe.
        if (!state) continue;
        DebugShape shape;
        shape.collider = &state->owner;
        shape.isTrigger = state->owner.IsTrigger();
        const btTransform& pose = objects[i]->getWorldTransform();
        // This is the centre of the shape, which differs from the transform's position when the
        // collider has an offset centre.
        shape.position = FromBullet(pose.getOrigin());
        shape.rotation = FromBullet(pose.getRotation());
        // Uses the scale the shape was built with, so the description matches what Bullet collides
        // with.
        state->owner.DescribeShape(shape, state->shapeScale);
        shapes.push_back(shape);
    }
    return shapes;
}

}  // namespace Engine
