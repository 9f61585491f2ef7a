#pragma once
/// How a scene's world looks beyond its objects: the sky, the distance fog, the hemisphere ambient
/// light, the directional light's shadows and anti-aliasing. One per scene, on any object; a scene
/// without one is drawn with these defaults, which suit an outdoor level by day. Colours are sRGB.

#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace Engine {

class FieldVisitor;

class RenderSettings final : public Cloneable<RenderSettings> {
public:
    std::string TypeName() const override { return "RenderSettings"; }

    /// The sky gradient behind everything: straight up, and at (and below) the horizon.
    Color SkyZenithColor{0.28f, 0.48f, 0.80f, 1.0f};
    Color SkyHorizonColor{0.74f, 0.82f, 0.90f, 1.0f};
    /// False: the camera's `BackgroundColor` instead of the sky.
    bool Sky = true;

    /// Light from the sky on surfaces facing up, from the ground on surfaces facing down, blended
    /// between by the surface's slope.
    Color AmbientSkyColor{0.42f, 0.48f, 0.58f, 1.0f};
    Color AmbientGroundColor{0.26f, 0.24f, 0.21f, 1.0f};

    /// Metres from the camera where the fog begins and where everything is the horizon colour;
    /// 0 <= start <= end.
    float FogStart = 45.0f;
    float FogEnd = 260.0f;

    /// Metres from the camera that the directional light's shadows reach, >= 0 (0: no shadows).
    float ShadowDistance = 70.0f;
    /// Shadow cascades over that distance, 1 to 4.
    int ShadowCascades = 3;

    /// Samples per pixel of anti-aliasing, 1 (none), 2, 4 or 8; no more than the window offers.
    int MsaaSamples = 4;

    /// Its authored fields (content), by the names above.
    void Reflect(FieldVisitor& v);
    /// Refuses a negative distance, a fog that ends before it starts, a cascade count outside 1-4
    /// and a sample count other than 1, 2, 4 or 8, naming the field.
    void OnValidate() override;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine
