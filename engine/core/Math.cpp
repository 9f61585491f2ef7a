#include "engine/core/Math.h"

#include <cmath>

namespace Engine::Math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const float length = glm::length(axis);
    if (length < 1e-12f) return Identity();
    return glm::angleAxis(degrees * kDeg2Rad, axis / length);
}

Quaternion Euler(const Vector3& degrees) {
    // Applied to a vector: roll first, then pitch, then yaw.
    return AngleAxis(degrees.y, kUp) * AngleAxis(degrees.x, kRight) * AngleAxis(degrees.z, kForward);
}

Vector3 ToEuler(const Quaternion& q) {
    // M = Ry * Rx * Rz; read pitch from M[1][2] = -sin(x), the others from the remaining terms.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // glm is column-major: m[col][row]
    auto at = [&m](int row, int col) { return m[col][row]; };
    const float sinPitch = Clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sinPitch);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sinPitch) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        y = std::atan2(-at(2, 0), at(0, 0));
    }
    return {Repeat360(x * kRad2Deg), Repeat360(y * kRad2Deg), Repeat360(z * kRad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 z = SafeNormalize(forward);
    if (z == Vector3(0)) return Identity();
    Vector3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // forward is parallel to up: any right axis is correct, choose one that does not flip.
        x = glm::cross(std::abs(z.y) < 0.99f ? kUp : kForward, z);
    }
    x = glm::normalize(x);
    const Vector3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Repeat360(float angle) {
    float r = std::fmod(angle, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // -1e-8 + 360 rounds to 360
    return r;
}

float DeltaAngle(float current, float target) {
    float d = Repeat360(target - current);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    const Vector3 d = target - current;
    const float length = glm::length(d);
    if (length <= maxDistance || length == 0.0f) return target;
    return current + d / length * maxDistance;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    const float length = glm::length(v);
    return length > maxLength && length > 0.0f ? v * (maxLength / length) : v;
}

Vector3 SafeNormalize(const Vector3& v) {
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : Vector3(0);
}

float Angle(const Vector3& a, const Vector3& b) {
    const float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (d < 1e-15f) return 0.0f;
    return std::acos(Clamp(glm::dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
    const float n2 = glm::dot(normal, normal);
    if (n2 < 1e-15f) return v;
    return v - normal * (glm::dot(v, normal) / n2);
}

}  // namespace Engine::Math
