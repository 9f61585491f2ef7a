#include "engine/physics/CharacterController.h"

#include <cmath>
#include <stdexcept>

#include "engine/physics/internal/PhysicsWorld.h"

namespace Engine {

using namespace Internal;

namespace {

constexpr int kMaxSlides = 4;
constexpr int kMaxRecoveries = 4;
constexpr float kMinMove = 1e-5f;
// How far below the capsule (beyond the skin) still counts as standing on something.
constexpr float kGroundProbe = 0.01f;
// Overlaps shallower than this are left alone; deeper ones are pushed out to this much clearance.
constexpr float kPenetrationSlop = 1e-4f;
constexpr float kRecoveryClearance = 1e-3f;
// A move closer to parallel than this (cosine) to a surface it touches slides along it.
constexpr float kGlancing = 1e-3f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// What a character capsule collides with: solid colliders other than its own and those in its own
/// hierarchy (the weapons and props it carries).
struct Blockers {
    const btCollisionObject* self;
    const Transform* selfTransform;

    bool Blocks(const btCollisionObject* object) const {
        if (object == self || !object->hasContactResponse()) return false;
        const ColliderState* state = StateOf(object);
        return state && !state->owner.GetTransform().IsChildOf(*selfTransform);
    }
};

struct SweepHit {
    bool hit = false;
    float fraction = 1.0f;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    btVector3 point{0.0f, 0.0f, 0.0f};
};

struct MoveSweepCallback final : btCollisionWorld::ConvexResultCallback {
    MoveSweepCallback(const Blockers& blockers, const btVector3& motion) : filter(blockers), direction(motion) {
        direction.normalize();
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                          result.m_hitNormalLocal;
        // Unlike public sweeps, a hit at the start counts: it is a move into what it touches. But
        // Bullet reports a touching surface for a move along it when its normal is off by a
        // rounding error; only a move into the surface is blocked.
        if (direction.dot(normal) > -kGlancing * normal.length()) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.hit = true;
        hit.fraction = result.m_hitFraction;
        hit.point = result.m_hitPointLocal;
        hit.normal = normal;
        return m_closestHitFraction;
    }
    Blockers filter;
    btVector3 direction;
    SweepHit hit;
};

struct GroundRayCallback final : btCollisionWorld::RayResultCallback {
    explicit GroundRayCallback(const Blockers& blockers) : filter(blockers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    Blockers filter;
    btVector3 normal{0.0f, 1.0f, 0.0f};
};

struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const Blockers& blockers, const btCollisionObject& queryObject)
        : filter(blockers), query(&queryObject) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const btScalar distance = point.getDistance();
        if (distance >= -kPenetrationSlop) return 0.0f;
        // Bullet's normal points from the second object to the first.
        const btVector3 out = wrapper0->getCollisionObject() == query ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        if (out.y() < -0.5f)
            flags |= CollisionFlags::Above;
        else if (out.y() > 0.5f)
            flags |= CollisionFlags::Below;
        else
            flags |= CollisionFlags::Sides;
        if (distance < depth) depth = distance, push = out;
        return 0.0f;
    }
    Blockers filter;
    const btCollisionObject* query;
    btScalar depth = 0.0f;  // most negative distance seen
    btVector3 push{0.0f, 0.0f, 0.0f};
    CollisionFlags flags = CollisionFlags::None;
};

struct Attempt {
    btVector3 center;
    CollisionFlags flags = CollisionFlags::None;
    bool landed = false;
    SweepHit landing;
};

/// One collide-and-slide move of one capsule. Works on the capsule's centre.
class Mover {
public:
    Mover(PhysicsWorld& world, const CharacterController& controller, const ColliderState& state)
        : m_world(world), m_blockers{&state.object, &controller.GetTransform()} {
        const float radius = controller.Radius();
        const float halfBetween = std::max(0.5f * controller.Height() - radius, 0.0f);
        ResizeCapsule(world.moveCapsule, radius + controller.SkinWidth(), halfBetween);
        ResizeCapsule(world.coreCapsule, radius, halfBetween);
        world.coreObject.setCollisionShape(&world.coreCapsule);
    }

    /// Pushes the capsule out of what it overlaps, as far as there is room.
    CollisionFlags Recover(btVector3& center) {
        CollisionFlags flags = CollisionFlags::None;
        for (int i = 0; i < kMaxRecoveries; ++i) {
            m_world.coreObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
            PenetrationCallback contacts(m_blockers, m_world.coreObject);
            m_world.Bullet().contactTest(&m_world.coreObject, contacts);
            flags |= contacts.flags;
            if (contacts.depth >= -kPenetrationSlop) break;
            const btVector3 push = contacts.push * (-contacts.depth + kRecoveryClearance);
            const SweepHit hit = Sweep(m_world.coreCapsule, center, push);
            if (hit.hit && hit.fraction <= 0.0f) break;  // no room that way
            center += push * hit.fraction;
        }
        return flags;
    }

