#pragma once
/// Vectors, rotations and the axis conventions (see docs/engine.md).
///
/// World axes are left-handed: +X right, +Y up, +Z forward. A positive angle about an axis turns
/// clockwise when looking from the axis's positive end toward the origin, so a yaw of +90° turns
/// +Z into +X and a positive pitch looks down. Euler angles (degrees) apply Z, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

namespace Math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vector3 kRight{1, 0, 0};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kForward{0, 0, 1};

inline Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

/// A rotation of `degrees` about `axis` (need not be normalised; a zero axis gives the identity).
Quaternion AngleAxis(float degrees, const Vector3& axis);

/// Z (roll), then X (pitch), then Y (yaw), in degrees.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }

/// The Euler angles of `q` in degrees, each in [0, 360); `Euler(ToEuler(q))` is `q` again.
Vector3 ToEuler(const Quaternion& q);

/// The rotation whose +Z looks along `forward` and whose +Y lies in the plane of `forward` and
/// `up`. A zero `forward` gives the identity; `forward` parallel to `up` picks a stable right axis.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);

/// `angle` wrapped into [0, 360).
float Repeat360(float angle);
/// The shortest signed difference `target - current` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);

/// `v` scaled down to `maxLength` when longer.
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
/// `v` normalised, or zero for a (near) zero vector instead of NaNs.
Vector3 SafeNormalize(const Vector3& v);
/// The angle between two vectors in degrees, [0, 180]; 0 when either is zero.
float Angle(const Vector3& a, const Vector3& b);
/// `v` without its component along `normal`.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal);

}  // namespace Math
}  // namespace Engine
