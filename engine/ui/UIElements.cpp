/*
 * Turns style and attribute text into typed values, keeps the parent and child links of the
 * element tree consistent, and holds the registry of element types. Style text enters through
 * Style::Set, which picks a parser by property name and fills one optional field; Merge then lays
 * one set of fields over another. Tree edits meet in Hierarchy::Insert and VisualElement::Detach,
 * which keep the parent's owning list and the child's raw back pointer in step. Two pieces of
 * state are shared by the whole program: the style epoch, which tree, class and sheet changes
 * increase, and the type list, which has to hold a type before FindElementType can return it.
 */
#include "engine/ui/UIElements.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Engine::UIElements {
namespace {

// Starts at 1 while an element's m_matchedEpoch starts at 0, so a new element never looks as if it
// were already matched at the current epoch.
std::uint64_t g_styleEpoch = 1;

// Ignores spaces at both ends, then needs the whole rest to be one finite number. On false, `out`
// may already have been written: "12abc" stores 12 before the leftover text is noticed.
bool ParseFloat(std::string_view text, float& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    // from_chars stops quietly at the first character it can't use, so the end check is what
    // refuses trailing text. It also reads "inf" and "nan", which isfinite turns away.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// Reads "auto", a percentage, or pixels with or without the unit: "12" and "12px" give the same
// length. `out` changes only on success.
bool ParseLength(std::string_view text, Length& out) {
    if (text == "auto") return out = Length::Auto(), true;
    float v = 0.0f;
    // The percentage is kept as written, so "40%" stores 40, and Length::Resolve does the division
    // by 100.
    if (text.ends_with('%')) {
        if (!ParseFloat(text.substr(0, text.size() - 1), v)) return false;
        return out = Length::Percent(v), true;
    }
    if (text.ends_with("px")) text.remove_suffix(2);
    if (!ParseFloat(text, v)) return false;
    return out = Length::Pixels(v), true;
}

// For properties where only a fixed size makes sense: "auto" and "40%" parse as lengths but are
// refused here by their unit.
bool ParsePixels(std::string_view text, float& out) {
    Length l;
    if (!ParseLength(text, l) || l.unit != Length::Unit::Pixel) return false;
    out = l.value;
    return true;
}

// Gives 0 to 15 for a hex digit in either case, and -1 for anything else, which callers must test
// before combining digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseColor(std::string_view text, Color& out) {
    if (text.starts_with('#') && (text.size() == 7 || text.size() == 9)) {
        // Alpha starts at 1, so the six-digit form, which never reaches the fourth channel, comes
        // out opaque.
        float channel[4] = {1, 1, 1, 1};
        // `i` steps over digit pairs after the '#', so i / 2 is the channel. In "#ff8000", i = 2
        // reads "80", which is 8 * 16 + 0 = 128, and stores 128 / 255, about 0.5, as green.
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {channel[0], channel[1], channel[2], channel[3]};
        return true;
    }
    const bool rgba = text.starts_with("rgba(");
    if ((rgba || text.starts_with("rgb(")) && text.ends_with(')')) {
        std::string_view inner = text.substr(rgba ? 5 : 4);
        inner.remove_suffix(1);
        float v[4] = {0, 0, 0, 1};
        // Red, green and blue are written on a 0 to 255 scale, but alpha on 0 to 1: "rgba(255, 0,
        // 0, 0.5)" is red at half opacity.
        const int wanted = rgba ? 4 : 3;
        for (int i = 0; i < wanted; ++i) {
            const auto comma = inner.find(',');
            // A comma must follow every part but the last. This one test refuses both too few
            // parts ("rgb(1, 2)") and too many ("rgb(1, 2, 3, 4)").
            if ((comma == std::string_view::npos) != (i == wanted - 1)) return false;
            if (!ParseFloat(inner.substr(0, comma), v[i])) return false;
            inner = comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1);
        }
        out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, std::clamp(v[3], 0.0f, 1.0f)};
        return true;
    }
    return false;
}

