#pragma once
/// Layout groups place their active children's rectangles, in sibling order, whenever the layout
/// runs after a change (a child added, removed, activated or deactivated, the group resized).
/// Children are anchored at the group's upper left and sized by the group where it controls them.

#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"

namespace Engine {

class RectTransform;

/// Space inside the group's edges, in canvas units.
struct RectOffset {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    void Reflect(FieldVisitor& v);
};

class LayoutGroup : public Reflected<> {
public:
    void Reflect(FieldVisitor& v);

    RectOffset Padding;
    /// Where the children sit when they do not fill the group: 0–8, upper left to lower right.
    int ChildAlignment = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnValidate() override;
    /// Marks the layout dirty after a change of the public fields made in code.
    void SetDirty();

    /// Places the children of `self` (the group's own rectangle is already laid out).
    virtual void Arrange(RectTransform& self) = 0;

protected:
    LayoutGroup() = default;
};

/// A row (horizontal) or a column (vertical) of children, `Spacing` apart.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    void Reflect(FieldVisitor& v);

    float Spacing = 0.0f;
    /// True: the children fill the group across the direction of the run (their size is set).
    bool ChildControlWidth = true;
    bool ChildControlHeight = true;

    void Arrange(RectTransform& self) override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_vertical(vertical) {}

private:
    bool m_vertical;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

/// Cells of `CellSize`, `Spacing` apart, as many columns as fit, rows from the upper left.
class GridLayoutGroup final : public LayoutGroup {
public:
    void Reflect(FieldVisitor& v);

    Vector2 CellSize{100.0f, 100.0f};
    Vector2 Spacing{0.0f, 0.0f};

    void Arrange(RectTransform& self) override;
};

}  // namespace Engine
