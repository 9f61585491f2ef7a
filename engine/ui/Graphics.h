#pragma once
/// What a UI object shows: a plain or sprite rectangle (`Image`) or a label (`Text`). Colours are
/// sRGB with alpha. A graphic that is disabled or on an inactive object is neither drawn nor hit;
/// a transparent one is not drawn but still takes presses when it is a raycast target.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Color.h"
#include "engine/visual/ColorTarget.h"

namespace Engine {

class RectTransform;
struct SpriteInfo;

class Graphic : public Reflected<>, public IColorTarget {
public:
    enum class Kind : std::uint8_t { Image, Text };
    /// Which graphic it is, without a cast.
    Kind GetKind() const { return m_kind; }

    void Reflect(FieldVisitor& v);

    const Engine::Color& GetColor() const { return m_color; }
    void SetColor(const Engine::Color& color) { m_color = color; }
    /// Presses over it stop here (and go to the first pointer handler at or above it).
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on) { m_raycastTarget = on; }

    /// A colour multiplied in by whoever drives the look (a button's state); white by default.
    const Engine::Color& Tint() const { return m_tint; }
    void SetTint(const Engine::Color& tint) { m_tint = tint; }
    /// `Color` × `Tint`, what is drawn.
    Engine::Color DrawnColor() const;

    RectTransform& GetRectTransform() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnValidate() override;

    Engine::Color TargetColor() const override { return m_color; }
    void SetTargetColor(const Engine::Color& color) override { m_color = color; }

protected:
    Graphic(Kind kind, bool raycastTarget) : m_kind(kind), m_raycastTarget(raycastTarget) {}

private:
    Kind m_kind;
    Engine::Color m_color = Engine::Color::White();
    Engine::Color m_tint = Engine::Color::White();
    bool m_raycastTarget = true;
};

class Image final : public Graphic {
public:
    Image() : Graphic(Kind::Image, true) {}
    void Reflect(FieldVisitor& v);

    /// A PNG asset path; empty draws a plain rectangle. A file that cannot be read is an
    /// invalid-argument error naming it (a content error when it comes from content).
    const std::string& Sprite() const { return m_sprite; }
    void SetSprite(const std::string& path);
    /// The sprite's size in pixels, read once per file (headless runs decode nothing else); null
    /// without a sprite.
    const SpriteInfo* SpriteData() const { return m_spriteInfo.get(); }
    /// Canvas units, clamped to half the shorter side when drawn.
    float CornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(float radius) { m_cornerRadius = radius < 0.0f ? 0.0f : radius; }
    /// Keeps the sprite's aspect, centred in the rectangle.
    bool PreserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool on) { m_preserveAspect = on; }

    void OnValidate() override;

private:
    std::string m_sprite;
    std::shared_ptr<const SpriteInfo> m_spriteInfo;
    float m_cornerRadius = 0.0f;
    bool m_preserveAspect = false;
};

class Text final : public Graphic {
public:
    Text() : Graphic(Kind::Text, false) {}
    void Reflect(FieldVisitor& v);

    const std::string& GetText() const { return m_text; }
    /// Keeps its buffer: writing a text no longer than any before allocates nothing.
    void SetText(std::string_view text) { m_text.assign(text.data(), text.size()); }
    /// Canvas units (the height of a line).
    float FontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size > 0.0f ? size : 0.0f; }
    bool Bold() const { return m_bold; }
    void SetBold(bool bold) { m_bold = bold; }
    /// 0–8, upper left to lower right (4: centred).
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    /// Breaks lines at the rectangle's width.
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap) { m_wrap = wrap; }

    /// The laid-out text's size in canvas units (wrapped at the rectangle's width when `Wrap`).
    Vector2 PreferredSize() const;

    void OnValidate() override;

private:
    std::string m_text;
    float m_fontSize = 28.0f;
    bool m_bold = false;
    int m_alignment = 4;
    bool m_wrap = true;
};

}  // namespace Engine