// Matches the exact word, with no trimming or case folding, and leaves `out` as it was when no
// word fits.
template <class E, std::size_t N>
bool ParseKeyword(std::string_view text, const std::pair<const char*, E> (&words)[N], std::optional<E>& out) {
    for (const auto& [word, value] : words)
        if (text == word) return out = value, true;
    return false;
}

// The list is built on first call, so a type can be registered from another file's static
// initializer without depending on initialization order, and the built-in types are always there
// first.
std::vector<ElementType>& Types() {
    static std::vector<ElementType> types = [] {
        std::vector<ElementType> built;
        built.push_back({"VisualElement", {}, [](const AttributeBag&) { return std::make_shared<VisualElement>(); }});
        built.push_back({"Label", {}, [](const AttributeBag&) { return std::make_shared<Label>(); }});
        built.push_back({"Button", {}, [](const AttributeBag&) { return std::make_shared<Button>(); }});
        built.push_back(
            {"TemplateContainer", {}, [](const AttributeBag&) { return std::make_shared<TemplateContainer>(); }});
        return built;
    }();
    return types;
}

}  // namespace

std::uint64_t StyleEpoch() { return g_styleEpoch; }
void TouchStyle() { ++g_styleEpoch; }

// A 40 percent length against a basis of 200 gives 200 * 40 / 100 = 80. Pixels ignore the basis,
// and only auto uses the fallback.
float Length::Resolve(float basis, float fallback) const {
    switch (unit) {
        case Unit::Pixel:
            return value;
        case Unit::Percent:
            return basis * value / 100.0f;
        default:
            return fallback;
    }
}

// Properties unset in `o` keep their present value, so when several styles are merged in turn the
// last one to set a property wins. A property added to Style needs a line here too, or merging
// drops it.
void Style::Merge(const Style& o) {
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs) mine = theirs;
    };
    take(position, o.position);
    take(left, o.left), take(top, o.top), take(right, o.right), take(bottom, o.bottom);
    take(width, o.width), take(height, o.height);
    take(marginLeft, o.marginLeft), take(marginTop, o.marginTop);
    take(marginRight, o.marginRight), take(marginBottom, o.marginBottom);
    take(paddingLeft, o.paddingLeft), take(paddingTop, o.paddingTop);
    take(paddingRight, o.paddingRight), take(paddingBottom, o.paddingBottom);
    take(flexDirection, o.flexDirection), take(flexGrow, o.flexGrow);
    take(alignItems, o.alignItems), take(justifyContent, o.justifyContent);
    take(display, o.display), take(overflow, o.overflow);
    take(backgroundColor, o.backgroundColor), take(color, o.color);
    take(fontSize, o.fontSize), take(textAlign, o.textAlign), take(borderRadius, o.borderRadius);
}

