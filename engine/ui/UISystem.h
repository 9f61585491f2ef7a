#pragma once
/// The UI of one world (`world.Module<UISystem>()`): keeps the canvases, rectangles, layout
/// groups, constraints and documents that are enabled, lays them out where something changed, and
/// routes every finger to the UI component it pressed.
///
/// Layout runs where dirty: before a pointer event is routed, at the end of the late tick (after
/// the look-at constraints), before drawing or dumping, and when a dirty `RectTransform::Rect()`
/// is read.
///
/// Routing: a press hit-tests screen canvases and documents topmost first (higher `SortOrder`,
/// documents before canvases on ties, later-enabled canvases before earlier ones), each in reverse
/// drawing order. The first raycast target under the finger blocks everything below it; from it
/// upward, the first object with an enabled pointer handler becomes that finger's target (none:
/// the press is dropped). The target gets the down, every move and the up wherever the finger
/// goes, then a click when the release is over it; once it is disabled, deactivated or destroyed
/// it hears nothing more from that finger. World canvases are never hit. With a free cursor and the
/// mouse not acting as a finger, the left mouse button is pointer −2 (after the frame's fingers).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/CallbackGuard.h"
#include "engine/core/World.h"
#include "engine/events/Event.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace Engine {

class RectTransform;
class LayoutGroup;
class LookAtConstraint;
class UIDocument;
class Trace;
namespace UIElements {
class VisualElement;
}

/// The pointer number of the left mouse button when it is no finger.
inline constexpr int kMousePointerId = -2;

/// What a screen point hits: an object of a screen canvas, or an element of a document.
struct UIHit {
    GameObject* object = nullptr;
    UIDocument* document = nullptr;
    std::shared_ptr<UIElements::VisualElement> element;
    explicit operator bool() const { return object != nullptr || element != nullptr; }
};

class UISystem final : public WorldModule, FrameHook {
public:
    explicit UISystem(World& world);
    ~UISystem() override;

    /// Lays out now when something changed since the last pass.
    void EnsureLayout() {
        if (m_dirty && !m_layingOut) Layout();
    }
    /// Lays out what changed and every enabled document (their inline styles may change at any
    /// time); what routing, drawing and dumping see.
    void Refresh();
    void MarkDirty() {
        if (!m_layingOut) m_dirty = true;
    }
    bool IsDirty() const { return m_dirty; }

    /// The pointer target a press at `point` (pixels) would get, after the topmost raycast target.
    UIHit HitTest(const Vector2& point);
    /// Drops every finger pressed on `target`: it hears nothing more from them (a component that
    /// is disabled calls it, so that being enabled again does not bring the fingers back).
    void LetGo(const GameObject& target);
    /// Screen canvases that are roots, then documents, in drawing order (lowest first).
    void SortedScreenRoots(std::vector<Canvas*>& canvases, std::vector<UIDocument*>& documents) const;
    const std::vector<Canvas*>& Canvases() const { return m_canvases; }
    const std::vector<UIDocument*>& Documents() const { return m_documents; }

    /// The centre of the first active object at `objectPath` (a scene path, "Canvas/Panel/Ok") that
    /// has a rectangle, as the `ui.click` script step presses it; false when there is none.
    bool FindClickPoint(std::string_view objectPath, Vector2& point);
    /// The same for the first displayed element named `element` in the document at `documentPath`
    /// (empty: every document, topmost first).
    bool FindElementClickPoint(std::string_view element, std::string_view documentPath, Vector2& point);

    /// The `ui.dump` trace record of every canvas and document (what "DumpUI" writes).
    void WriteDump(Trace& trace);

    // Registration, by the components themselves.
    void Add(RectTransform& rect);
    void Remove(RectTransform& rect);
    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);
    void Add(LookAtConstraint& constraint);
    void Remove(LookAtConstraint& constraint);
    void Add(UIDocument& document);
    void Remove(UIDocument& document);

    void RunFrameSlot(FrameSlot slot) override;

private:
    struct Press;
    void Layout();
    void LayoutTree(RectTransform& root, const Vector2& screen);
    void LayoutChildren(RectTransform& parent, std::vector<RectTransform*>* pieces);
    void PointerDown(const PointerEvent& event);
    void PointerMove(const PointerEvent& event);
    void PointerUp(const PointerEvent& event);
    void RouteMouse(Input& input);
    Press* FindPress(int pointerId);
    bool StillListening(const Press& press) const;
    void TracePointer(std::string_view phase, const PointerEvent& event, const Press* press);
    bool ResolveClick(const UIClickRequest& request, Vector2& point);

    World& m_world;
    Input& m_input;
    std::vector<RectTransform*> m_rects;
    std::vector<Canvas*> m_canvases;
    std::vector<LookAtConstraint*> m_constraints;
    std::vector<UIDocument*> m_documents;
    std::vector<Press> m_presses;
    mutable std::vector<Canvas*> m_sortedCanvases;
    mutable std::vector<UIDocument*> m_sortedDocuments;
    Vector2 m_laidOutScreen{0.0f};
    bool m_dirty = true;
    bool m_layingOut = false;
    bool m_mouseDown = false;
    Vector2 m_mouseAt{0.0f};
    Vector2 m_mousePress{0.0f};
    ScopedConnection m_down, m_move, m_up;
    ScopedConnection m_dumpCommand;
};

}  // namespace Engine
