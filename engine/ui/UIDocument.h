#pragma once
/// Style sheets and layout documents (data assets), and `UIDocument`, the component that shows a
/// layout document's element tree as a screen panel.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/TypeRegistry.h"
#include "engine/ui/UIElements.h"

namespace Engine {

class Camera;

/// One rule: a compound selector (a type, `.class`es and a `#name`, as in `Label#timer_label`)
/// and the properties it sets.
struct StyleRule {
    std::string selector;
    UIElements::Style style;
    // The selector, split.
    std::string type, id;
    std::vector<std::string> classes;
    nlohmann::json source;  ///< as authored, for writing back
    /// (names, classes, types): higher wins; later rules win ties.
    int Specificity() const;
    bool Matches(const UIElements::VisualElement& element) const;
};

class StyleSheet final : public DataAsset {
public:
    void Reflect(FieldVisitor& v);
    std::vector<StyleRule> rules;
    /// Parses "Type.class#name"; false with `error` saying why.
    static bool ParseSelector(std::string_view text, StyleRule& rule, std::string& error);
};

/// One element of a document's tree as authored.
struct ElementNode {
    std::string type = "VisualElement";
    std::string name;
    std::vector<std::string> classes;
    UIElements::Style style;
    UIElements::AttributeBag attributes;
    std::string text;
    std::vector<ElementNode> children;
    const UIElements::ElementType* elementType = nullptr;
    nlohmann::json source;  ///< as authored, for writing back
};

class LayoutDocument final : public DataAsset {
public:
    void Reflect(FieldVisitor& v);

    std::vector<Ref<StyleSheet>> sheets;
    ElementNode root;

    /// A new container holding fresh copies of the tree, styled by the document's sheets.
    std::shared_ptr<UIElements::TemplateContainer> Instantiate() const;
    void OnValidate() override;
};

/// The root element of a panel and how it maps to the screen.
class UIDocument final : public Reflected<> {
public:
    void Reflect(FieldVisitor& v);

    Ref<LayoutDocument> Source;
    int SortOrder() const { return m_sortOrder; }
    void SetSortOrder(int order) { m_sortOrder = order; }
    Vector2 ReferenceResolution{1920.0f, 1080.0f};
    float MatchWidthOrHeight = 0.5f;

    /// Built once on wake and kept: hidden and unpickable while the document is disabled or
    /// inactive, so elements added by code survive.
    const std::shared_ptr<UIElements::VisualElement>& rootVisualElement() const { return m_root; }
    /// Pixels per panel unit on the current screen.
    float Scale() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnValidate() override;

    // Used by UISystem.
    enum class PointerPhase { Down, Move, Up, Click };
    void Layout(const Vector2& screen);
    /// The topmost element under `point` (pixels) that blocks presses: a button or an element
    /// with pointer callbacks. True when it takes presses.
    bool HitTest(const Vector2& point, std::shared_ptr<UIElements::VisualElement>& element) const;
    bool IsDisplayed(const UIElements::VisualElement& element) const;
    void DeliverPointer(UIElements::VisualElement& element, PointerPhase phase, const PointerEvent& event);
    bool FindClickPoint(std::string_view elementName, Vector2& point) const;
    nlohmann::json DumpTree() const;
    /// Pixels of a panel point (y down) and back.
    Vector2 PanelToScreen(const Vector2& panel) const;
    Vector2 ScreenToPanel(const Vector2& screen) const;

private:
    int m_sortOrder = 0;
    std::shared_ptr<UIElements::VisualElement> m_root;
    Vector2 m_screen{0.0f};
    float m_laidScale = 0.0f;
};

/// The panel point (y down) of a world point seen by `camera`.
Vector2 WorldToPanel(const UIDocument& panel, const Camera& camera, const Vector3& world);
/// The panel rectangle from the point of `position` to that of position + camera right × size.x
/// + camera down × size.y.
Rect WorldRectToPanel(const UIDocument& panel, const Camera& camera, const Vector3& position, const Vector2& size);

}  // namespace Engine