// Each helper parses into a local or writes only on a match, so a refused value leaves the
// property as it was. `error` is written on failure only and isn't cleared on success.
bool Style::Set(std::string_view property, std::string_view value, std::string& error) {
    // Accepts negative lengths, so "-4px" is a valid margin or offset, unlike the `pixels` helper
    // below.
    auto length = [&](std::optional<Length>& slot) {
        Length l;
        if (!ParseLength(value, l)) return error = "expected auto, pixels (\"12px\") or a percentage (\"40%\")", false;
        slot = l;
        return true;
    };
    auto pixels = [&](std::optional<float>& slot) {
        float v = 0.0f;
        if (!ParsePixels(value, v) || v < 0.0f) return error = "expected a length in pixels, not negative", false;
        slot = v;
        return true;
    };
    auto colour = [&](std::optional<Color>& slot) {
        Color c;
        if (!ParseColor(value, c)) return error = "expected a colour: #rrggbb, #rrggbbaa, rgb(r, g, b) or rgba(r, g, b, a)", false;
        slot = c;
        return true;
    };
    auto keyword = [&](auto& slot, const auto& words, const char* expected) {
        if (!ParseKeyword(value, words, slot)) return error = std::string("expected ") + expected, false;
        return true;
    };
    static const std::pair<const char*, Position> kPosition[] = {{"relative", Position::Relative},
                                                                  {"absolute", Position::Absolute}};
    static const std::pair<const char*, FlexDirection> kDirection[] = {{"column", FlexDirection::Column},
                                                                        {"row", FlexDirection::Row}};
    static const std::pair<const char*, Align> kAlign[] = {
        {"stretch", Align::Stretch}, {"flex-start", Align::FlexStart}, {"center", Align::Center}, {"flex-end", Align::FlexEnd}};
    static const std::pair<const char*, Justify> kJustify[] = {{"flex-start", Justify::FlexStart},
                                                                {"center", Justify::Center},
                                                                {"flex-end", Justify::FlexEnd},
                                                                {"space-between", Justify::SpaceBetween}};
    static const std::pair<const char*, DisplayStyle> kDisplay[] = {{"flex", DisplayStyle::Flex}, {"none", DisplayStyle::None}};
    static const std::pair<const char*, Overflow> kOverflow[] = {{"visible", Overflow::Visible}, {"hidden", Overflow::Hidden}};
    // The number is row * 3 + column: "middle-right" is row 1, column 2, so 1 * 3 + 2 = 5.
    static const std::pair<const char*, int> kTextAlign[] = {
        {"upper-left", 0}, {"upper-center", 1}, {"upper-right", 2}, {"middle-left", 3}, {"middle-center", 4},
        {"middle-right", 5}, {"lower-left", 6}, {"lower-center", 7}, {"lower-right", 8}};

    if (property == "position") return keyword(position, kPosition, "relative or absolute");
    if (property == "left") return length(left);
    if (property == "top") return length(top);
    if (property == "right") return length(right);
    if (property == "bottom") return length(bottom);
    if (property == "width") return length(width);
    if (property == "height") return length(height);
    if (property == "margin-left") return length(marginLeft);
    if (property == "margin-top") return length(marginTop);
    if (property == "margin-right") return length(marginRight);
    if (property == "margin-bottom") return length(marginBottom);
    if (property == "padding-left") return length(paddingLeft);
    if (property == "padding-top") return length(paddingTop);
    if (property == "padding-right") return length(paddingRight);
    if (property == "padding-bottom") return length(paddingBottom);
    if (property == "flex-direction") return keyword(flexDirection, kDirection, "column or row");
    if (property == "flex-grow") {
        float v = 0.0f;
        if (!ParseFloat(value, v) || v < 0.0f) return error = "expected a number, not negative", false;
        flexGrow = v;
        return true;
    }
    if (property == "align-items") return keyword(alignItems, kAlign, "stretch, flex-start, center or flex-end");
    if (property == "justify-content")
        return keyword(justifyContent, kJustify, "flex-start, center, flex-end or space-between");
    if (property == "display") return keyword(display, kDisplay, "flex or none");
    if (property == "overflow") return keyword(overflow, kOverflow, "visible or hidden");
    if (property == "background-color") return colour(backgroundColor);
    if (property == "color") return colour(color);
    if (property == "font-size") return pixels(fontSize);
    if (property == "text-align") return keyword(textAlign, kTextAlign, "upper-left ... lower-right");
    if (property == "border-radius") return pixels(borderRadius);
    error = "unknown style property \"" + std::string(property) + "\"";
    return false;
}

// ---- Tree -----------------------------------------------------------------------------------------

void Hierarchy::Add(std::shared_ptr<VisualElement> child) { Insert(childCount(), std::move(child)); }

