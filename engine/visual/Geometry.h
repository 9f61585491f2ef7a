#pragma once
/// Small value types of the visual world: screen rectangles, boxes, planes and rays.

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace Engine {

class FieldVisitor;

/// A rectangle with its origin at the bottom left (screen and viewport space), y up.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    void Reflect(FieldVisitor& v);

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Edges included on the minimum side, excluded on the maximum side.
    bool Contains(const Vector2& p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// An axis-aligned box: a centre and half its size along each axis.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};

    static Bounds FromCenterSize(const Vector3& center, const Vector3& size) { return {center, size * 0.5f}; }
    Vector3 Size() const { return extents * 2.0f; }
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    bool Contains(const Vector3& p) const {
        const Vector3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    /// Grows to hold `p`.
    void Encapsulate(const Vector3& p) {
        const Vector3 lo = glm::min(Min(), p), hi = glm::max(Max(), p);
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
};

/// The box that holds `local` once transformed by `m`: the centre moves, the extents gather |M|
/// along each axis. Written out by component, since this runs for every renderer of every frame.
inline Bounds TransformBounds(const Bounds& local, const glm::mat4& m) {
    const glm::vec4 &c0 = m[0], &c1 = m[1], &c2 = m[2], &c3 = m[3];
    const Vector3 &c = local.center, &e = local.extents;
    return {{c0.x * c.x + c1.x * c.y + c2.x * c.z + c3.x, c0.y * c.x + c1.y * c.y + c2.y * c.z + c3.y,
             c0.z * c.x + c1.z * c.y + c2.z * c.z + c3.z},
            {std::abs(c0.x) * e.x + std::abs(c1.x) * e.y + std::abs(c2.x) * e.z,
             std::abs(c0.y) * e.x + std::abs(c1.y) * e.y + std::abs(c2.y) * e.z,
             std::abs(c0.z) * e.x + std::abs(c1.z) * e.y + std::abs(c2.z) * e.z}};
}

/// The points p with dot(normal, p) + distance = 0; `normal` is unit length. The positive side is
/// where dot(normal, p) + distance > 0 (for view-volume planes: inside).
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0.0f;

    float SignedDistance(const Vector3& p) const { return glm::dot(normal, p) + distance; }
};

/// A half-line from `origin` along the unit vector `direction`.
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0, 0, 1};

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
