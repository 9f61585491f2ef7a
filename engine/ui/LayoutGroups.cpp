/*
 * Arranges the active children of a layout group in a row, a column or a grid. An enabled group
 * registers itself on its RectTransform through m_layoutGroup, and changes to that registration
 * mark the UISystem dirty. Each Arrange first measures or counts the children, then aligns the
 * whole block inside the padding and sets every child through Place. Positions are worked out from
 * the group's top left with y pointing down, and Place converts them to anchored positions.
 */
#include "engine/ui/LayoutGroups.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/internal/Require.h"

namespace Engine {
namespace {

// Alignment 0–8 as fractions: column 0, 0.5, 1 left to right; row 0, 0.5, 1 top to bottom.
Vector2 AlignmentFraction(int alignment) {
    // Alignment 5, for example, has column 5 % 3 = 2 and row 5 / 3 = 1, giving (1, 0.5): right
    // edge, middle row.
    return {static_cast<float>(alignment % 3) * 0.5f, static_cast<float>(alignment / 3) * 0.5f};
}

// Puts a child's top left corner at `topLeft` (from the group's top left, y down) with `size`.
void Place(RectTransform& child, const Vector2& topLeft, const Vector2& size) {
    // With both anchors on the same point, SizeDelta is the child's full size and does not depend
    // on the parent's.
    const Vector2 upperLeft(0.0f, 1.0f);
    if (child.AnchorMin() != upperLeft) child.SetAnchorMin(upperLeft);
    if (child.AnchorMax() != upperLeft) child.SetAnchorMax(upperLeft);
    if (child.SizeDelta() != size) child.SetSizeDelta(size);
    const Vector2 pivot = child.Pivot();
    // An anchored position locates the pivot, with y up. A 100 × 40 child with a centred pivot and
    // its top left at (10, 20) goes to (10 + 50, -20 - 20) = (60, -40).
    child.SetAnchoredPosition({topLeft.x + pivot.x * size.x, -topLeft.y - (1.0f - pivot.y) * size.y});
}

// Both passes of an Arrange go through this filter, so the children counted are the ones placed.
// Inactive children and those without a RectTransform leave no gap.
template <class F>
void ForEachActiveChild(RectTransform& self, F&& visit) {
    for (Transform* t : self.GetTransform().Children()) {
        GameObject& go = t->GetGameObject();
        if (!go.ActiveSelf()) continue;
        if (RectTransform* child = go.GetComponent<RectTransform>()) visit(*child);
    }
}

}  // namespace

void LayoutGroup::OnEnable() {
    Internal::EnsureRectTransform(*this).m_layoutGroup = this;
    SetDirty();
}

void LayoutGroup::OnDisable() {
    // Another group may have taken the slot since, so only this group's own registration is
    // cleared.
    if (RectTransform* rect = RectTransform::Of(GetGameObject()); rect && rect->m_layoutGroup == this)
        rect->m_layoutGroup = nullptr;
    SetDirty();
}
void LayoutGroup::SetDirty() {
    if (IsAwake()) GetWorld().Module<UISystem>().MarkDirty();
}

void LayoutGroup::OnValidate() {
    Internal::CheckRectTransform(*this);
    if (ChildAlignment < 0 || ChildAlignment > 8) throw std::invalid_argument("ChildAlignment is 0 to 8");
}

// One routine serves rows and columns: `along` and `across` index the x or y component of each
// vector, so the axis choice is made once.
void HorizontalOrVerticalLayoutGroup::Arrange(RectTransform& self) {
    const Rect rect = self.Rect();
    const Vector2 inner(rect.width - Padding.left - Padding.right, rect.height - Padding.top - Padding.bottom);
    const int along = m_vertical ? 1 : 0;
    const int across = 1 - along;
    const bool controlAcross = m_vertical ? ChildControlWidth : ChildControlHeight;

    // Children keep their own size along the run; the run as a whole is aligned in the group.
    float total = 0.0f;
    int count = 0;
    ForEachActiveChild(self, [&](RectTransform& child) {
        total += child.SizeDelta()[along];
        ++count;
    });
    if (count == 0) return;
    total += Spacing * static_cast<float>(count - 1);
    const Vector2 align = AlignmentFraction(ChildAlignment);
    // Three children of 100 with a spacing of 10 total 320. Centred in an inner width of 400, the
    // run starts at 40 and the children stand at 40, 150 and 260. A run longer than the group
    // gives a negative start when centred, and so spills over both ends equally.
    float cursor = (inner[along] - total) * align[along];
    ForEachActiveChild(self, [&](RectTransform& child) {
        Vector2 size = child.SizeDelta();
        // Stretches the child across the run only; its size along the run stays its own, which
        // keeps the total measured above valid.
        if (controlAcross) size[across] = inner[across];
        Vector2 topLeft;
        topLeft[along] = cursor;
        topLeft[across] = (inner[across] - size[across]) * align[across];
        Place(child, topLeft + Vector2(Padding.left, Padding.top), size);
        cursor += size[along] + Spacing;
    });
}

void GridLayoutGroup::Arrange(RectTransform& self) {
    const Rect rect = self.Rect();
    const float innerWidth = rect.width - Padding.left - Padding.right;
    const float innerHeight = rect.height - Padding.top - Padding.bottom;
    int count = 0;
    ForEachActiveChild(self, [&count](RectTransform&) { ++count; });
    // Besides having nothing to place, a count of 0 would give the clamp below an upper bound
    // under its lower one.
    if (count == 0) return;
    const float stepX = CellSize.x + Spacing.x;
    // One spacing is added to the width because the last column needs none after it: cells of 100
    // with spacing 10 in 320 give 330 / 110 = 3. The small term keeps a quotient just under a
    // whole number from losing a column. A step that is not positive puts all children in one row.
    const int fit = stepX > 0.0f ? static_cast<int>(std::floor((innerWidth + Spacing.x) / stepX + 1e-4f)) : count;
    const int columns = std::clamp(fit, 1, count);
    // Rounds up, so 7 children in 3 columns take (7 + 2) / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const Vector2 used(static_cast<float>(columns) * CellSize.x + static_cast<float>(columns - 1) * Spacing.x,
                       static_cast<float>(rows) * CellSize.y + static_cast<float>(rows - 1) * Spacing.y);
    const Vector2 align = AlignmentFraction(ChildAlignment);
    const Vector2 origin(Padding.left + (innerWidth - used.x) * align.x, Padding.top + (innerHeight - used.y) * align.y);
    int index = 0;
    ForEachActiveChild(self, [&](RectTransform& child) {
        // Fills row by row: with 3 columns, index 4 lands in column 1 of row 1. A short last row
        // starts at the left of the block and is not aligned on its own.
        const int column = index % columns, row = index / columns;
        Place(child, origin + Vector2(static_cast<float>(column) * (CellSize.x + Spacing.x),
                                      static_cast<float>(row) * (CellSize.y + Spacing.y)),
              CellSize);
        ++index;
    });
}

}  // namespace Engine
