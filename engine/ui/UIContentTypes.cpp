// The UI's components and assets as content.

#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/LookAtConstraint.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDocument.h"

namespace Engine {
namespace {

// These constants exist for their initializers, which register the types during static
// initialization; nothing reads them afterwards.
const auto kCanvas = RegisterType<Canvas>().PlacesItsObject();
const auto kRectTransform = RegisterType<RectTransform>().PlacesItsObject();
// `Graphic` is registered so that `Image` and `Text` can name it as their base, but it cannot be
// created itself.
const auto kGraphic = RegisterType<Graphic>().NotCreatable();
const auto kImage = RegisterType<Image>().Base<Graphic>();
const auto kText = RegisterType<Text>().Base<Graphic>();
const auto kButton = RegisterType<Button>().Method("SetInteractable", &Button::SetInteractable);
const auto kSlider = RegisterType<Slider>().Method("SetValue", &Slider::SetValue);
const auto kRectOffset = RegisterType<RectOffset>();
const auto kLayoutGroup = RegisterType<LayoutGroup>().NotCreatable();
// The shared row and column class has a protected constructor, so it is not creatable. The two
// concrete groups below name `LayoutGroup`, not this class, as their base.
const auto kLine = RegisterType<HorizontalOrVerticalLayoutGroup>().NotCreatable().Base<LayoutGroup>();
const auto kHorizontal = RegisterType<HorizontalLayoutGroup>().Base<LayoutGroup>();
const auto kVertical = RegisterType<VerticalLayoutGroup>().Base<LayoutGroup>();
const auto kGrid = RegisterType<GridLayoutGroup>().Base<LayoutGroup>();
const auto kSource = RegisterType<ConstraintSource>();
const auto kLookAt = RegisterType<LookAtConstraint>();
// The `Reflect` bodies of this type and the next two are in UIDocument.cpp, beside the custom
// field types for rules and element trees.
const auto kStyleSheet = RegisterType<StyleSheet>();
const auto kLayoutDocument = RegisterType<LayoutDocument>();
const auto kDocument = RegisterType<UIDocument>();

}  // namespace

void Canvas::Reflect(FieldVisitor& v) {
    v.Field("RenderMode", m_renderMode);
    v.Field("SortOrder", m_sortOrder);
    v.Field("ReferenceResolution", m_referenceResolution);
    v.Field("MatchWidthOrHeight", m_match);
}

// The visitor gets the members themselves, not the setters, so a value written through it does not
// mark the layout dirty by way of `Changed`.
void RectTransform::Reflect(FieldVisitor& v) {
    v.Field("AnchorMin", m_anchorMin);
    v.Field("AnchorMax", m_anchorMax);
    v.Field("Pivot", m_pivot);
    v.Field("AnchoredPosition", m_anchoredPosition);
    v.Field("SizeDelta", m_sizeDelta);
}

void Graphic::Reflect(FieldVisitor& v) {
    v.Field("Color", m_color);
    v.Field("RaycastTarget", m_raycastTarget);
}

void Image::Reflect(FieldVisitor& v) {
    // This `Reflect` stands in for the base's, so the colour and raycast fields are visited only
    // because of this call.
    Graphic::Reflect(v);
    v.Field("Sprite", m_sprite);
    v.Field("CornerRadius", m_cornerRadius);
    v.Field("PreserveAspect", m_preserveAspect);
}

void Text::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v.Field("Text", m_text);
    v.Field("FontSize", m_fontSize);
    v.Field("Bold", m_bold);
    v.Field("Alignment", m_alignment);
    v.Field("Wrap", m_wrap);
}

void Button::Reflect(FieldVisitor& v) {
    v.Field("Interactable", m_interactable);
    v.Field("OnClick", OnClick);
    v.Field("TargetGraphic", m_targetGraphic);
    v.Field("NormalColor", NormalColor);
    v.Field("PressedColor", PressedColor);
    v.Field("DisabledColor", DisabledColor);
}

void Slider::Reflect(FieldVisitor& v) {
    v.Field("MinValue", m_minValue);
    v.Field("MaxValue", m_maxValue);
    // The key `Value` is bound to `m_written`, so a change to that member's meaning also changes
    // what content holds.
    v.Field("Value", m_written);
    v.Field("FillRect", m_fillRect);
}

void RectOffset::Reflect(FieldVisitor& v) {
    // Unlike the other keys here, these four start in lower case, like the members they name.
    v.Field("left", left);
    v.Field("right", right);
    v.Field("top", top);
    v.Field("bottom", bottom);
}

void LayoutGroup::Reflect(FieldVisitor& v) {
    v.Field("Padding", Padding);
    v.Field("ChildAlignment", ChildAlignment);
}

void HorizontalOrVerticalLayoutGroup::Reflect(FieldVisitor& v) {
    // The base fields come first, then those of the run. `m_vertical` is not a field: the
    // constructor of the concrete class fixes it, so content picks the direction by picking the
    // type.
    LayoutGroup::Reflect(v);
    v.Field("Spacing", Spacing);
    v.Field("ChildControlWidth", ChildControlWidth);
    v.Field("ChildControlHeight", ChildControlHeight);
}

void GridLayoutGroup::Reflect(FieldVisitor& v) {
    LayoutGroup::Reflect(v);
    v.Field("CellSize", CellSize);
    v.Field("Spacing", Spacing);
}

void ConstraintSource::Reflect(FieldVisitor& v) {
    v.Field("Source", Source);
    v.Field("Weight", Weight);
}

void LookAtConstraint::Reflect(FieldVisitor& v) { v.Field("Sources", Sources); }

}  // namespace Engine
