#pragma once
/// The retained element tree: named elements with style classes and styles, laid out in panel
/// coordinates (pixels ÷ the document's scale, y down from the top left) by a small flexbox
/// subset (docs/ui.md lists it). Elements are shared-owned: one removed from the tree stays valid
/// while someone holds it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/events/Event.h"
#include "engine/input/Input.h"
#include "engine/visual/Geometry.h"

namespace Engine {
class StyleSheet;
}

namespace Engine::UIElements {

/// A length: auto, pixels (panel units) or a percentage of the parent's content box (its padding
/// box for absolutely positioned elements).
struct Length {
    enum class Unit : std::uint8_t { Auto, Pixel, Percent };
    Unit unit = Unit::Auto;
    float value = 0.0f;

    static Length Auto() { return {}; }
    static Length Pixels(float v) { return {Unit::Pixel, v}; }
    static Length Percent(float v) { return {Unit::Percent, v}; }
    bool IsAuto() const { return unit == Unit::Auto; }
    /// Pixels for a parent extent of `basis`; `fallback` for auto.
    float Resolve(float basis, float fallback) const;
    friend bool operator==(const Length&, const Length&) = default;
};

enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Column, Row };
enum class Align : std::uint8_t { Stretch, FlexStart, Center, FlexEnd };
enum class Justify : std::uint8_t { FlexStart, Center, FlexEnd, SpaceBetween };
enum class DisplayStyle : std::uint8_t { Flex, None };
enum class Overflow : std::uint8_t { Visible, Hidden };

/// Style properties, each unset unless given. Inline styles and sheet rules are both of this form.
struct Style {
    std::optional<Position> position;
    std::optional<Length> left, top, right, bottom, width, height;
    std::optional<Length> marginLeft, marginTop, marginRight, marginBottom;
    std::optional<Length> paddingLeft, paddingTop, paddingRight, paddingBottom;
    std::optional<FlexDirection> flexDirection;
    std::optional<float> flexGrow;
    std::optional<Align> alignItems;
    std::optional<Justify> justifyContent;
    std::optional<DisplayStyle> display;
    std::optional<Overflow> overflow;
    std::optional<Color> backgroundColor, color;
    std::optional<float> fontSize;
    /// 0–8, upper left to lower right.
    std::optional<int> textAlign;
    std::optional<float> borderRadius;

    /// Takes every property set in `other`.
    void Merge(const Style& other);
    friend bool operator==(const Style&, const Style&) = default;
    /// Sets a property from its style-sheet text ("width", "40%"); false with `error` saying why.
    bool Set(std::string_view property, std::string_view value, std::string& error);
};

/// The style an element is laid out and drawn with: every property has a value.
struct ResolvedStyle {
    Position position = Position::Relative;
    Length left, top, right, bottom, width, height;
    Length margin[4], padding[4];  // left, top, right, bottom
    FlexDirection flexDirection = FlexDirection::Column;
    float flexGrow = 0.0f;
    Align alignItems = Align::Stretch;
    Justify justifyContent = Justify::FlexStart;
    DisplayStyle display = DisplayStyle::Flex;
    Overflow overflow = Overflow::Visible;
    Color backgroundColor = Color::Clear();
    Color color = Color::White();
    float fontSize = 28.0f;
    int textAlign = 0;
    float borderRadius = 0.0f;
};

class VisualElement;

/// The children of an element as they really are (`Add` may go to a content container instead).
class Hierarchy {
public:
    void Add(std::shared_ptr<VisualElement> child);
    void Insert(int index, std::shared_ptr<VisualElement> child);
    int childCount() const;
    VisualElement& ElementAt(int index) const;
    const std::vector<std::shared_ptr<VisualElement>>& Children() const;

private:
    friend class VisualElement;
    explicit Hierarchy(VisualElement& owner) : m_owner(owner) {}
    VisualElement& m_owner;
};

class VisualElement : public std::enable_shared_from_this<VisualElement> {
public:
    VisualElement();
    virtual ~VisualElement();
    VisualElement(const VisualElement&) = delete;
    VisualElement& operator=(const VisualElement&) = delete;

    /// The registered type name ("VisualElement", "Label", "Velkor.UI.Progressbar").
    virtual std::string_view TypeName() const { return "VisualElement"; }

    std::string name;
    /// Inline style: wins over every sheet rule.
    Style style;

    void AddToClassList(std::string_view className);
    void RemoveFromClassList(std::string_view className);
    bool ClassListContains(std::string_view className) const;
    const std::vector<std::string>& GetClasses() const { return m_classes; }

    Hierarchy hierarchy{*this};
    /// Where `Add` puts children: the element itself unless a type says otherwise.
    virtual VisualElement* contentContainer() { return this; }
    VisualElement* parent() const { return m_parent; }
    /// Adds to `contentContainer()`. A child of another element moves here.
    void Add(std::shared_ptr<VisualElement> child);
    void RemoveFromHierarchy();
    /// Makes it its parent's first child (drawn first, under its siblings).
    void SendToBack();
    void BringToFront();
    int childCount() const { return static_cast<int>(m_children.size()); }

