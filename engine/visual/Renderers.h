#pragma once
/// What is drawn: renderers with a material, primitive meshes, and lights.
///
/// A renderer's colour is its material's "_BaseColor" unless its property block overrides it; the
/// shared material is never changed through a renderer (several renderers may share one). Colours
/// are authored in sRGB; the renderer lights in linear space.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/core/Component.h"
#include "engine/visual/ColorTarget.h"
#include "engine/visual/Geometry.h"

namespace Engine {

class FieldVisitor;

/// Named colour properties, few enough that a flat list beats a map.
class ColorProperties {
public:
    void SetColor(std::string_view name, const Color& color);
    /// The colour of `name`, or null when it was never set.
    const Color* FindColor(std::string_view name) const;
    bool IsEmpty() const { return m_colors.empty(); }
    void Clear() { m_colors.clear(); }

private:
    std::vector<std::pair<std::string, Color>> m_colors;
};

/// A material asset (`content/materials/*.json`): shading properties shared by every renderer that
/// uses it. Besides its colours it carries the world-space grid drawn over its surfaces, main lines
/// every `GridScale` metres and finer ones at a quarter of that, so that speed, heights and
/// distances read at a glance.
class Material final : public DataAsset {
public:
    static constexpr std::string_view kBaseColor = "_BaseColor";

    explicit Material(std::string name = "Default", Color baseColor = Color::White());
    const std::string& Name() const { return m_name; }
    void SetColor(std::string_view name, const Color& color);
    /// White when `name` was never set.
    Color GetColor(std::string_view name) const;
    /// "_BaseColor", without a lookup by name (the renderer asks for it every frame).
    const Color& BaseColor() const { return m_baseColor; }

    /// How strongly the grid lines show, [0, 1] (0: no grid).
    float GridStrength = 0.35f;
    /// The colour the lines blend towards (sRGB).
    Color GridColor{0.08f, 0.08f, 0.09f, 1.0f};
    /// Metres between the main lines, > 0.
    float GridScale = 1.0f;

    /// Its authored fields (content): "_BaseColor", `GridStrength`, `GridColor`, `GridScale`.
    void Reflect(FieldVisitor& v);
    /// A grid strength outside [0, 1] or a scale that is not positive is refused.
    void OnValidate() override;

private:
    std::string m_name;
    ColorProperties m_properties;
    Color m_baseColor = Color::White();
};

/// Per-renderer overrides of material properties.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view name, const Color& color) { m_properties.SetColor(name, color); }
    const Color* FindColor(std::string_view name) const { return m_properties.FindColor(name); }
    bool IsEmpty() const { return m_properties.IsEmpty(); }
    void Clear() { m_properties.Clear(); }

private:
    ColorProperties m_properties;
};

class Renderer : public Behaviour {
public:
    Renderer();
    Renderer(const Renderer&) = default;

    /// The shared material; never null.
    const std::shared_ptr<Material>& SharedMaterial() const { return m_material; }
    void SetSharedMaterial(std::shared_ptr<Material> material);

    /// Overrides for this renderer only; an empty block removes them.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { m_block = block; }
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = m_block; }
    bool HasPropertyBlock() const { return !m_block.IsEmpty(); }
    /// Sets one colour of its property block in place (no copy of the block: cheap every frame).
    void SetPropertyColor(std::string_view name, const Color& color) { m_block.SetColor(name, color); }

    /// The colour it is drawn with: the block's "_BaseColor", else the material's.
    Color BaseColor() const;

    /// Whether it darkens what lies behind it from the directional light (on by default; the
    /// first-person view model never casts).
    bool castShadows = true;

    /// Its box in its own space; `WorldBounds` encloses that box as transformed.
    virtual Bounds LocalBounds() const = 0;
    /// Itself when it draws a primitive mesh (cheaper than a cast, once per renderer per frame).
    virtual const class MeshRenderer* AsMeshRenderer() const { return nullptr; }
    Bounds WorldBounds() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> m_material;
    MaterialPropertyBlock m_block;
};

/// The built-in meshes. Sizes in local units: Cube 1×1×1; Sphere diameter 1; Capsule and Cylinder
/// diameter 1, height 2 (along Y); Plane 10×10 in XZ facing +Y; Quad 1×1 in XY facing −Z (towards
/// a camera looking along +Z).
enum class PrimitiveType : int { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

/// The name used in content ("Cube"), and back; false for an unknown name.
std::string_view PrimitiveTypeName(PrimitiveType type);
bool ParsePrimitiveType(std::string_view name, PrimitiveType& type);

class MeshRenderer final : public Cloneable<MeshRenderer, Renderer>, public IColorTarget {
public:
    std::string TypeName() const override { return "MeshRenderer"; }
    PrimitiveType Mesh = PrimitiveType::Cube;
    /// Its "_BaseColor" as drawn; setting it goes through its property block, so a shared
    /// material stays as it is.
    Color TargetColor() const override { return BaseColor(); }
    void SetTargetColor(const Color& color) override;
    Bounds LocalBounds() const override;
    const MeshRenderer* AsMeshRenderer() const override { return this; }
    /// Its authored fields (content): the mesh by name ("Cube"), `material` (an asset path),
    /// "_BaseColor", which gives the renderer a material of its own (a copy of the named one with
    /// that colour), and `castShadows`.
    void Reflect(FieldVisitor& v);
};

enum class LightType : int { Directional = 0, Point = 1 };

/// A light. A directional light shines along its transform's forward (the first one enabled lights
/// the scene and casts its shadows); a point light shines from its position, fading linearly to
/// nothing at `Range` (up to 8 are drawn, the nearest to the camera).
class Light final : public Cloneable<Light> {
public:
    std::string TypeName() const override { return "Light"; }
    LightType Type = LightType::Directional;
    Color LightColor = Color::White();
    /// [0, 8], 1 is full strength.
    float Intensity = 1.0f;
    /// Metres a point light reaches, > 0.
    float Range = 10.0f;

    /// Its authored fields (content): `Type` (0 directional, 1 point), `Color`, `Intensity`, `Range`.
    void Reflect(FieldVisitor& v);
    void OnValidate() override;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine
