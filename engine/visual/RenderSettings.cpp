/*
 * Exposes a scene's look settings to content and checks them. `Reflect` hands each field to a
 * visitor under its authored name, `OnValidate` throws on the first value out of range, and
 * enabling or disabling the component adds it to or removes it from the world's `Visuals` module.
 */
#include "engine/visual/RenderSettings.h"

#include <stdexcept>

#include "engine/content/Reflection.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/Visuals.h"

namespace Engine {
namespace {

const auto kRegistered = RegisterType<RenderSettings>();

// Trims the six decimals of `std::to_string` for messages: 0.5 goes from "0.500000" to "0.5", and
// 45 loses its zeros and then the bare point.
std::string Number(float value) {
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void RequireDistance(const char* field, float metres) {
    // Negating the comparison refuses NaN as well, which `metres < 0.0f` would let through.
    if (!(metres >= 0.0f))
        throw std::invalid_argument(std::string(field) + " is " + Number(metres) + "; expected 0 metres or more");
}

}  // namespace

void RenderSettings::Reflect(FieldVisitor& v) {
    v.Field("SkyZenithColor", SkyZenithColor);
    v.Field("SkyHorizonColor", SkyHorizonColor);
    v.Field("Sky", Sky);
    v.Field("AmbientSkyColor", AmbientSkyColor);
    v.Field("AmbientGroundColor", AmbientGroundColor);
    v.Field("FogStart", FogStart);
    v.Field("FogEnd", FogEnd);
    v.Field("ShadowDistance", ShadowDistance);
    v.Field("ShadowCascades", ShadowCascades);
    v.Field("MsaaSamples", MsaaSamples);
}

void RenderSettings::OnValidate() {
    RequireDistance("FogStart", FogStart);
    RequireDistance("FogEnd", FogEnd);
    RequireDistance("ShadowDistance", ShadowDistance);
    // Both distances have passed the checks above, so neither is NaN here; equal values are
    // accepted.
    if (FogEnd < FogStart)
        throw std::invalid_argument("FogEnd is " + Number(FogEnd) + "; expected no less than FogStart (" +
                                    Number(FogStart) + ")");
    if (ShadowCascades < 1 || ShadowCascades > 4)
        throw std::invalid_argument("ShadowCascades is " + std::to_string(ShadowCascades) + "; expected 1 to 4");
    if (MsaaSamples != 1 && MsaaSamples != 2 && MsaaSamples != 4 && MsaaSamples != 8)
        throw std::invalid_argument("MsaaSamples is " + std::to_string(MsaaSamples) + "; expected 1, 2, 4 or 8");
}

void RenderSettings::OnEnable() { GetWorld().Module<Visuals>().Add(*this); }
void RenderSettings::OnDisable() {
    if (Visuals* visuals = GetWorld().FindModule<Visuals>()) visuals->Remove(*this);
}

}  // namespace Engine
