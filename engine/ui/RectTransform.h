#pragma once
/// The rectangle of a UI object, in its own units about its pivot, placed in its parent's
/// rectangle by anchors:
///
///     size  = parent size × (AnchorMax − AnchorMin) + SizeDelta
///     pivot = parent min + parent size × lerp(AnchorMin, AnchorMax, Pivot) + AnchoredPosition
///
/// The pivot's place is the transform's local x, y: writing those moves `AnchoredPosition`, and a
/// parent resize keeps `AnchoredPosition` (the local position follows the anchors). Layout runs
/// only where something changed (see UISystem); reading `Rect()` brings it up to date first.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"
#include "engine/visual/Geometry.h"

namespace Engine {

class UISystem;
class Graphic;
class LayoutGroup;

class RectTransform final : public Reflected<>, TransformWatcher {
public:
    RectTransform() = default;
    RectTransform(const RectTransform& other);
    ~RectTransform() override;

    void Reflect(FieldVisitor& v);

    /// Fractions of the parent's rectangle, [0, 1] each.
    const Vector2& AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(const Vector2& anchor);
    const Vector2& AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(const Vector2& anchor);
    /// Fraction of its own rectangle that sits at its position.
    const Vector2& Pivot() const { return m_pivot; }
    void SetPivot(const Vector2& pivot);
    /// Own units from the anchor point to the pivot.
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(const Vector2& position);
    /// Own units added to the anchored share of the parent's size.
    const Vector2& SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(const Vector2& size);
    /// Sets the size (SizeDelta for the anchors' current spread).
    void SetSize(const Vector2& size);

    /// In its own units, about the pivot: x = −pivot.x × width.
    Engine::Rect Rect() const;
    /// The RectTransform of the parent object; null for a root.
    RectTransform* ParentRect() const;
    /// The enabled graphic of its object (an object shows at most one), or null.
    Graphic* DrawnGraphic() const { return m_graphic; }
    /// Its transform's local-to-world matrix as of the last layout (screen pixels for a screen
    /// canvas's pieces); every pose change in its tree makes the layout dirty, so after
    /// `UISystem::EnsureLayout` it is current.
    const glm::mat4& LaidOutToWorld() const { return m_toWorld; }
    /// The enabled layout group of its object, or null.
    LayoutGroup* ArrangingGroup() const { return m_layoutGroup; }
    /// The object's RectTransform, or null; cheaper than `GetComponent` on the UI's hot paths.
    static RectTransform* Of(const GameObject& object);

    /// Whether a screen point (pixels, world coordinates of a screen canvas) lies in the rectangle,
    /// in its rotated and scaled frame (minimum edges in, maximum edges out).
    bool ContainsScreenPoint(const Vector2& point) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnValidate() override;
    void OnTransformChanged() override;

private:
    friend class UISystem;
    friend class Graphic;
    friend class LayoutGroup;
    /// Places this rectangle in `parent` (its parent's rectangle), as the layout pass does.
    void ApplyLayout(const Engine::Rect& parent);
    /// Takes a local x, y written since the last layout as the new anchored position.
    void SyncAnchoredPosition() const;
    void Changed();

    Vector2 m_anchorMin{0.5f};
    Vector2 m_anchorMax{0.5f};
    Vector2 m_pivot{0.5f};
    mutable Vector2 m_anchoredPosition{0.0f};
    Vector2 m_sizeDelta{100.0f};

    // Layout state: the rectangle and the anchor point of the last pass, and the local x, y it set.
    Engine::Rect m_rect{-50.0f, -50.0f, 100.0f, 100.0f};
    Vector2 m_anchorPoint{0.0f};
    mutable Vector2 m_appliedLocal{0.0f};
    bool m_laidOut = false;
    UISystem* m_system = nullptr;
    glm::mat4 m_toWorld{1.0f};
    Graphic* m_graphic = nullptr;
    LayoutGroup* m_layoutGroup = nullptr;
};

}  // namespace Engine