// All additions and reorderings end up here. Both checks run before anything is changed, so a
// throw leaves the child where it was.
void Hierarchy::Insert(int index, std::shared_ptr<VisualElement> child) {
    if (!child) throw std::invalid_argument("cannot add a null element");
    // Walks from the new parent up to the root. Finding the child on the way would mean a cycle,
    // in which elements own each other and tree walks never end.
    for (const VisualElement* e = &m_owner; e; e = e->m_parent)
        if (e == child.get()) throw std::invalid_argument("an element cannot be added under itself");
    // The by-value pointer keeps the child alive while its old parent lets go of it.
    child->Detach();
    auto& children = m_owner.m_children;
    // Clamped after the detach, because a move within the same parent has just shortened the list.
    // Adding A again to A, B, C asks for index 3, the list is now B, C, and the clamp to 2 gives
    // B, C, A.
    index = std::clamp(index, 0, static_cast<int>(children.size()));
    child->m_parent = &m_owner;
    children.insert(children.begin() + index, std::move(child));
    TouchStyle();
}

int Hierarchy::childCount() const { return static_cast<int>(m_owner.m_children.size()); }

// The reference doesn't keep the element alive; a caller that holds on to it past a tree change
// needs a shared pointer.
VisualElement& Hierarchy::ElementAt(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("element index " + std::to_string(index) + " outside [0, " +
                                std::to_string(childCount()) + ")");
    return *m_owner.m_children[static_cast<std::size_t>(index)];
}

const std::vector<std::shared_ptr<VisualElement>>& Hierarchy::Children() const { return m_owner.m_children; }

VisualElement::VisualElement() = default;

// Children can outlive their parent when someone else holds them, so their raw back pointers are
// cleared before the list releases them.
VisualElement::~VisualElement() {
    for (auto& child : m_children) child->m_parent = nullptr;
}

// Empty and repeated names return early, so the list holds no duplicates and the epoch moves only
// on a real change.
void VisualElement::AddToClassList(std::string_view className) {
    if (className.empty() || ClassListContains(className)) return;
    m_classes.emplace_back(className);
    TouchStyle();
}

void VisualElement::RemoveFromClassList(std::string_view className) {
    if (std::erase(m_classes, className) > 0) TouchStyle();
}

bool VisualElement::ClassListContains(std::string_view className) const {
    return std::find(m_classes.begin(), m_classes.end(), className) != m_classes.end();
}

// Redirects once: the child goes straight into the container's own hierarchy, without asking that
// container for its contentContainer(). A null container means the element itself.
void VisualElement::Add(std::shared_ptr<VisualElement> child) {
    VisualElement* container = contentContainer();
    (container ? container : this)->hierarchy.Add(std::move(child));
}

// Unlinks both directions but doesn't touch the style epoch; the callers do that, so a move counts
// as one change.
void VisualElement::Detach() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& e) { return e.get() == this; });
    m_parent = nullptr;
    if (it != siblings.end()) siblings.erase(it);  // may release the last owner: touch nothing after
}

void VisualElement::RemoveFromHierarchy() {
    if (!m_parent) return;
    // The parent's list may hold the only owning pointer. This copy keeps the element alive until
    // the method returns, after which it is destroyed if nobody else holds it.
    const std::shared_ptr<VisualElement> keep = shared_from_this();
    Detach();
    TouchStyle();
}

// Reuses Insert, which detaches first, so the element is moved rather than listed twice. Without a
// parent there is nothing to reorder.
void VisualElement::SendToBack() {
    if (!m_parent) return;
    VisualElement* parent = m_parent;
    parent->hierarchy.Insert(0, shared_from_this());
}

void VisualElement::BringToFront() {
    if (!m_parent) return;
    VisualElement* parent = m_parent;
    parent->hierarchy.Add(shared_from_this());
}

// A null sheet is ignored. Sheets are kept in the order they were added, and adding one twice
// lists it twice.
void VisualElement::AddStyleSheet(std::shared_ptr<const StyleSheet> sheet) {
    if (!sheet) return;
    m_sheets.push_back(std::move(sheet));
    TouchStyle();
}