    Attempt Run(const btVector3& start, const btVector3& horizontal, float vertical, float lift) {
        Attempt a;
        a.center = start;
        btVector3& c = a.center;

        // Up: the upward part of the move plus the lift that lets it walk onto steps.
        const float rise = std::max(vertical, 0.0f);
        float lifted = 0.0f;
        if (rise + lift > kMinMove) {
            const float up = rise + lift;
            const SweepHit hit = Sweep(m_world.moveCapsule, c, btVector3(0.0f, up, 0.0f));
            const float moved = up * hit.fraction;
            c.setY(c.y() + moved);
            if (hit.hit && vertical > 0.0f && moved < rise - 1e-4f) a.flags |= CollisionFlags::Above;
            lifted = std::max(moved - rise, 0.0f);
        }

        // Sideways: slide along walls; never climb them.
        if (SlideSideways(c, horizontal)) a.flags |= CollisionFlags::Sides;

        // Down: the fall, the lift taken back, and while walking as much again to stay on the
        // ground down steps and slopes (not on a move that rises: a jump must leave the ground).
        // A little further still only tells whether it stands.
        const bool followGround = lift > 0.0f && vertical <= 0.0f;
        const float required = lifted + std::max(-vertical, 0.0f);
        const float reach = required + (followGround ? std::max(lift, kGroundProbe) : kGroundProbe);
        const SweepHit hit = Sweep(m_world.moveCapsule, c, btVector3(0.0f, -reach, 0.0f));
        const float down = hit.hit ? reach * hit.fraction : reach;
        c.setY(c.y() - (hit.hit && (followGround || down <= required) ? down : required));
        if (hit.hit) a.landed = true, a.landing = hit;
        if (a.landed) a.flags |= CollisionFlags::Below;
        return a;
    }

    /// Whether the ground at a landing contact is no steeper than the slope limit. The contact
    /// normal of a capsule resting on an edge is tilted whatever the ground, so the surface itself
    /// is asked, just beyond the contact (away from the capsule's axis): the top of a step, or the
    /// slope ahead.
    bool Walkable(const SweepHit& landing, const btVector3& center, float slopeCos) {
        btVector3 outward(landing.point.x() - center.x(), 0.0f, landing.point.z() - center.z());
        const btScalar outwardLength = outward.length();
        outward = outwardLength > 1e-4f ? outward * (0.02f / outwardLength) : btVector3(0.0f, 0.0f, 0.0f);
        const btVector3 from = landing.point + outward + btVector3(0.0f, 0.05f, 0.0f);
        const btVector3 to = from - btVector3(0.0f, 0.1f, 0.0f);
        GroundRayCallback ray(m_blockers);
        m_world.Bullet().rayTest(from, to, ray);
        btVector3 normal = ray.hasHit() ? ray.normal : landing.normal;
        if (normal.length2() < 1e-8f) return true;
        normal.normalize();
        return std::abs(normal.y()) >= slopeCos - 1e-4f;
    }

private:
    SweepHit Sweep(const btConvexShape& shape, const btVector3& from, const btVector3& delta) {
        if (delta.length2() < kMinMove * kMinMove) return {};
        MoveSweepCallback callback(m_blockers, delta);
        const btQuaternion identity = btQuaternion::getIdentity();
        m_world.Bullet().convexSweepTest(&shape, btTransform(identity, from), btTransform(identity, from + delta),
                                         callback);
        return callback.hit;
    }

    /// Returns whether anything was touched.
    bool SlideSideways(btVector3& c, btVector3 move) {
        const btVector3 intended = move;
        btVector3 firstWall(0.0f, 0.0f, 0.0f);
        bool touched = false;
        for (int i = 0; i < kMaxSlides && move.length2() > kMinMove * kMinMove; ++i) {
            const SweepHit hit = Sweep(m_world.moveCapsule, c, move);
            if (!hit.hit) {
                c += move;
                return touched;
            }
            touched = true;
            c += move * hit.fraction;
            btVector3 wall(hit.normal.x(), 0.0f, hit.normal.z());
            if (wall.length2() < 0.0025f) break;  // a floor or ceiling edge met sideways
            wall.normalize();
            btVector3 rest = move * (1.0f - hit.fraction);
            rest -= wall * rest.dot(wall);
            rest.setY(0.0f);
            // In a corner the slide along the second wall runs into the first: stop there rather
            // than bounce between them. Never slide back against the intended direction.
            if (i > 0 && rest.dot(firstWall) < 0.0f) break;
            if (rest.dot(intended) <= 0.0f) break;
            if (i == 0) firstWall = wall;
            move = rest;
        }
        return touched;
    }

