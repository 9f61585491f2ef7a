// The cameras, rigs, renderers, lights and particle effects as content.

#include <memory>
#include <stdexcept>
#include <string>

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
        // The string test has to come first, since get_ref throws for other kinds of value. A
        // known name is parsed straight into the field; a number or an unknown name ends in the
        // context's error.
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
// A colour of the renderer's own: the named material's grid stays, the shared asset is untouched.
void SetBaseColor(Renderer& renderer, const Color& color) {
    // The material's own colour (as a written scene has it) needs no copy.
    if (BaseColorOf(renderer) == color) return;
    // This pointer owns its copy, so the copy lives as long as something holds it. Each call with
    // a differing colour makes a new one, even if the renderer already has a copy: red and then
    // blue on a white material make two.
    auto own = std::make_shared<Material>(*renderer.SharedMaterial());
    own->SetColor(Material::kBaseColor, color);
    renderer.SetSharedMaterial(std::move(own));
}

// A material with no asset path has no file a scene could name, so it is given as an empty
// reference.
Ref<Material> MaterialOf(const Renderer& renderer) {
    Material* material = renderer.SharedMaterial().get();
    return material->AssetPath().empty() ? Ref<Material>() : Ref<Material>(material);
}
// The content library owns its assets for the world's life, so the renderer only points at it.
void SetMaterial(Renderer& renderer, const Ref<Material>& material) {
    // Built from an empty shared pointer, the result has no control block: it holds the address
    // but neither deletes the material nor keeps it alive. An ordinary shared pointer here would
    // delete an asset the library still owns.
    renderer.SetSharedMaterial(std::shared_ptr<Material>(std::shared_ptr<Material>(), material.Get()));
}

Color MaterialBaseColor(const Material& material) { return material.GetColor(Material::kBaseColor); }
void SetMaterialBaseColor(Material& material, const Color& color) { material.SetColor(Material::kBaseColor, color); }

// These constants exist for their initializers, which register the types while the program's
// statics are set up.
const auto kCamera = RegisterType<Camera>();
const auto kRig = RegisterType<CameraRig>();
const auto kRenderer = RegisterType<Renderer>().NotCreatable();
const auto kMeshRenderer = RegisterType<MeshRenderer>().Base<Renderer>();
const auto kMaterial = RegisterType<Material>();
const auto kLight = RegisterType<Light>();
const auto kParticles = RegisterType<ParticleSystem>().Method("Play", &ParticleSystem::Play);
const auto kParticleSettings = RegisterType<ParticleSettings>();
const auto kRange = RegisterType<FloatRange>();
const auto kRect = RegisterType<Rect>();

}  // namespace

// An explicit specialization must be declared before a use would instantiate the general template,
// so it stands above MeshRenderer::Reflect. It cannot sit in the unnamed namespace, which does not
// enclose that template.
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

// Reflect hands out the private members directly, past the setters. Giving each value back to its
// setter applies the setter's rules to what was read; near and far go together because one call
// takes both.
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
    static const AccessorField<Renderer, Ref<Material>, &MaterialOf, &SetMaterial> material;
    static const AccessorField<Renderer, Color, &BaseColorOf, &SetBaseColor> baseColor;
    v.Field("Mesh", Mesh);
    // Before "_BaseColor", which copies the material it finds.
    v.Accessor("material", material, static_cast<Renderer*>(this));
    // When read after the material, a colour equal to the material's leaves the shared asset in
    // place, and a different one swaps in a coloured copy. In the other order SetMaterial would
    // replace that copy and the colour would be lost.
    v.Accessor("_BaseColor", baseColor, static_cast<Renderer*>(this));
    v.Field("castShadows", castShadows);
}

void Material::Reflect(FieldVisitor& v) {
    // Unlike the field of the same name on MeshRenderer, this one sets the colour in the material
    // itself, so it shows on every renderer that points at it.
    static const AccessorField<Material, Color, &MaterialBaseColor, &SetMaterialBaseColor> baseColor;
    v.Accessor("_BaseColor", baseColor, this);
    v.Field("GridStrength", GridStrength);
    v.Field("GridColor", GridColor);
    v.Field("GridScale", GridScale);
}

void Material::OnValidate() {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. 0 and
    // 1 pass, 1.5 throws.
    if (!(GridStrength >= 0.0f && GridStrength <= 1.0f))
        throw std::invalid_argument("GridStrength is " + std::to_string(GridStrength) + "; expected 0 to 1");
    if (!(GridScale > 0.0f))
        throw std::invalid_argument("GridScale is " + std::to_string(GridScale) + "; expected more than 0 metres");
}

void Light::Reflect(FieldVisitor& v) {
    v.Field("Type", Type);
    v.Field("Color", LightColor);
    v.Field("Intensity", Intensity);
    v.Field("Range", Range);
}

void Light::OnValidate() {
    // An enum can hold a number outside its named values, so a 2 would get as far as this test and
    // throw here.
    if (Type != LightType::Directional && Type != LightType::Point)
        throw std::invalid_argument("Type is " + std::to_string(static_cast<int>(Type)) +
                                    "; expected 0 (directional) or 1 (point)");
    if (!(Range > 0.0f)) throw std::invalid_argument("Range is " + std::to_string(Range) + "; expected more than 0");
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
