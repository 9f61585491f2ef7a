/*
 * Implements a UI canvas's settings and the scale from canvas units to pixels. The setters store a
 * value and mark the world's UISystem dirty once the canvas is awake, except the sort order, which
 * is only stored. Enabling adds the canvas to that UISystem and disabling removes it, while
 * ScaleFactor reads the current screen size on each call.
 */
#include "engine/ui/Canvas.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/ui/UISystem.h"
#include "engine/visual/Screen.h"

namespace Engine {

// The exponents sum to 1, so the result is a weighted geometric mean. A 3840 × 1080 screen against
// 1920 × 1080 at match 0.5 gives √2 × 1, about 1.41.
float CanvasScaleFactor(const Vector2& screen, const Vector2& reference, float match) {
    const float w = std::pow(screen.x / reference.x, 1.0f - match);
    const float h = std::pow(screen.y / reference.y, match);
    return w * h;
}

void Canvas::SetRenderMode(RenderMode mode) {
    m_renderMode = mode;
    if (IsAwake()) GetWorld().Module<UISystem>().MarkDirty();
}

void Canvas::SetSortOrder(int order) { m_sortOrder = order; }

void Canvas::SetReferenceResolution(const Vector2& resolution) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(resolution.x > 0.0f) || !(resolution.y > 0.0f))
        throw std::invalid_argument("a canvas's reference resolution must be positive");
    m_referenceResolution = resolution;
    if (IsAwake()) GetWorld().Module<UISystem>().MarkDirty();
}

void Canvas::SetMatchWidthOrHeight(float match) {
    if (!(match >= 0.0f && match <= 1.0f))
        throw std::invalid_argument("a canvas's MatchWidthOrHeight must be in [0, 1]");
    m_match = match;
    if (IsAwake()) GetWorld().Module<UISystem>().MarkDirty();
}

bool Canvas::IsRootCanvas() const {
    const Transform* parent = GetTransform().Parent();
    return !parent || !parent->GetGameObject().GetComponentInParent<Canvas>(true);
}

float Canvas::ScaleFactor() const {
    // A nested canvas takes the scale of the canvas above it, recursively up to the root, so its
    // own mode, reference and match have no effect here.
    if (!IsRootCanvas()) return GetTransform().Parent()->GetGameObject().GetComponentInParent<Canvas>(true)->ScaleFactor();
    if (m_renderMode == RenderMode::WorldSpace) return 1.0f;
    const Screen& screen = GetWorld().Module<Screen>();
    return CanvasScaleFactor({static_cast<float>(screen.Width()), static_cast<float>(screen.Height())},
                             m_referenceResolution, m_match);
}

void Canvas::OnValidate() {
    if (m_renderMode != RenderMode::ScreenSpace && m_renderMode != RenderMode::WorldSpace)
        throw std::invalid_argument("RenderMode must be 0 (screen) or 1 (world)");
    // Passes the stored fields through their own setters, so content meets the same range checks
    // as code.
    SetReferenceResolution(m_referenceResolution);
    SetMatchWidthOrHeight(m_match);
}

void Canvas::OnEnable() { GetWorld().Module<UISystem>().Add(*this); }
void Canvas::OnDisable() { GetWorld().Module<UISystem>().Remove(*this); }

}  // namespace Engine
