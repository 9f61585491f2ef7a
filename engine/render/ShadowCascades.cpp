#include "engine/render/ShadowCascades.h"

#include <algorithm>
#include <cmath>

namespace Engine::Internal {
namespace {

// Half even steps, half logarithmic: near cascades stay sharp without starving the far ones.
constexpr float kLogShare = 0.6f;

float SplitDepth(float nearPlane, float farDepth, int i, int count) {
    const float t = static_cast<float>(i) / static_cast<float>(count);
    const float logarithmic = nearPlane * std::pow(farDepth / nearPlane, t);
    const float even = nearPlane + (farDepth - nearPlane) * t;
    return kLogShare * logarithmic + (1.0f - kLogShare) * even;
}

Plane MakePlane(const Vector3& normal, const Vector3& through) { return {normal, -glm::dot(normal, through)}; }

}  // namespace

CascadeSet FitCascades(const CascadeView& view, const Vector3& lightDirection, float distance, int count,
                       int resolution, float casterReach) {
    CascadeSet set;
    set.count = std::clamp(count, 1, 4);
    const float nearPlane = std::max(view.nearPlane, 0.01f);
    distance = std::max(distance, nearPlane * 2.0f);

    // The light's axes: it looks along its direction, with any up that is not parallel to it.
    const Vector3 forward = glm::normalize(lightDirection);
    const Vector3 helper = std::abs(forward.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Vector3 right = glm::normalize(glm::cross(helper, forward));
    const Vector3 up = glm::cross(forward, right);

    const float tanY = std::tan(glm::radians(view.verticalFovDegrees) * 0.5f);
    const float tanX = tanY * view.aspect;
    Vector3 allMin(1e30f), allMax(-1e30f);
    for (int i = 0; i < set.count; ++i) {
        const float d0 = SplitDepth(nearPlane, distance, i, set.count);
        const float d1 = SplitDepth(nearPlane, distance, i + 1, set.count);
        // The slice's bounding sphere: centred on the view axis where it is closest to all eight
        // corners, which depends only on the slice's shape, not on where the camera looks.
        const float k = tanX * tanX + tanY * tanY;
        const float centreDepth = std::min(d1, 0.5f * (d0 + d1) * (1.0f + k));
        const float farCorner = std::hypot(d1 - centreDepth, d1 * std::sqrt(k));
        const float nearCorner = std::hypot(centreDepth - d0, d0 * std::sqrt(k));
        float radius = std::max(farCorner, nearCorner);
        radius = std::ceil(radius * 16.0f) / 16.0f;  // a size that does not flicker with rounding
        const Vector3 centre = view.position + view.forward * centreDepth;

        const float texel = 2.0f * radius / static_cast<float>(resolution);
        Vector3 c(glm::dot(centre, right), glm::dot(centre, up), glm::dot(centre, forward));
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        const float zNear = c.z - radius - casterReach, zFar = c.z + radius;

        // Rows of the light-space transform followed by the box's orthographic projection.
        glm::mat4 m(0.0f);
        const float sx = 1.0f / radius, sz = 2.0f / (zFar - zNear);
        for (int axis = 0; axis < 3; ++axis) {
            m[axis][0] = right[axis] * sx;
            m[axis][1] = up[axis] * sx;
            m[axis][2] = forward[axis] * sz;
        }
        m[3][0] = -c.x * sx;
        m[3][1] = -c.y * sx;
        m[3][2] = -zNear * sz - 1.0f;
        m[3][3] = 1.0f;
        set.cascades[static_cast<std::size_t>(i)] = {m, d1, texel};
        allMin = glm::min(allMin, Vector3(c.x - radius, c.y - radius, zNear));
        allMax = glm::max(allMax, Vector3(c.x + radius, c.y + radius, zFar));
    }
    // Normals pointing inside, as the view-volume planes have them.
    set.casterVolume = {MakePlane(right, right * allMin.x),     MakePlane(-right, right * allMax.x),
                        MakePlane(up, up * allMin.y),           MakePlane(-up, up * allMax.y),
                        MakePlane(forward, forward * allMin.z), MakePlane(-forward, forward * allMax.z)};
    return set;
}

}  // namespace Engine::Internal