    PhysicsWorld& m_world;
    Blockers m_blockers;
};

}  // namespace

void CharacterController::SetHeight(float height) {
    CheckSize(height, "height");
    m_height = height;
    ShapeChanged();
}

void CharacterController::SetRadius(float radius) {
    CheckSize(radius, "radius");
    if (radius == 0.0f) throw std::invalid_argument(Describe() + ": radius must be above 0");
    m_radius = radius;
    ShapeChanged();
}

void CharacterController::SetDimensions(float height, const Vector3& center, float radius) {
    CheckSize(height, "height");
    CheckSize(radius, "radius");
    if (radius == 0.0f) throw std::invalid_argument(Describe() + ": radius must be above 0");
    SetCenter(center);  // checks before it changes anything
    m_height = height;
    m_radius = radius;
    ShapeChanged();
}

void CharacterController::SetSkinWidth(float skinWidth) {
    CheckSize(skinWidth, "skin width");
    m_skinWidth = skinWidth;
}

void CharacterController::SetStepOffset(float stepOffset) {
    CheckSize(stepOffset, "step offset");
    m_stepOffset = stepOffset;
}

void CharacterController::SetSlopeLimit(float degrees) {
    if (!(degrees >= 0.0f && degrees <= 90.0f))
        throw std::invalid_argument(Describe() + ": slope limit must be in [0, 90] degrees, not " +
                                    std::to_string(degrees));
    m_slopeLimit = degrees;
}

Vector3 CharacterController::WorldCenter() const {
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * Center();
}

CollisionFlags CharacterController::Move(const Vector3& delta) {
    ColliderState* state = State();
    const bool wasGrounded = IsGrounded();
    m_collisionFlags = CollisionFlags::None;
    // A disabled or inactive capsule is not in the world: it does not move.
    if (!state || !state->IsRegistered() || !Finite(delta)) return m_collisionFlags;
    PhysicsWorld& world = state->world;
    world.Sync();

    Transform& transform = GetTransform();
    const Vector3 offset = transform.Rotation() * Center();
    btVector3 center = ToBullet(transform.Position() + offset);
    Mover mover(world, *this, *state);
    const CollisionFlags recovered = mover.Recover(center);

    const btVector3 horizontal(delta.x, 0.0f, delta.z);
    const bool walking = wasGrounded && m_stepOffset > 0.0f && horizontal.length2() > kMinMove * kMinMove;
    const float slopeCos = std::cos(m_slopeLimit * Math::kDeg2Rad);
    Attempt attempt = mover.Run(center, horizontal, delta.y, walking ? m_stepOffset : 0.0f);
    const float climbed = attempt.center.y() - center.y() - std::max(delta.y, 0.0f);
    // A lift that landed the capsule higher is a step up: it must land on ground no more than the
    // step offset above the ground it left (a rounded bottom would otherwise perch its way up
    // any edge), and no steeper than the slope limit. Otherwise the move is made again, flat.
    if (walking && climbed > 1e-3f && attempt.landed &&
        (attempt.landing.point.y() - m_groundHeight > m_stepOffset + 1e-3f ||
         !mover.Walkable(attempt.landing, attempt.center, slopeCos)))
        attempt = mover.Run(center, horizontal, delta.y, 0.0f);
    // Lifted, it may meet an overhang that it passes under on the ground (a low tunnel's mouth).
    else if (walking && HasFlags(attempt.flags, CollisionFlags::Sides)) {
        Attempt flat = mover.Run(center, horizontal, delta.y, 0.0f);
        if (!HasFlags(flat.flags, CollisionFlags::Sides)) attempt = flat;
    }

    m_collisionFlags = recovered | attempt.flags;
    // Only ground it stands on counts as the height steps are measured from, not an edge that
    // its rounded bottom leans against.
    const btVector3& support = attempt.landing.normal;
    if (attempt.landed && support.length2() > 1e-8f && support.normalized().y() >= slopeCos - 1e-4f)
        m_groundHeight = attempt.landing.point.y();
    transform.SetPosition(FromBullet(attempt.center) - offset);
    return m_collisionFlags;
}

btCollisionShape* CharacterController::BuildShape(ShapeSlot& slot, const Vector3& /*scale*/) const {
    const float halfBetween = std::max(0.5f * m_height - m_radius, 0.0f);
    return &slot.Emplace<btCapsuleShape>(m_radius, 2.0f * halfBetween);
}

void CharacterController::DescribeShape(DebugShape& out, const Vector3& /*scale*/) const {
    out.kind = DebugShape::Kind::Capsule;
    out.radius = m_radius;
    out.height = std::max(m_height, 2.0f * m_radius);
    out.axis = 1;
}

}  // namespace Engine
