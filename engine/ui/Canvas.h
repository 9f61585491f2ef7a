#pragma once
/// A canvas: the root of a UI tree. A screen canvas lays its tree over the screen in canvas units
/// (pixels ÷ `ScaleFactor()`) and its world coordinates are screen pixels whatever its parents
/// (its transform ignores their pose); a world canvas is an object in the 3D world whose rectangle
/// the main camera projects. A canvas under another canvas belongs to the outer one.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"

#include <vector>

namespace Engine {

class RectTransform;

class Canvas final : public Reflected<> {
public:
    enum class RenderMode : int { ScreenSpace = 0, WorldSpace = 1 };

    void Reflect(FieldVisitor& v);

    RenderMode GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode);
    /// Higher draws later and is hit first.
    int SortOrder() const { return m_sortOrder; }
    void SetSortOrder(int order);
    /// Canvas units the layout is designed for (pixels of a reference screen), each > 0.
    const Vector2& ReferenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(const Vector2& resolution);
    /// 0 scales with the width only, 1 with the height only, between: geometric blend. [0, 1].
    float MatchWidthOrHeight() const { return m_match; }
    void SetMatchWidthOrHeight(float match);

    /// Pixels per canvas unit on the current screen (1 for a world canvas).
    float ScaleFactor() const;
    /// True when no canvas above it owns it.
    bool IsRootCanvas() const;

    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Its rectangles in drawing order (pre-order), active as of the last layout; what routing
    /// and drawing walk. A root canvas only.
    const std::vector<RectTransform*>& LaidOutPieces() const { return m_pieces; }

private:
    friend class UISystem;
    std::vector<RectTransform*> m_pieces;
    RenderMode m_renderMode = RenderMode::ScreenSpace;
    int m_sortOrder = 0;
    Vector2 m_referenceResolution{1920.0f, 1080.0f};
    float m_match = 0.5f;
};

/// k = (width / reference.x)^(1 − match) × (height / reference.y)^match.
float CanvasScaleFactor(const Vector2& screen, const Vector2& reference, float match);

}  // namespace Engine
