/*
 * Resolves the colours and bounds of what is drawn and registers it with the world. A renderer
 * looks for its base colour in its own property block first and in the shared material second.
 * Renderers, lights and camera rigs enter the `Visuals` module when enabled and leave it when
 * disabled.
 */
#include "engine/visual/Renderers.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/Visuals.h"

namespace Engine {

void ColorProperties::SetColor(std::string_view name, const Color& color) {
    // Overwriting a match keeps each name in the list once, so `FindColor` can stop at the first
    // hit.
    for (auto& [key, value] : m_colors)
        if (key == name) {
            value = color;
            return;
        }
    m_colors.emplace_back(std::string(name), color);
}

const Color* ColorProperties::FindColor(std::string_view name) const {
    for (const auto& [key, value] : m_colors)
        if (key == name) return &value;
    return nullptr;
}

Material::Material(std::string name, Color baseColor) : m_name(std::move(name)) { SetColor(kBaseColor, baseColor); }

void Material::SetColor(std::string_view name, const Color& color) {
    m_properties.SetColor(name, color);
    // `m_baseColor` mirrors the list entry; both must change together, or `BaseColor` and
    // `GetColor` would disagree.
    if (name == kBaseColor) m_baseColor = color;
}

Color Material::GetColor(std::string_view name) const {
    const Color* c = m_properties.FindColor(name);
    return c ? *c : Color::White();
}

namespace {
// One instance, built on first use, serves every renderer without a material of its own, so
// changing it recolours all of those that do not override the colour.
const std::shared_ptr<Material>& DefaultMaterial() {
    static const auto material = std::make_shared<Material>();
    return material;
}
}  // namespace

Renderer::Renderer() : m_material(DefaultMaterial()) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    m_material = material ? std::move(material) : DefaultMaterial();
}

Color Renderer::BaseColor() const {
    if (const Color* c = m_block.IsEmpty() ? nullptr : m_block.FindColor(Material::kBaseColor)) return *c;
    return m_material->BaseColor();
}

// The result is axis-aligned, so it can be larger than the mesh: a unit cube turned 45 degrees
// about Y gets extents of about 0.707 in X and Z instead of 0.5.
Bounds Renderer::WorldBounds() const { return TransformBounds(LocalBounds(), GetTransform().LocalToWorld()); }

void Renderer::OnEnable() { GetWorld().Module<Visuals>().Add(*this); }
void Renderer::OnDisable() {
    if (Visuals* visuals = GetWorld().FindModule<Visuals>()) visuals->Remove(*this);
}

std::string_view PrimitiveTypeName(PrimitiveType type) {
    static constexpr std::array<std::string_view, 6> kNames{"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    // A negative value becomes a huge unsigned one, so the single upper check covers both ends.
    const auto i = static_cast<std::size_t>(type);
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

bool ParsePrimitiveType(std::string_view name, PrimitiveType& type) {
    // Relies on the enum running from 0 without gaps and ending at `Quad`; a type added after it
    // needs this bound and the name table extended.
    for (int i = 0; i <= static_cast<int>(PrimitiveType::Quad); ++i)
        if (PrimitiveTypeName(static_cast<PrimitiveType>(i)) == name) {
            type = static_cast<PrimitiveType>(i);
            return true;
        }
    return false;
}

Bounds MeshRenderer::LocalBounds() const {
    switch (Mesh) {
        case PrimitiveType::Sphere:
            return {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
        case PrimitiveType::Capsule:
        case PrimitiveType::Cylinder:
            return {{0, 0, 0}, {0.5f, 1.0f, 0.5f}};
        case PrimitiveType::Cube:
            return {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
        case PrimitiveType::Plane:
            return {{0, 0, 0}, {5.0f, 0.0f, 5.0f}};
        case PrimitiveType::Quad:
            return {{0, 0, 0}, {0.5f, 0.5f, 0.0f}};
    }
    // Reached only when `Mesh` holds a value outside the enum; the box is then a point at the
    // local origin.
    return {};
}

void MeshRenderer::SetTargetColor(const Color& color) { SetPropertyColor(Material::kBaseColor, color); }

void Light::OnEnable() { GetWorld().Module<Visuals>().Add(*this); }
void Light::OnDisable() {
    if (Visuals* visuals = GetWorld().FindModule<Visuals>()) visuals->Remove(*this);
}

void CameraRig::OnEnable() { GetWorld().Module<Visuals>().Add(*this); }
void CameraRig::OnDisable() {
    if (Visuals* visuals = GetWorld().FindModule<Visuals>()) visuals->Remove(*this);
}

}  // namespace Engine
