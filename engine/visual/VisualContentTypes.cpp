// The cameras, rigs, renderers, lights and particle effects as content.

#include <memory>

#include "engine/content/AccessorField.h"
#include "engine/content/CustomField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/visual/Camera.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/Renderers.h"

namespace Engine {
namespace {

/// A primitive mesh by its name ("Cube"), which reads better in a scene than its number.
class PrimitiveTypeField final : public CustomFieldType {
public:
    PrimitiveTypeField()
        : CustomFieldType("a mesh name (Sphere, Capsule, Cylinder, Cube, Plane or Quad)", sizeof(PrimitiveType),
                          typeid(PrimitiveType)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override {
        if (!json.is_string() ||
            !ParsePrimitiveType(json.get_ref<const std::string&>(), *static_cast<PrimitiveType*>(value)))
            return context.Expected(json);
        return true;
    }
    void Write(const void* value, WriteContext& context) const override {
        context.Out().String(PrimitiveTypeName(*static_cast<const PrimitiveType*>(value)));
    }
    void Copy(const void* from, void* to) const override {
        *static_cast<PrimitiveType*>(to) = *static_cast<const PrimitiveType*>(from);
    }
};

Color BaseColorOf(const Renderer& renderer) { return renderer.SharedMaterial()->GetColor(Material::kBaseColor); }
void SetBaseColor(Renderer& renderer, const Color& color) {
    renderer.SetSharedMaterial(std::make_shared<Material>("Default", color));
}

const auto kCamera = RegisterType<Camera>();
const auto kRig = RegisterType<CameraRig>();
const auto kRenderer = RegisterType<Renderer>().NotCreatable();
const auto kMeshRenderer = RegisterType<MeshRenderer>().Base<Renderer>();
const auto kLight = RegisterType<Light>();
const auto kParticles = RegisterType<ParticleSystem>().Method("Play", &ParticleSystem::Play);
const auto kParticleSettings = RegisterType<ParticleSettings>();
const auto kRange = RegisterType<FloatRange>();
const auto kRect = RegisterType<Rect>();

}  // namespace

template <>
struct FieldTypeFor<PrimitiveType> {
    static const FieldType& Get() {
        static const PrimitiveTypeField type;
        return type;
    }
};

void Rect::Reflect(FieldVisitor& v) {
    v.Field("x", x);
    v.Field("y", y);
    v.Field("width", width);
    v.Field("height", height);
}

void Camera::Reflect(FieldVisitor& v) {
    v.Field("FieldOfView", m_fieldOfView);
    v.Field("NearClipPlane", m_near);
    v.Field("FarClipPlane", m_far);
    v.Field("ViewportRect", m_viewport);
    v.Field("BackgroundColor", BackgroundColor);
}

void Camera::OnValidate() {
    SetFieldOfView(m_fieldOfView);
    SetClipPlanes(m_near, m_far);
}

void CameraRig::Reflect(FieldVisitor& v) {
    v.Field("FieldOfView", m_fieldOfView);
    v.Field("Priority", Priority);
}

void CameraRig::OnValidate() { SetFieldOfView(m_fieldOfView); }

void MeshRenderer::Reflect(FieldVisitor& v) {
    static const AccessorField<Renderer, Color, &BaseColorOf, &SetBaseColor> baseColor;
    v.Field("Mesh", Mesh);
    v.Accessor("_BaseColor", baseColor, static_cast<Renderer*>(this));
}

void Light::Reflect(FieldVisitor& v) {
    v.Field("Color", LightColor);
    v.Field("Intensity", Intensity);
}

void FloatRange::Reflect(FieldVisitor& v) {
    v.Field("min", min);
    v.Field("max", max);
}

void ParticleSettings::Reflect(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("looping", looping);
    v.Field("playOnAwake", playOnAwake);
    v.Field("startDelay", startDelay);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("startColor", startColor);
    v.Field("fadeOut", fadeOut);
    v.Field("gravityModifier", gravityModifier);
    v.Field("rateOverTime", rateOverTime);
    v.Field("burstCount", burstCount);
    v.Field("maxParticles", maxParticles);
    v.Field("coneAngle", coneAngle);
    v.Field("coneRadius", coneRadius);
    v.Field("worldSpace", worldSpace);
}

void ParticleSystem::Reflect(FieldVisitor& v) { v.Field("Settings", Settings); }

}  // namespace Engine
