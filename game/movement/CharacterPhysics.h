#pragma once
/// What the movement core needs of the physics: the character capsule it moves and three queries
/// of the world, all of which ignore trigger volumes. Kept apart so that the core's rules do not
/// depend on which physics answers them.

#include "engine/core/Math.h"
#include "game/core/Settings.h"

namespace Velkor::Movement {

class CharacterPhysics {
public:
    virtual ~CharacterPhysics() = default;

    /// The capsule: total height and radius in metres, centre in the body's local space.
    virtual float Height() const = 0;
    virtual float Radius() const = 0;
    virtual Engine::Vector3 Center() const = 0;
    virtual void SetHeightAndCenter(float height, const Engine::Vector3& center) = 0;
    /// Moves the body by `delta` (world space, metres) with collision.
    virtual void Move(const Engine::Vector3& delta) = 0;
    /// Whether the last `Move` collided at the capsule's sides.
    virtual bool CollidedSides() const = 0;

    /// Whether a collider of `mask` overlaps the sphere.
    virtual bool CheckSphere(const Engine::Vector3& center, float radius, Installers::LayerMask mask) = 0;
    /// The first collider of `mask` met by the sphere swept along `direction` (unit length) for
    /// `distance`; its surface normal on a hit.
    virtual bool SphereCast(const Engine::Vector3& origin, float radius, const Engine::Vector3& direction,
                            float distance, Engine::Vector3& normal, Installers::LayerMask mask) = 0;
    /// Whether a collider of `mask` overlaps the capsule around the segment from `point0` to `point1`.
    virtual bool CheckCapsule(const Engine::Vector3& point0, const Engine::Vector3& point1, float radius,
                              Installers::LayerMask mask) = 0;
};

}  // namespace Velkor::Movement
