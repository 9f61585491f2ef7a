/*
 * Holds a rectangle's anchors and size and keeps them in step with the transform's local position.
 * Setters store a value and mark the UI system's layout dirty; the layout pass then calls
 * `ApplyLayout`, which works out the rectangle and moves the transform. Writes to the transform
 * made in between are found by comparing its local x, y with `m_appliedLocal`. Before `Awake`
 * there is no system to notify, so the setters just store.
 */
#include "engine/ui/RectTransform.h"

#include <stdexcept>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UISystem.h"

namespace Engine {

// The layout results and the system pointer are not copied, so the copy starts as never laid out.
// The anchored position goes through the getter, which first takes in a pending write to the
// transform.
RectTransform::RectTransform(const RectTransform& other)
    : Reflected<>(other),
      TransformWatcher(),
      m_anchorMin(other.m_anchorMin),
      m_anchorMax(other.m_anchorMax),
      m_pivot(other.m_pivot),
      m_anchoredPosition(other.AnchoredPosition()),
      m_sizeDelta(other.m_sizeDelta) {}

RectTransform::~RectTransform() = default;

void RectTransform::Changed() {
    if (m_system) m_system->MarkDirty();
}

void RectTransform::SetAnchorMin(const Vector2& anchor) {
    m_anchorMin = anchor;
    Changed();
}
void RectTransform::SetAnchorMax(const Vector2& anchor) {
    m_anchorMax = anchor;
    Changed();
}
void RectTransform::SetPivot(const Vector2& pivot) {
    m_pivot = pivot;
    Changed();
}
void RectTransform::SetSizeDelta(const Vector2& size) {
    m_sizeDelta = size;
    Changed();
}

void RectTransform::SetSize(const Vector2& size) {
    const RectTransform* parent = ParentRect();
    const Vector2 parentSize = parent ? Vector2(parent->Rect().width, parent->Rect().height) : Vector2(0.0f);
    // With a parent 800 wide and anchors 0.25 and 0.75, the anchored share is 400, so a size of
    // 500 gives a delta of 100.
    SetSizeDelta(size - parentSize * (m_anchorMax - m_anchorMin));
}

void RectTransform::SyncAnchoredPosition() const {
    if (!m_laidOut) return;
    const Vector3& local = GetTransform().LocalPosition();
    const Vector2 xy(local.x, local.y);
    if (xy == m_appliedLocal) return;
    // With the anchor point at x 400, a local x written as 430 becomes an anchored x of 30.
    m_anchoredPosition = xy - m_anchorPoint;
    m_appliedLocal = xy;
}

Vector2 RectTransform::AnchoredPosition() const {
    if (IsAwake()) SyncAnchoredPosition();
    return m_anchoredPosition;
}

void RectTransform::SetAnchoredPosition(const Vector2& position) {
    m_anchoredPosition = position;
    if (!m_laidOut) return Changed();
    Transform& t = GetTransform();
    const Vector2 xy = m_anchorPoint + position;
    // Recorded together with the move, so that `SyncAnchoredPosition` does not take it for a write
    // from outside.
    m_appliedLocal = xy;
    t.SetLocalPosition({xy.x, xy.y, t.LocalPosition().z});
}

Engine::Rect RectTransform::Rect() const {
    if (m_system) m_system->EnsureLayout();
    if (m_laidOut) return m_rect;
    // Before the first layout the parent's share is unknown, so the size delta alone stands for
    // the size.
    return {-m_pivot.x * m_sizeDelta.x, -m_pivot.y * m_sizeDelta.y, m_sizeDelta.x, m_sizeDelta.y};
}

RectTransform* RectTransform::Of(const GameObject& object) {
    // The class is final, so the exact type says it; a failed dynamic_cast per component is slow.
    const auto& components = object.Components();
    for (std::size_t i = 1; i < components.size(); ++i)  // [0] is the transform
        if (typeid(*components[i]) == typeid(RectTransform)) return static_cast<RectTransform*>(components[i].get());
    return nullptr;
}

RectTransform* RectTransform::ParentRect() const {
    const Transform* parent = GetTransform().Parent();
    return parent ? Of(parent->GetGameObject()) : nullptr;
}

bool RectTransform::ContainsScreenPoint(const Vector2& point) const {
    const Engine::Rect rect = Rect();
    const Vector3 local = GetTransform().InverseTransformPoint({point.x, point.y, 0.0f});
    return rect.Contains({local.x, local.y});
}

void RectTransform::ApplyLayout(const Engine::Rect& parent) {
    // Has to come before `m_anchorPoint` is replaced: a pending write to the transform is measured
    // from the old anchor point.
    SyncAnchoredPosition();
    const Vector2 parentMin(parent.x, parent.y);
    const Vector2 parentSize(parent.width, parent.height);
    const Vector2 size = parentSize * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    m_anchorPoint = parentMin + parentSize * glm::mix(m_anchorMin, m_anchorMax, m_pivot);
    m_rect = {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
    Transform& t = GetTransform();
    const Vector2 xy = m_anchorPoint + m_anchoredPosition;
    if (t.LocalPosition().x != xy.x || t.LocalPosition().y != xy.y)
        t.SetLocalPosition({xy.x, xy.y, t.LocalPosition().z});
    m_appliedLocal = xy;
    m_laidOut = true;
}

void RectTransform::Awake() { m_system = &GetWorld().Module<UISystem>(); }

void RectTransform::OnEnable() {
    // Transform changes are heard only while enabled. `m_system` is used unchecked below, so
    // `Awake` must have run.
    GetTransform().AddWatcher(*this);
    m_system->Add(*this);
}

void RectTransform::OnDisable() {
    GetTransform().RemoveWatcher(*this);
    m_system->Remove(*this);
}

void RectTransform::OnTransformChanged() { Changed(); }

void RectTransform::OnValidate() {
    // A NaN fails these comparisons and is refused as well.
    auto fraction = [](const Vector2& v) { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; };
    if (!fraction(m_anchorMin) || !fraction(m_anchorMax))
        throw std::invalid_argument("anchors must be fractions of the parent, in [0, 1]");
    if (m_anchorMin.x > m_anchorMax.x || m_anchorMin.y > m_anchorMax.y)
        throw std::invalid_argument("AnchorMin must not exceed AnchorMax");
}

}  // namespace Engine
