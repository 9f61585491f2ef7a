#pragma once
// Internal: fits the directional light's shadow cascades to the camera's view volume.
//
// Each cascade covers a slice of the view distance (split between even and logarithmic steps) and
// is a light-space box around the slice's bounding sphere. A sphere keeps its size however the
// camera turns, and its centre is moved onto whole shadow-map texels, so shadow edges stay put
// while the camera moves instead of shimmering.

#include <array>

#include "engine/core/Math.h"
#include "engine/visual/Geometry.h"

namespace Engine::Internal {

struct ShadowCascade {
    glm::mat4 worldToShadow{1.0f};  ///< world to the cascade's clip space (x, y, z in [-1, 1])
    float farDepth = 0.0f;          ///< view depth (metres along the camera's forward) it ends at
    float texelSize = 0.0f;         ///< metres per shadow-map texel
};

struct CascadeSet {
    std::array<ShadowCascade, 4> cascades{};
    int count = 0;
    /// The box that holds every cascade, caster room towards the light included: what may cast.
    std::array<Plane, 6> casterVolume{};
};

/// The view of the camera the cascades follow.
struct CascadeView {
    Vector3 position{0.0f};
    Vector3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    float verticalFovDegrees = 60.0f;
    float aspect = 1.0f;
    float nearPlane = 0.3f;
};

/// `lightDirection` is the way the light travels (unit length); `distance` the view depth the
/// shadows reach; `count` 1 to 4; `resolution` texels along a side of a cascade's map.
/// `casterReach` is how far towards the light, beyond a cascade's box, casters are still drawn.
CascadeSet FitCascades(const CascadeView& view, const Vector3& lightDirection, float distance, int count,
                       int resolution, float casterReach);

}  // namespace Engine::Internal
