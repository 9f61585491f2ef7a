/*
 * Turns style sheets and element trees authored as JSON into live elements, and works out where
 * those lie on the screen. Reading parses rules and nodes but keeps their JSON for writing back;
 * `Awake` builds the live tree, and `Layout` matches rules, resolves styles from the root down and
 * places children inside their parents. Hit tests and click points use the rectangles of the last
 * layout, so they need one to have run. Panel coordinates start at the upper left with y down,
 * while screen coordinates have y up.
 */
#include "engine/ui/UIDocument.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "engine/content/CustomField.h"
#include "engine/core/CallbackGuard.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UISystem.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"

namespace Engine {

using namespace UIElements;

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// ---- Writing authored JSON back ---------------------------------------------------------------------

void WriteJson(const nlohmann::json& json, JsonWriter& out) {
    switch (json.type()) {
        case nlohmann::json::value_t::object:
            out.BeginObject();
            for (const auto& [key, value] : json.items()) {
                out.Key(key);
                WriteJson(value, out);
            }
            out.EndObject();
            return;
        case nlohmann::json::value_t::array:
            out.BeginArray();
            for (const auto& value : json) WriteJson(value, out);
            out.EndArray();
            return;
        case nlohmann::json::value_t::string:
            return out.String(json.get_ref<const std::string&>());
        case nlohmann::json::value_t::boolean:
            return out.Bool(json.get<bool>());
        // Signed and unsigned integers are kept apart so that values above the signed 64-bit range
        // survive the round trip.
        case nlohmann::json::value_t::number_integer:
            return out.Int(json.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return out.UInt(json.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return out.Double(json.get<double>());
        default:
            return out.Null();
    }
}

// A style block: {"width": "40%", "flex-grow": 1, ...}.
bool ReadStyle(const nlohmann::json& json, Style& style, ReadContext& context) {
    if (!json.is_object()) return context.Fail("expected a style, an object of properties, got " + json.dump());
    // Reading goes on after a bad property. `Fail` stands to the left of `&&`, so it still runs,
    // and reports, when `ok` is already false.
    bool ok = true;
    for (const auto& [property, value] : json.items()) {
        std::string text;
        // Both forms reach `Style::Set` as text: "40%" stays as written and the number 1 becomes
        // "1".
        if (value.is_string())
            text = value.get<std::string>();
        else if (value.is_number())
            text = value.dump();
        else
            ok = context.Fail("style \"" + property + "\": expected a string or a number, got " + value.dump()) && ok;
        std::string error;
        // Text is empty for a value refused above and for an authored empty string; both leave the
        // property unset.
        if (!text.empty() && !style.Set(property, text, error))
            ok = context.Fail("style \"" + property + "\": " + error) && ok;
    }
    return ok;
}

/// The rules of a sheet, with the authored JSON kept for writing back.
struct RuleList {
    std::vector<StyleRule>* rules = nullptr;
};

// Parses rules for matching but writes back the JSON they came from, so a rule's selector or style
// changed in code is not written unless its `source` is changed too.
class StyleRulesField final : public CustomFieldType {
public:
    StyleRulesField()
        : CustomFieldType("an array of rules {\"selector\", \"style\"}", sizeof(std::vector<StyleRule>),
                          typeid(std::vector<StyleRule>)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override {
        auto& rules = *static_cast<std::vector<StyleRule>*>(value);
        if (!json.is_array()) return context.Expected(json);
        rules.clear();
        bool ok = true;
        for (std::size_t i = 0; i < json.size(); ++i) {
            const nlohmann::json& rule = json[i];
            StyleRule parsed;
            std::string error;
            if (!rule.is_object() || !rule.contains("selector") || !rule["selector"].is_string()) {
                ok = context.Fail("rule " + std::to_string(i) + ": expected {\"selector\": text, \"style\": {...}}");
                // A rule without a usable selector is dropped, whereas the faults found below fail
                // the read but still leave the rule in the list. Either way the later rules are
                // checked as well.
                continue;
            }
            for (const auto& [key, member] : rule.items())
                if (key != "selector" && key != "style")
                    ok = context.Fail("rule " + std::to_string(i) + ": unknown member \"" + key + "\"");
            if (!StyleSheet::ParseSelector(rule["selector"].get<std::string>(), parsed, error))
                ok = context.Fail("rule " + std::to_string(i) + ": " + error);
            if (rule.contains("style") && !ReadStyle(rule["style"], parsed.style, context)) ok = false;
            rules.push_back(std::move(parsed));
            // Set on the stored rule, after the move. It holds the rule as authored, so `Write`
            // gives values such as "40%" back unchanged.
            rules.back().source = rule;
        }
        return ok;
    }
    void Write(const void* value, WriteContext& context) const override {
        context.Out().BeginArray();
        for (const StyleRule& rule : *static_cast<const std::vector<StyleRule>*>(value)) WriteJson(rule.source, context.Out());
        context.Out().EndArray();
    }
    void Copy(const void* from, void* to) const override {
        *static_cast<std::vector<StyleRule>*>(to) = *static_cast<const std::vector<StyleRule>*>(from);
    }
};

// Bounds the recursion of reading, and with it that of `Build` and the layout passes over a tree
// read from content.
constexpr int kMaxElementDepth = 64;

int g_readDepth = 0;  // nesting of the element being read (content is read on the main thread)

bool ReadNode(const nlohmann::json& json, ElementNode& node, ReadContext& context) {
    auto fail = [&](const std::string& message) { return context.Fail(message); };
    if (!json.is_object()) return fail("expected an element, an object with \"type\"");
    // The root is read at depth 0, so descendants at depths 1 to 64 pass and one at 65 is refused
    // before its own children are looked at.
    if (g_readDepth > kMaxElementDepth) return fail("elements are nested more than 64 deep");
    bool ok = true;
    for (const auto& [key, member] : json.items())
        if (key != "type" && key != "name" && key != "classes" && key != "style" && key != "attributes" &&
            key != "text" && key != "children")
            ok = fail("unknown member \"" + key + "\"");
    // Without a "type" the node keeps the default name that `ElementNode` gives it.
    if (const auto it = json.find("type"); it != json.end()) {
        if (!it->is_string()) return fail("\"type\": expected an element type name");
        node.type = it->get<std::string>();
    }
    std::string why;
    // Resolved ahead of the text and the attributes, because both are checked against the element
    // type. With an unknown type nothing further can be checked, so reading of this node stops.
    node.elementType = FindElementType(node.type, &why);
    if (!node.elementType) return fail(why);
    if (const auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) ok = fail("\"name\": expected a string");
        else node.name = it->get<std::string>();
    }
    if (const auto it = json.find("classes"); it != json.end()) {
        if (!it->is_array()) ok = fail("\"classes\": expected an array of class names");
        else
            for (const auto& c : *it) {
                if (c.is_string() && !c.get_ref<const std::string&>().empty()) node.classes.push_back(c.get<std::string>());
                else ok = fail("\"classes\": expected class names, got " + c.dump());
            }
    }
    if (const auto it = json.find("style"); it != json.end()) {
        Style style;
        if (!ReadStyle(*it, style, context)) ok = false;
        node.style = style;
    }
    if (const auto it = json.find("text"); it != json.end()) {
        if (!it->is_string()) ok = fail("\"text\": expected a string");
        else if (node.elementType->name != "Label" && node.elementType->name != "Button")
            ok = fail("\"text\": a " + node.elementType->name + " has no text");
        else node.text = it->get<std::string>();
    }
    // Each declared attribute gets a slot with its default first. Authored values then overwrite
    // slots, so `create` finds a value for each attribute, and a name without a slot is known to
    // be wrong.
    for (const AttributeDescription& a : node.elementType->attributes) {
        AttributeValue v;
        ParseAttribute(a.kind, a.defaultValue, v);
        node.attributes.values.emplace_back(a.name, std::move(v));
    }
    if (const auto it = json.find("attributes"); it != json.end()) {
        if (!it->is_object()) ok = fail("\"attributes\": expected an object");
        else
            for (const auto& [key, value] : it->items()) {
                const std::string& name = key;  // clang 14 cannot capture a structured binding
                auto slot = std::find_if(node.attributes.values.begin(), node.attributes.values.end(),
                                         [&name](const auto& p) { return p.first == name; });
                if (slot == node.attributes.values.end()) {
                    ok = fail("\"attributes\": " + node.elementType->name + " has no attribute \"" + key + "\"");
                    continue;
                }
                // Other JSON values are taken by their text, so `5` and "5" read alike, as do
                // `true` and "true". The kind in the slot decides how the text is parsed.
                const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
                if (!ParseAttribute(slot->second.kind, text, slot->second))
                    ok = fail("\"attributes\": \"" + key + "\" cannot be read from " + value.dump());
            }
    }
    if (const auto it = json.find("children"); it != json.end()) {
        // The children come back to `ReadNode` through `ElementNodeField`, which has no parameter
        // for the depth; the counter carries it across, and must be lowered again for the
        // siblings.
        ++g_readDepth;
        if (!context.Read(*it, "children", node.children)) ok = false;
        --g_readDepth;
    }
    return ok;
}

class ElementNodeField final : public CustomFieldType {
public:
    ElementNodeField() : CustomFieldType("an element tree", sizeof(ElementNode), typeid(ElementNode)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override {
        auto& node = *static_cast<ElementNode*>(value);
        // Starts from a fresh node, so nothing of an earlier read remains where the JSON leaves a
        // member out.
        node = ElementNode{};
        const bool ok = ReadNode(json, node, context);
        // Kept even when the read failed. It contains the whole subtree, so writing this node
        // writes its children too.
        node.source = json;
        return ok;
    }
    void Write(const void* value, WriteContext& context) const override {
        WriteJson(static_cast<const ElementNode*>(value)->source, context.Out());
    }
    void Copy(const void* from, void* to) const override {
        *static_cast<ElementNode*>(to) = *static_cast<const ElementNode*>(from);
    }
};

// Creates the element and its descendants from a node, whose `elementType` must be resolved. Each
// call makes new elements, so one document can serve many panels without their sharing any.
std::shared_ptr<VisualElement> Build(const ElementNode& node) {
    std::shared_ptr<VisualElement> element = node.elementType->create(node.attributes);
    element->name = node.name;
    for (const std::string& c : node.classes) element->AddToClassList(c);
    element->style.Merge(node.style);
    if (auto* label = dynamic_cast<Label*>(element.get())) label->text = node.text;
    // The namespace is spelled out because the UI also has a component named `Button`.
    if (auto* button = dynamic_cast<UIElements::Button*>(element.get())) button->text = node.text;
    for (const ElementNode& child : node.children) element->Add(Build(child));
    return element;
}

}  // namespace

template <>
struct FieldTypeFor<std::vector<StyleRule>> {
    static const FieldType& Get() {
        static const StyleRulesField type;
        return type;
    }
};
template <>
struct FieldTypeFor<ElementNode> {
    static const FieldType& Get() {
        static const ElementNodeField type;
        return type;
    }
};

// ---- Style sheets -----------------------------------------------------------------------------------

bool StyleSheet::ParseSelector(std::string_view text, StyleRule& rule, std::string& error) {
    // "Button.primary#ok" gives type `Button`, class `primary` and name `ok`. The fields are
    // cleared first, so a rule can be parsed into again.
    rule.selector = std::string(text);
    rule.type.clear();
    rule.id.clear();
    rule.classes.clear();
    std::size_t i = 0;
    auto word = [&]() {
        // A dot ends the word although it counts as a name character, so ".a.b" is two classes.
        // The word may come out empty, which the caller checks.
        const std::size_t start = i;
        while (i < text.size() && IsNameChar(text[i]) && text[i] != '.') ++i;
        return std::string(text.substr(start, i - start));
    };
    if (i < text.size() && text[i] != '.' && text[i] != '#') rule.type = word();
    while (i < text.size()) {
        // Whatever ended the last word is taken as the mark. In "Label .a" that is the space,
        // which is neither a dot nor a hash, so the selector is refused.
        const char mark = text[i++];
        const std::string part = word();
        if ((mark != '.' && mark != '#') || part.empty()) {
            error = "selector \"" + std::string(text) +
                    "\" is not one compound selector (a type, .classes and a #name, no spaces)";
            return false;
        }
        if (mark == '.') rule.classes.push_back(part);
        else if (rule.id.empty()) rule.id = part;
        else return error = "selector \"" + std::string(text) + "\" has two names", false;
    }
    if (rule.type.empty() && rule.id.empty() && rule.classes.empty()) return error = "an empty selector", false;
    // A misspelt type is refused here, with the message from `FindElementType`, instead of giving
    // a rule that matches nothing.
    if (!rule.type.empty() && !FindElementType(rule.type, &error)) return false;
    return true;
}

// A name outweighs classes, and classes outweigh a type, as long as a selector has fewer than 100
// classes: "#ok" gives 10000, ".a.b" gives 200 and "Button.primary" gives 101.
int StyleRule::Specificity() const {
    return (id.empty() ? 0 : 10000) + static_cast<int>(classes.size()) * 100 + (type.empty() ? 0 : 1);
}

// Every part that the selector names must hold; a part left empty puts no condition on the
// element.
bool StyleRule::Matches(const VisualElement& element) const {
    if (!id.empty() && element.name != id) return false;
    if (!type.empty()) {
        const std::string_view t = element.TypeName();
        // A type matches the full name or its last dotted part: `Label` matches "Demo.Label",
        // where the character before the match is a dot, but not "MyLabel". The size test keeps
        // the index from going below zero.
        const bool same = t == type || (t.size() > type.size() && t.ends_with(type) && t[t.size() - type.size() - 1] == '.');
        if (!same) return false;
    }
    for (const std::string& c : classes)
        if (!element.ClassListContains(c)) return false;
    return true;
}

void StyleSheet::Reflect(FieldVisitor& v) { v.Field("rules", rules); }

// ---- Layout documents -------------------------------------------------------------------------------

void LayoutDocument::Reflect(FieldVisitor& v) {
    v.Field("sheets", sheets);
    v.Field("root", root);
}

void LayoutDocument::OnValidate() {
    for (const Ref<StyleSheet>& sheet : sheets)
        if (!sheet) throw std::invalid_argument("a layout document's sheets must not be empty slots");
}

std::shared_ptr<TemplateContainer> LayoutDocument::Instantiate() const {
    auto container = std::make_shared<TemplateContainer>();
    // The container gets its own copies of the sheets, so it does not depend on the assets staying
    // alive, and later changes to an asset do not reach it.
    for (const Ref<StyleSheet>& sheet : sheets)
        if (const StyleSheet* s = sheet.Get()) container->AddStyleSheet(std::make_shared<const StyleSheet>(*s));
    // A root without a resolved type, as when none was read, leaves the container empty.
    if (root.elementType) container->Add(Build(root));
    return container;
}

}  // namespace Engine

// ---- Panel layout -------------------------------------------------------------------------------------

namespace Engine::UIElements {

// The passes of panel layout, whose results are stored in the elements. `Changed` has to look
// before `ResolveTree` runs, since matching updates the epoch it compares. `LayoutChildren` needs
// the resolved styles of the whole tree and the rectangle of the element it starts from.
class Panel {
public:
    static void ResolveTree(VisualElement& e, const ResolvedStyle* parent) {
        Match(e);
        Style s = e.m_sheetStyle;
        // Merged over the sheet style, so an inline property wins over any rule, whatever its
        // specificity.
        s.Merge(e.style);
        ResolvedStyle r;
        // Just these three properties are inherited; the others start from the defaults of
        // `ResolvedStyle` in each element.
        if (parent) {
            r.color = parent->color;
            r.fontSize = parent->fontSize;
            r.textAlign = parent->textAlign;
        }
        auto take = [](auto& slot, const auto& value) {
            if (value) slot = *value;
        };
        take(r.position, s.position);
        take(r.left, s.left), take(r.top, s.top), take(r.right, s.right), take(r.bottom, s.bottom);
        take(r.width, s.width), take(r.height, s.height);
        // The sides are stored as 0 left, 1 top, 2 right, 3 bottom. `Margin` and the layout below
        // index them by these numbers.
        take(r.margin[0], s.marginLeft), take(r.margin[1], s.marginTop);
        take(r.margin[2], s.marginRight), take(r.margin[3], s.marginBottom);
        take(r.padding[0], s.paddingLeft), take(r.padding[1], s.paddingTop);
        take(r.padding[2], s.paddingRight), take(r.padding[3], s.paddingBottom);
        take(r.flexDirection, s.flexDirection), take(r.flexGrow, s.flexGrow);
        take(r.alignItems, s.alignItems), take(r.justifyContent, s.justifyContent);
        take(r.display, s.display), take(r.overflow, s.overflow);
        take(r.backgroundColor, s.backgroundColor), take(r.color, s.color);
        take(r.fontSize, s.fontSize), take(r.textAlign, s.textAlign), take(r.borderRadius, s.borderRadius);
        // Stored before the descent, because the children inherit from it.
        e.m_resolved = r;
        for (auto& child : e.m_children) ResolveTree(*child, &e.m_resolved);
    }

    /// Lays out the children of `e`, whose own rectangle is set.
    static void LayoutChildren(VisualElement& e) {
        const ResolvedStyle& s = e.m_resolved;
        const Rect box = e.m_layout;
        // Percentages on all four sides are taken from the width, top and bottom included, as in
        // CSS.
        const float padL = s.padding[0].Resolve(box.width, 0), padT = s.padding[1].Resolve(box.width, 0);
        const float padR = s.padding[2].Resolve(box.width, 0), padB = s.padding[3].Resolve(box.width, 0);
        const Rect content{box.x + padL, box.y + padT, std::max(0.0f, box.width - padL - padR),
                           std::max(0.0f, box.height - padT - padB)};
        // Main is the direction in which children follow one another, cross the other one. In a
        // row the main margins are sides 0 and 2 and the cross margins 1 and 3; in a column it is
        // the reverse.
        const bool row = s.flexDirection == FlexDirection::Row;
        const float contentMain = row ? content.width : content.height;
        const float contentCross = row ? content.height : content.width;

        // Sizes first (kept in the children's rectangles), then places.
        float used = 0.0f, grow = 0.0f;
        int flowCount = 0;
        for (auto& child : e.m_children) {
            VisualElement& c = *child;
            const ResolvedStyle& cs = c.m_resolved;
            // Hidden and absolutely placed children take no room in the flow. The growing loop
            // below must skip the same ones, or the shares would not add up.
            if (cs.display == DisplayStyle::None || cs.position == Position::Absolute) continue;
            const Vector2 intrinsic = Intrinsic(c);
            const Length& mainLength = row ? cs.width : cs.height;
            const Length& crossLength = row ? cs.height : cs.width;
            float main = mainLength.Resolve(contentMain, row ? intrinsic.x : intrinsic.y);
            float marginCross = Margin(cs, row ? 1 : 0, content.width) + Margin(cs, row ? 3 : 2, content.width);
            // A stretched child with an automatic cross size fills the line less its margins: 100
            // with margins of 5 and 5 gives 90. A set size wins over stretching.
            float cross = crossLength.IsAuto() && s.alignItems == Align::Stretch
                              ? contentCross - marginCross
                              : crossLength.Resolve(contentCross, row ? intrinsic.y : intrinsic.x);
            main = std::max(0.0f, main), cross = std::max(0.0f, cross);
            c.m_layout.width = row ? main : cross;
            c.m_layout.height = row ? cross : main;
            used += main + Margin(cs, row ? 0 : 1, content.width) + Margin(cs, row ? 2 : 3, content.width);
            grow += cs.flexGrow;
            ++flowCount;
        }
        // Negative when the children are too long for the content. Nothing is shrunk then: they
        // start at the beginning and run past the end.
        float free = contentMain - used;
        float start = 0.0f, gap = 0.0f;
        // The spare room is shared by weight: 60 over weights 1 and 2 adds 20 and 40. It is then
        // used up, so `justifyContent` has no effect.
        if (free > 0.0f && grow > 0.0f) {
            for (auto& child : e.m_children) {
                VisualElement& c = *child;
                if (c.m_resolved.display == DisplayStyle::None || c.m_resolved.position == Position::Absolute) continue;
                (row ? c.m_layout.width : c.m_layout.height) += free * c.m_resolved.flexGrow / grow;
            }
            free = 0.0f;
        }
        if (free > 0.0f) {
            switch (s.justifyContent) {
                case Justify::Center:
                    start = free * 0.5f;
                    break;
                case Justify::FlexEnd:
                    start = free;
                    break;
                case Justify::SpaceBetween:
                    // Three children with 60 to spare get gaps of 30. A single child stays at the
                    // start, and the division by zero is avoided.
                    gap = flowCount > 1 ? free / static_cast<float>(flowCount - 1) : 0.0f;
                    break;
                default:
                    break;
            }
        }
        float cursor = start;
        for (auto& child : e.m_children) {
            VisualElement& c = *child;
            const ResolvedStyle& cs = c.m_resolved;
            if (cs.display == DisplayStyle::None) continue;
            if (cs.position == Position::Absolute) {
                // Measured from the element's full rectangle, so its padding does not move an
                // absolute child. The cursor stays where it is.
                PlaceAbsolute(c, box);
            } else {
                const float main = row ? c.m_layout.width : c.m_layout.height;
                const float cross = row ? c.m_layout.height : c.m_layout.width;
                const float mainStart = Margin(cs, row ? 0 : 1, content.width);
                const float mainEnd = Margin(cs, row ? 2 : 3, content.width);
                const float crossStart = Margin(cs, row ? 1 : 0, content.width);
                const float crossEnd = Margin(cs, row ? 3 : 2, content.width);
                // Holds for stretched children and those aligned to the start: the leading margin
                // is the only offset.
                float crossPos = crossStart;
                if (s.alignItems == Align::Center) crossPos = (contentCross - cross) * 0.5f + crossStart - crossEnd;
                if (s.alignItems == Align::FlexEnd) crossPos = contentCross - cross - crossEnd;
                const float mainPos = cursor + mainStart;
                // Relative offsets move the element from its place in the flow.
                const float dx = cs.left.Resolve(content.width, 0) - (cs.left.IsAuto() ? cs.right.Resolve(content.width, 0) : 0);
                // `bottom` counts only when `top` is automatic, and works the other way: a bottom
                // of 10 gives -10, which is up. The cursor ignores both offsets, so the siblings
                // keep their places.
                const float dy = cs.top.Resolve(content.height, 0) - (cs.top.IsAuto() ? cs.bottom.Resolve(content.height, 0) : 0);
                c.m_layout.x = content.x + (row ? mainPos : crossPos) + dx;
                c.m_layout.y = content.y + (row ? crossPos : mainPos) + dy;
                cursor += main + mainStart + mainEnd + gap;
            }
            // Goes down only once the child's rectangle is final, since the rectangles inside are
            // derived from it.
            LayoutChildren(c);
        }
    }

    static void Match(VisualElement& e) {
        // The matched style is kept until the style epoch moves on, so an unchanged element costs
        // one comparison.
        if (e.m_matchedEpoch == StyleEpoch()) return;
        e.m_matchedEpoch = StyleEpoch();
        e.m_sheetStyle = Style{};
        // Static to reuse their storage between calls. They are emptied at the start and used up
        // before the return, so the recursion in `ResolveTree` is no problem, but calls must not
        // overlap on two threads.
        static std::vector<const VisualElement*> chain;
        static std::vector<std::pair<int, const StyleRule*>> matches;
        chain.clear();
        matches.clear();
        for (const VisualElement* a = &e; a; a = a->m_parent) chain.push_back(a);
        // Runs from the root down to the element, so the sheets of nearer ancestors are collected
        // later.
        for (std::size_t i = chain.size(); i-- > 0;)
            for (const auto& sheet : chain[i]->m_sheets)
                for (const StyleRule& rule : sheet->rules)
                    if (rule.Matches(e)) matches.emplace_back(rule.Specificity(), &rule);
        // The sort must be stable: among equal specificities the collection order stays, and as
        // later merges override earlier ones, the nearer sheet, or the later rule in one sheet,
        // wins.
        std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [specificity, rule] : matches) e.m_sheetStyle.Merge(rule->style);
    }

    /// Whether anything that places or sizes the tree changed since it was laid out, noting what
    /// it is now: rules matched anew, an inline style, a text.
    static bool Changed(VisualElement& e) {
        // Compared but not updated here; `Match` does that during `ResolveTree`.
        bool changed = e.m_matchedEpoch != StyleEpoch();
        if (!(e.style == e.m_laidStyle)) e.m_laidStyle = e.style, changed = true;
        const std::string* text = e.TextContent();
        // A hash is kept instead of a copy of the text. An element without text counts as 0.
        const std::size_t hash = text ? std::hash<std::string>{}(*text) : 0;
        if (hash != e.m_laidText) e.m_laidText = hash, changed = true;
        // The call stands to the left of `||` so that each child notes its state even when a
        // change is already known. Otherwise the ones passed over would report theirs at the next
        // layout and cause a needless second pass.
        for (const auto& child : e.m_children) changed = Changed(*child) || changed;
        return changed;
    }

    static bool Displayed(const VisualElement& e) { return e.m_resolved.display != DisplayStyle::None; }
    static const Rect& Bounds(const VisualElement& e) { return e.m_layout; }

private:
    // An automatic margin counts as zero, so it does not take up spare room.
    static float Margin(const ResolvedStyle& s, int side, float basis) { return s.margin[side].Resolve(basis, 0.0f); }

    /// The size an element takes when its width or height is auto.
    static Vector2 Intrinsic(const VisualElement& e) {
        // Measures from the inside out, before any parent size is known. Percentages are therefore
        // taken of zero, and a child 50% wide adds nothing but its fixed margins.
        const ResolvedStyle& s = e.m_resolved;
        Vector2 size(0.0f);
        if (const std::string* text = e.TextContent(); text && !text->empty())
            size = MeasureText(*text, s.fontSize, false);
        const bool row = s.flexDirection == FlexDirection::Row;
        for (const auto& child : e.m_children) {
            const ResolvedStyle& cs = child->m_resolved;
            if (cs.display == DisplayStyle::None || cs.position == Position::Absolute) continue;
            const Vector2 inner = Intrinsic(*child);
            const Vector2 c(cs.width.Resolve(0.0f, inner.x) + cs.margin[0].Resolve(0, 0) + cs.margin[2].Resolve(0, 0),
                            cs.height.Resolve(0.0f, inner.y) + cs.margin[1].Resolve(0, 0) + cs.margin[3].Resolve(0, 0));
            // Sizes add up along the direction of the flow, and the largest counts across it:
            // children of 40 × 20 and 60 × 30 give 100 × 30 in a row and 60 × 50 in a column.
            size = row ? Vector2(size.x + c.x, std::max(size.y, c.y)) : Vector2(std::max(size.x, c.x), size.y + c.y);
        }
        size.x += s.padding[0].Resolve(0, 0) + s.padding[2].Resolve(0, 0);
        size.y += s.padding[1].Resolve(0, 0) + s.padding[3].Resolve(0, 0);
        return size;
    }

    static void PlaceAbsolute(VisualElement& c, const Rect& box) {
        const ResolvedStyle& cs = c.m_resolved;
        const Vector2 intrinsic = Intrinsic(c);
        auto axis = [](const Length& lo, const Length& hi, const Length& size, float origin, float extent, float natural,
                       float& pos, float& length) {
            // A set size comes first, then the span between two set edges, then the natural size.
            // In an extent of 200, a left of 10 and a right of 30 give a width of 160.
            if (!size.IsAuto()) length = size.Resolve(extent, natural);
            else if (!lo.IsAuto() && !hi.IsAuto()) length = extent - lo.Resolve(extent, 0) - hi.Resolve(extent, 0);
            else length = natural;
            length = std::max(0.0f, length);
            // The near edge wins when both are set. The far edge needs the final length: in 200, a
            // right of 30 and a width of 50 start at 120.
            if (!lo.IsAuto()) pos = origin + lo.Resolve(extent, 0);
            else if (!hi.IsAuto()) pos = origin + extent - hi.Resolve(extent, 0) - length;
            else pos = origin;
        };
        axis(cs.left, cs.right, cs.width, box.x, box.width, intrinsic.x, c.m_layout.x, c.m_layout.width);
        axis(cs.top, cs.bottom, cs.height, box.y, box.height, intrinsic.y, c.m_layout.y, c.m_layout.height);
    }
};

}  // namespace Engine::UIElements

namespace Engine {

namespace {

// Describes the element and its subtree, hidden ones included, which "display" tells apart.
nlohmann::json DumpElement(const VisualElement& e) {
    const Rect& r = e.worldBound();
    nlohmann::json classes = nlohmann::json::array();
    for (const std::string& c : e.GetClasses()) classes.push_back(c);
    nlohmann::json node{{"type", std::string(e.TypeName())},
                        {"name", e.name},
                        {"classes", std::move(classes)},
                        {"rect", {r.x, r.y, r.width, r.height}},
                        {"display", e.resolvedStyle().display == DisplayStyle::None ? "none" : "flex"}};
    if (const std::string* text = e.TextContent()) node["text"] = *text;
    const Length& w = e.resolvedStyle().width;
    // The width is reported as the style gives it, for example "40.0%", beside the laid-out
    // rectangle. An automatic width adds no member.
    if (w.unit == Length::Unit::Percent) node["width"] = nlohmann::json(w.value).dump() + "%";
    else if (w.unit == Length::Unit::Pixel) node["width"] = w.value;
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : e.hierarchy.Children()) children.push_back(DumpElement(*child));
    node["children"] = std::move(children);
    return node;
}

// Reverse drawing order: later children first, then the element itself.
VisualElement* HitElement(VisualElement& e, const Vector2& panel) {
    // A hidden element hides its whole subtree from presses.
    if (!Panel::Displayed(e)) return nullptr;
    const auto& children = e.hierarchy.Children();
    // Children are tried whether or not the point is inside their parent, so one that reaches
    // outside it can still be hit.
    for (std::size_t i = children.size(); i-- > 0;)
        if (VisualElement* hit = HitElement(*children[i], panel)) return hit;
    return e.TakesPresses() && Panel::Bounds(e).Contains(panel) ? &e : nullptr;
}

}  // namespace

void UIDocument::Reflect(FieldVisitor& v) {
    v.Field("Source", Source);
    v.Field("SortOrder", m_sortOrder);
    v.Field("ReferenceResolution", ReferenceResolution);
    v.Field("MatchWidthOrHeight", MatchWidthOrHeight);
}

void UIDocument::OnValidate() {
    // The tests are negated so that NaN is refused too.
    if (!(ReferenceResolution.x > 0.0f) || !(ReferenceResolution.y > 0.0f))
        throw std::invalid_argument("ReferenceResolution must be positive");
    if (!(MatchWidthOrHeight >= 0.0f && MatchWidthOrHeight <= 1.0f))
        throw std::invalid_argument("MatchWidthOrHeight must be in [0, 1]");
}

float UIDocument::Scale() const {
    const Screen& screen = GetWorld().Module<Screen>();
    // Worked out from the current screen size at each call, so a resize shows up here before the
    // next layout.
    return CanvasScaleFactor({static_cast<float>(screen.Width()), static_cast<float>(screen.Height())},
                             ReferenceResolution, MatchWidthOrHeight);
}

void UIDocument::Awake() {
    // A tree that already exists is kept. Without a source the document still gets an empty root,
    // to which code can add elements.
    if (m_root) return;
    if (const LayoutDocument* source = Source.Get()) m_root = source->Instantiate();
    else m_root = std::make_shared<TemplateContainer>();
}

void UIDocument::OnEnable() { GetWorld().Module<UISystem>().Add(*this); }
void UIDocument::OnDisable() { GetWorld().Module<UISystem>().Remove(*this); }

void UIDocument::Layout(const Vector2& screen) {
    if (!m_root) return;
    const float scale = Scale();
    // Inline styles and texts change without telling anyone; a walk that compares them is cheap.
    const bool changed = Panel::Changed(*m_root);
    // `Changed` has already run in full by now, which it must, as it also notes the new state of
    // the tree. A resize or a new scale leads to a layout even when no element changed.
    if (!changed && screen == m_screen && scale == m_laidScale) return;
    m_screen = screen;
    m_laidScale = scale;
    Panel::ResolveTree(*m_root, nullptr);
    // `Bounds` returns a reference to the root's own rectangle, so this writes the element. The
    // root always fills the panel, whatever width its style asks for: 1920 × 1080 at scale 2 gives
    // 960 × 540.
    Rect& bounds = const_cast<Rect&>(Panel::Bounds(*m_root));
    bounds = {0.0f, 0.0f, screen.x / scale, screen.y / scale};
    Panel::LayoutChildren(*m_root);
}

Vector2 UIDocument::PanelToScreen(const Vector2& panel) const {
    const float scale = Scale();
    // Flips y about the screen height of the last layout: at scale 2 and a height of 1080, panel
    // (100, 50) is screen (200, 980). `ScreenToPanel` must stay its exact inverse.
    return {panel.x * scale, m_screen.y - panel.y * scale};
}

Vector2 UIDocument::ScreenToPanel(const Vector2& screen) const {
    const float scale = Scale();
    return {screen.x / scale, (m_screen.y - screen.y) / scale};
}

bool UIDocument::HitTest(const Vector2& point, std::shared_ptr<VisualElement>& element) const {
    if (!m_root) return false;
    VisualElement* hit = HitElement(*m_root, ScreenToPanel(point));
    if (!hit) return false;
    // Shared ownership lets the caller hold the element even if it is removed from the tree. On a
    // miss `element` is left untouched.
    element = hit->shared_from_this();
    return true;
}

bool UIDocument::IsDisplayed(const VisualElement& element) const {
    const VisualElement* e = &element;
    // The walk must reach this document's root, so an element that was removed, or belongs to
    // another document, counts as not displayed.
    for (; e; e = e->parent()) {
        if (!Panel::Displayed(*e)) return false;
        if (e == m_root.get()) return true;
    }
    return false;
}

void UIDocument::DeliverPointer(VisualElement& element, PointerPhase phase, const PointerEvent& event) {
    const std::shared_ptr<VisualElement> keep = element.shared_from_this();  // a callback may remove it
    // Errors are reported on the document, whose path says where they came from.
    switch (phase) {
        case PointerPhase::Down:
            GuardCall(this, "PointerDown", [&] { element.PointerDown.Raise(event); });
            return;
        case PointerPhase::Move:
            GuardCall(this, "PointerMove", [&] { element.PointerMove.Raise(event); });
            return;
        case PointerPhase::Up:
            GuardCall(this, "PointerUp", [&] { element.PointerUp.Raise(event); });
            return;
        case PointerPhase::Click:
            // A click means something to buttons alone; for other elements it is dropped.
            if (auto* button = dynamic_cast<UIElements::Button*>(&element))
                GuardCall(this, "clicked", [&] { button->clicked.Raise(); });
            return;
    }
}

bool UIDocument::FindClickPoint(std::string_view elementName, Vector2& point) const {
    if (!m_root) return false;
    const VisualElement* found = nullptr;
    m_root->Visit([&](VisualElement& e) {
        // True lets the visit go on and false ends it. An element can itself be displayed under a
        // hidden ancestor, which is why `IsDisplayed` is asked too. The first match is taken when
        // names repeat.
        if (!Panel::Displayed(e)) return true;
        if (e.name == elementName && IsDisplayed(e)) {
            found = &e;
            return false;
        }
        return true;
    });
    if (!found) return false;
    // The centre of the rectangle in screen coordinates. Whether another element covers that point
    // is not checked.
    point = PanelToScreen(Panel::Bounds(*found).Center());
    return true;
}

// JSON null until the tree exists.
nlohmann::json UIDocument::DumpTree() const { return m_root ? DumpElement(*m_root) : nlohmann::json(nullptr); }

Vector2 WorldToPanel(const UIDocument& panel, const Camera& camera, const Vector3& world) {
    const Vector3 screen = camera.WorldToScreenPoint(world);
    // The depth of the screen point is dropped.
    return panel.ScreenToPanel({screen.x, screen.y});
}

Rect WorldRectToPanel(const UIDocument& panel, const Camera& camera, const Vector3& position, const Vector2& size) {
    const Transform& t = camera.GetTransform();
    // `position` is the upper left corner as the camera sees it. The opposite corner lies `size.x`
    // along the camera's right and `size.y` against its up, and since panel y runs down, the
    // height comes out positive.
    const Vector2 a = WorldToPanel(panel, camera, position);
    const Vector2 b = WorldToPanel(panel, camera, position + t.Right() * size.x - t.Up() * size.y);
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace Engine