    /// The first element of type T below this one (itself included), depth first, pre-order,
    /// matching `name` and `className` where they are not empty.
    template <class T = VisualElement>
    std::shared_ptr<T> Q(std::string_view nameFilter = {}, std::string_view className = {}) {
        std::shared_ptr<T> found;
        Visit([&](VisualElement& e) {
            if (!nameFilter.empty() && e.name != nameFilter) return true;
            if (!className.empty() && !e.ClassListContains(className)) return true;
            if (auto typed = std::dynamic_pointer_cast<T>(e.shared_from_this())) {
                found = std::move(typed);
                return false;
            }
            return true;
        });
        return found;
    }

    /// Sheets that style this element and its descendants.
    void AddStyleSheet(std::shared_ptr<const StyleSheet> sheet);
    const std::vector<std::shared_ptr<const StyleSheet>>& StyleSheets() const { return m_sheets; }

    /// The style it was last laid out with, and its rectangle in panel units (y down, relative to
    /// the panel's top left).
    const ResolvedStyle& resolvedStyle() const { return m_resolved; }
    const Rect& worldBound() const { return m_layout; }
    /// The rectangle relative to its parent's.
    Rect layout() const;

    /// Pointer callbacks: an element with any of them takes presses in a document.
    Event<const PointerEvent&> PointerDown, PointerMove, PointerUp;
    bool HasPointerCallbacks() const;
    /// Whether a press here stops (a button, or an element with pointer callbacks).
    virtual bool TakesPresses() const { return HasPointerCallbacks(); }

    /// Text of a label or button; empty for other elements.
    virtual const std::string* TextContent() const { return nullptr; }

    /// Calls `visit(VisualElement&)` pre-order while it returns true.
    template <class F>
    bool Visit(F&& visit) {
        if (!visit(*this)) return false;
        for (std::size_t i = 0; i < m_children.size(); ++i)
            if (!m_children[i]->Visit(visit)) return false;
        return true;
    }

protected:
    /// For types that build children of their own during construction.
    void AddOwnChild(std::shared_ptr<VisualElement> child) { hierarchy.Add(std::move(child)); }

private:
    friend class Hierarchy;
    friend class Panel;
    void Detach();

    std::vector<std::string> m_classes;
    std::vector<std::shared_ptr<VisualElement>> m_children;
    VisualElement* m_parent = nullptr;
    std::vector<std::shared_ptr<const StyleSheet>> m_sheets;
    Style m_sheetStyle;               // what the sheets give it, matched when the tree changed
    std::uint64_t m_matchedEpoch = 0;
    Style m_laidStyle;                // the inline style and text it was last laid out with
    std::size_t m_laidText = 0;
    ResolvedStyle m_resolved;
    Rect m_layout;
};

class Label : public VisualElement {
public:
    Label() = default;
    explicit Label(std::string initial) : text(std::move(initial)) {}
    std::string_view TypeName() const override { return "Label"; }
    std::string text;
    const std::string* TextContent() const override { return &text; }
};

class Button : public VisualElement {
public:
    Button() = default;
    std::string_view TypeName() const override { return "Button"; }
    bool TakesPresses() const override { return true; }
    std::string text;
    /// Raised on a click (a press and a release over it).
    Event<> clicked;
    const std::string* TextContent() const override { return &text; }
};

/// The root of an instantiated layout document.
class TemplateContainer : public VisualElement {
public:
    std::string_view TypeName() const override { return "TemplateContainer"; }
};

/// Bumped by every change that can alter which sheet rules match (tree, classes, names, sheets).
std::uint64_t StyleEpoch();
void TouchStyle();

// ---- Custom element types ---------------------------------------------------------------------

/// An attribute a layout document may give an element type.
struct AttributeDescription {
    enum class Kind : std::uint8_t { Float, Int, Bool, String };
    std::string name;  ///< as written in documents ("low-value")
    Kind kind = Kind::Float;
    /// The default, as the attribute would be written.
    std::string defaultValue;
};

/// A value read from a document's attributes.
struct AttributeValue {
    AttributeDescription::Kind kind;
    float f = 0.0f;
    int i = 0;
    bool b = false;
    std::string s;
};

class AttributeBag {
public:
    /// The named attribute as given, or its default. An undeclared name is an invalid argument.
    const AttributeValue& Get(std::string_view name) const;
    float Float(std::string_view n) const { return Get(n).f; }
    int Int(std::string_view n) const { return Get(n).i; }
    bool Bool(std::string_view n) const { return Get(n).b; }
    const std::string& String(std::string_view n) const { return Get(n).s; }

    std::vector<std::pair<std::string, AttributeValue>> values;
};

struct ElementType {
    std::string name;  ///< dotted ("Velkor.UI.Progressbar") or a unique short name
    std::vector<AttributeDescription> attributes;
    /// Makes the element and applies the attributes.
    std::function<std::shared_ptr<VisualElement>(const AttributeBag&)> create;
};

/// Registers a type for layout documents (built-in: VisualElement, Label, Button,
/// TemplateContainer). A name in use is an invalid argument.
void RegisterElementType(ElementType type);
/// By full name or by the last dotted part when only one type has it; null when none or ambiguous.
const ElementType* FindElementType(std::string_view name, std::string* whyNot = nullptr);

/// Reads an attribute's text as `kind`; false when it does not parse.
bool ParseAttribute(AttributeDescription::Kind kind, std::string_view text, AttributeValue& out);

}  // namespace Engine::UIElements
