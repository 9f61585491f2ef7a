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
    // M = Ry * Rx * Rz: M[1][2] = -sin x, (M[0][2], M[2][2]) = cos x (sin y, cos y) and
    // (M[1][0], M[1][1]) = cos x (sin z, cos z). Pitch comes from atan2 of its sine against its
    // cosine, which stays exact near +-90 degrees where asin does not; the matrix is built in
    // double so that yaw and roll, carried by terms as small as cos x there, keep float precision.
    const glm::dquat d = glm::normalize(glm::dquat(q.w, q.x, q.y, q.z));
    const glm::dmat3 m = glm::mat3_cast(d);  // glm is column-major: m[col][row]
    auto at = [&m](int row, int col) { return m[col][row]; };
    const double cosPitch = std::hypot(at(0, 2), at(2, 2));
    const double x = std::atan2(-at(1, 2), cosPitch);
    double y = 0.0;
    double z = 0.0;
    if (cosPitch > 1e-12) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        y = std::atan2(-at(2, 0), at(0, 0));
    }
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
    return {Repeat360(static_cast<float>(x * kToDegrees)), Repeat360(static_cast<float>(y * kToDegrees)),
            Repeat360(static_cast<float>(z * kToDegrees))};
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
