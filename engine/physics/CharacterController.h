#pragma once
/// The character capsule: an upright capsule moved by `Move`, which slides along what it touches.
///
/// The capsule stays upright and unscaled whatever the object's rotation and scale; `Center` is
/// turned with the object. It is a collider too: queries find it, triggers pair with it (it counts
/// as a body), and it blocks other character capsules and rigid bodies.
///
/// `Move(delta)`:
/// - keeps a gap of `SkinWidth` between the capsule's radius and everything solid it slides along,
///   stands on or bumps into (triggers, itself and colliders in its own hierarchy are ignored);
/// - first pushes itself out of anything it overlaps (after a teleport, a height change, or
///   geometry that moved into it), as far as there is room; a capsule taller than the room it is
///   in stays where it is and only moves that do not go deeper are allowed;
/// - moves up, then sideways, then down. Sideways it slides along walls and never climbs them.
///   When it stood on the ground before the move and moves sideways, it lifts itself by up to
///   `StepOffset` first and comes down afterwards by as much again (plus the lift), so that it
///   walks up and down steps and slopes no higher than that; a landing on ground steeper than
///   `SlopeLimit` undoes the lift, so steep slopes are not climbed;
/// - reports in `CollisionFlags` what it touched: Sides in the sideways part, Above when the
///   upward part (of `delta`, not the lift) was cut short or the capsule overlaps something above,
///   Below when it came to rest on something (or stands on it within 1 cm);
/// - is continuous: it never passes through a collider, however thin, whatever the speed.
/// Setting the transform's position teleports the capsule at once.

#include <cstdint>

#include "engine/physics/Collider.h"

namespace Engine {

/// What the last move touched; a set of bits.
enum class CollisionFlags : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
/// True when `flags` holds every bit of `test`.
constexpr bool HasFlags(CollisionFlags flags, CollisionFlags test) { return (flags & test) == test; }

class CharacterController final : public Cloneable<CharacterController, Collider> {
public:
    /// Total height of the capsule including both caps, metres, >= 0; 2. Below twice the radius the
    /// capsule is a sphere of the radius.
    float Height() const { return m_height; }
    void SetHeight(float height);
    /// Metres, > 0; 0.5.
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    /// Height, centre and radius at once (the crouch tween changes them every frame).
    void SetDimensions(float height, const Vector3& center, float radius);

    /// Gap kept between the capsule's radius and what it touches, metres, >= 0; 0.08.
    float SkinWidth() const { return m_skinWidth; }
    void SetSkinWidth(float skinWidth);
    /// Highest step walked up (or down) without leaving the ground, metres, >= 0; 0.3.
    float StepOffset() const { return m_stepOffset; }
    void SetStepOffset(float stepOffset);
    /// Steepest ground walked up, degrees in [0, 90]; 45.
    float SlopeLimit() const { return m_slopeLimit; }
    void SetSlopeLimit(float degrees);

    /// Moves by `delta` (world space, metres) with collision; see above. Returns the flags of this
    /// move. Does not allocate.
    CollisionFlags Move(const Vector3& delta);
    /// The flags of the last move.
    CollisionFlags GetCollisionFlags() const { return m_collisionFlags; }
    /// Whether the last move ended standing on something (its Below flag).
    bool IsGrounded() const { return HasFlags(m_collisionFlags, CollisionFlags::Below); }

    /// The capsule's centre and the two centres of its caps, world space.
    Vector3 WorldCenter() const;

    btCollisionShape* BuildShape(Internal::ShapeSlot& slot, const Vector3& scale) const override;
    void DescribeShape(DebugShape& out, const Vector3& scale) const override;
    bool IsCharacter() const override { return true; }

private:
    float m_height = 2.0f;
    float m_radius = 0.5f;
    float m_skinWidth = 0.08f;
    float m_stepOffset = 0.3f;
    float m_slopeLimit = 45.0f;
    CollisionFlags m_collisionFlags = CollisionFlags::None;
    float m_groundHeight = 0.0f;  // world height of what the last move came to rest on
};

}  // namespace Engine