// Both stored rectangles are relative to the panel, so subtracting the parent's origin gives the
// local one: a child at x = 130 in a parent at x = 100 yields 30. A root has nothing to subtract.
Rect VisualElement::layout() const {
    if (!m_parent) return m_layout;
    return {m_layout.x - m_parent->m_layout.x, m_layout.y - m_parent->m_layout.y, m_layout.width, m_layout.height};
}

// Counts listeners at the time of the call, so an element's default TakesPresses() answer changes
// as callbacks come and go.
bool VisualElement::HasPointerCallbacks() const {
    return PointerDown.ListenerCount() > 0 || PointerMove.ListenerCount() > 0 || PointerUp.ListenerCount() > 0;
}

// ---- Types and attributes ---------------------------------------------------------------------------

const AttributeValue& AttributeBag::Get(std::string_view attribute) const {
    for (const auto& [key, value] : values)
        if (key == attribute) return value;
    throw std::invalid_argument("no attribute \"" + std::string(attribute) + "\"");
}

// `kind` is set even when parsing fails, so `out` is meaningful only after true.
bool ParseAttribute(AttributeDescription::Kind kind, std::string_view text, AttributeValue& out) {
    out.kind = kind;
    switch (kind) {
        case AttributeDescription::Kind::Float:
            return ParseFloat(text, out.f);
        case AttributeDescription::Kind::Int: {
            // Unlike the float case, spaces aren't trimmed, so " 5" fails, as do an empty text and
            // a number too large for int.
            const auto r = std::from_chars(text.data(), text.data() + text.size(), out.i);
            return r.ec == std::errc() && r.ptr == text.data() + text.size();
        }
        case AttributeDescription::Kind::Bool:
            if (text != "true" && text != "false") return false;
            out.b = text == "true";
            return true;
        case AttributeDescription::Kind::String:
            out.s = std::string(text);
            return true;
    }
    return false;
}

// Every check comes before the push, so a refused type leaves the registry unchanged. The push may
// move the stored types, which ends the validity of pointers FindElementType returned earlier.
void RegisterElementType(ElementType type) {
    if (type.name.empty() || !type.create) throw std::invalid_argument("an element type needs a name and a factory");
    // Only full names must differ. Two dotted names may share their last part, and FindElementType
    // then reports the short form as ambiguous.
    for (const ElementType& t : Types())
        if (t.name == type.name) throw std::invalid_argument("element type \"" + type.name + "\" is registered twice");
    for (const AttributeDescription& a : type.attributes) {
        AttributeValue check;
        // Parsing the defaults now reports a bad one at registration instead of when a document
        // first relies on it.
        if (!ParseAttribute(a.kind, a.defaultValue, check))
            throw std::invalid_argument("the default of attribute \"" + a.name + "\" of " + type.name + " does not parse");
    }
    Types().push_back(std::move(type));
}

const ElementType* FindElementType(std::string_view name, std::string* whyNot) {
    const ElementType* found = nullptr;
    int matches = 0;
    for (const ElementType& t : Types()) {
        // A full name wins at once over any short match: "Label" finds the built-in type even if
        // an "A.Label" is registered.
        if (t.name == name) return &t;
        const auto dot = t.name.rfind('.');
        // Only the part after the last dot counts, so "Bar" can find "A.B.Bar", but "B.Bar" can't.
        if (dot != std::string::npos && std::string_view(t.name).substr(dot + 1) == name) {
            found = &t;
            ++matches;
        }
    }
    if (matches == 1) return found;
    if (whyNot)
        *whyNot = matches == 0 ? "unknown element type \"" + std::string(name) + "\""
                               : "element type \"" + std::string(name) + "\" is ambiguous: write its dotted name";
    return nullptr;
}

}  // namespace Engine::UIElements
