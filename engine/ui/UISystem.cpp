/*
 * Lays out UI rectangles, routes pointers to what they pressed, and answers scripted clicks and
 * dump requests for one world. Components register in plain pointer lists; Layout walks down from
 * the parentless rectangles and leaves the rects, matrices and canvas piece lists that hit tests
 * read later, so a Refresh has to come before sorting roots and testing a point. PointerDown
 * stores a Press under its pointer id, and PointerMove and PointerUp look it up and check it again
 * before they deliver. RouteMouse feeds the left button through the same three methods.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/services/DebugCommands.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/LookAtConstraint.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDocument.h"
#include "engine/ui/internal/LocalMatrix.h"
#include "engine/visual/Screen.h"

namespace Engine {

// One held pointer and what it landed on. Either `target` with `epoch` is filled, or `document`
// with `element`; a set `element` marks the second kind. The target or document may go away while
// the finger is down, so StillListening has to approve a stored press before it is used.
struct UISystem::Press {
    int pointerId = 0;
    Ref<GameObject> target;
    std::uint32_t epoch = 0;  // the target's activation epoch at the press
    Ref<UIDocument> document;
    std::shared_ptr<UIElements::VisualElement> element;
};

namespace {

// What a component's class implements, found once per class: routing asks on every event, and a
// failed dynamic_cast costs a walk of the class tree with name comparisons.
enum TypeFlag : std::uint8_t { kBehaviour = 1, kDown = 2, kMove = 4, kUp = 8, kClick = 16 };
// Leaves out kBehaviour: being a behaviour alone does not make an object a pointer target.
constexpr std::uint8_t kAnyHandler = kDown | kMove | kUp | kClick;

// Looks up the flags by the component's dynamic type and works them out on the first meeting.
// Comparing addresses is enough: a class with two type_info objects would merely get two entries
// with equal flags.
std::uint8_t FlagsOf(const Component& c) {
    static std::vector<std::pair<const std::type_info*, std::uint8_t>> known;  // main thread only
    const std::type_info* type = &typeid(c);
    for (const auto& [t, flags] : known)
        if (t == type) return flags;
    std::uint8_t flags = 0;
    // The casts test independent bases, so flags add up: a Behaviour that handles down and click
    // gets 1 + 2 + 16 = 19.
    if (dynamic_cast<const Behaviour*>(&c)) flags |= kBehaviour;
    if (dynamic_cast<const IPointerDownHandler*>(&c)) flags |= kDown;
    if (dynamic_cast<const IPointerMoveHandler*>(&c)) flags |= kMove;
    if (dynamic_cast<const IPointerUpHandler*>(&c)) flags |= kUp;
    if (dynamic_cast<const IPointerClickHandler*>(&c)) flags |= kClick;
    known.emplace_back(type, flags);
    return flags;
}

// A component that is no Behaviour has no enabled state to ask for and counts as enabled. `flags`
// must come from FlagsOf for this same component, since the static_cast relies on kBehaviour
// having been proved.
bool IsEnabled(const Component& c, std::uint8_t flags) {
    return !(flags & kBehaviour) || static_cast<const Behaviour&>(c).IsActiveAndEnabled();
}

// Serves two purposes: HitTest picks the target with it, and StillListening uses it to decide
// whether a held target may go on hearing its finger.
bool HasEnabledHandler(const GameObject& go) {
    if (!go.ActiveInHierarchy()) return false;
    for (const auto& c : go.Components()) {
        const std::uint8_t flags = FlagsOf(*c);
        if ((flags & kAnyHandler) && IsEnabled(*c, flags)) return true;
    }
    return false;
}

// Calls `call` on every enabled component of `go` that implements H (its flag `flag`), through
// the callback boundary; handlers may add components.
template <class H, class F>
void Deliver(GameObject& go, std::uint8_t flag, std::string_view callback, F&& call) {
    // Goes by index and reads the size again each round, because a handler that adds a component
    // may make the list reallocate, which would break an iterator.
    for (std::size_t i = 0; i < go.Components().size(); ++i) {
        Component& c = *go.Components()[i];
        const std::uint8_t flags = FlagsOf(c);
        // Checked for each component in turn, not once up front: an earlier handler in this loop
        // may have disabled a later one or deactivated the whole object.
        if (!(flags & flag) || !IsEnabled(c, flags) || !go.ActiveInHierarchy()) continue;
        auto* handler = dynamic_cast<H*>(&c);
        GuardCall(&c, callback, [&] { call(*handler); });
    }
}

// Whether `point` (pixels) lies in `rect`, whose local-to-screen map is `m`: solved in the plane
// of the rectangle, minimum edges in and maximum edges out.
bool Contains(const glm::mat4& m, const Rect& rect, const Vector2& point) {
    // Solves a*x + b*y = px and c*x + d*y = py by Cramer's rule, ignoring depth. With scale 2 and
    // the origin at (100, 50), the point (110, 60) gives px = py = 10 and det = 4, hence local
    // (20/4, 20/4) = (5, 5).
    const float a = m[0].x, b = m[1].x, c = m[0].y, d = m[1].y;
    const float det = a * d - b * c;
    // A rectangle scaled to nothing or turned edge-on covers no area on screen: it is never hit,
    // and the division below is avoided.
    if (std::abs(det) < 1e-12f) return false;
    const float px = point.x - m[3].x, py = point.y - m[3].y;
    return rect.Contains({(d * px - b * py) / det, (a * py - c * px) / det});
}

// The topmost raycast target of a canvas that contains `point`: its pieces in reverse drawing order,
// with the matrices the layout left on them.
GameObject* HitInCanvas(const Canvas& canvas, const Vector2& point) {
    const auto& pieces = canvas.LaidOutPieces();
    // The test runs before the decrement, so the unsigned index goes from size - 1 down to 0 and
    // an empty list ends the loop at once. LayoutChildren lists parents before children, so
    // children are tried first here.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const RectTransform* rect = pieces[i];
        const Graphic* graphic = rect->DrawnGraphic();
        // A piece that fails one of these tests lets the point through to the pieces drawn beneath
        // it.
        if (graphic && graphic->RaycastTarget() && graphic->IsActiveAndEnabled() &&
            Contains(rect->LaidOutToWorld(), rect->Rect(), point))
            return &rect->GetGameObject();
    }
    return nullptr;
}

// Stable and allocation-free (std::stable_sort takes a buffer); the lists are a handful long.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
    // Swaps only when strictly less, so equal items keep their order: sort orders 1, 0, 1 become
    // 0, 1, 1 with the first 1 still ahead of the last. Callers rely on this for ties.
    for (std::size_t i = 1; i < v.size(); ++i)
        for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

nlohmann::json ColorJson(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }

// The axis-aligned screen rectangle around a rectangle's corners: [x, y, w, h] in pixels.
nlohmann::json PixelRect(const RectTransform& rect) {
    const Rect r = rect.Rect();
    const Transform& t = rect.GetTransform();
    // Starts as an inside-out box, so the first corner sets both bounds. Four corners are needed
    // because the rectangle may be rotated: a 10 by 10 square turned by 45 degrees yields a box
    // about 14.1 wide and high.
    Vector2 lo(1e30f), hi(-1e30f);
    for (const Vector2 corner : {Vector2(r.x, r.y), Vector2(r.XMax(), r.y), Vector2(r.x, r.YMax()),
                                 Vector2(r.XMax(), r.YMax())}) {
        const Vector3 p = t.TransformPoint({corner.x, corner.y, 0.0f});
        lo = glm::min(lo, Vector2(p.x, p.y));
        hi = glm::max(hi, Vector2(p.x, p.y));
    }
    return nlohmann::json::array({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
}

// Appends nodes depth first, parents before children. An inactive object cuts off its whole
// subtree, while an active one without a RectTransform adds no node but still has its children
// visited.
void DumpNodes(const GameObject& go, nlohmann::json& nodes) {
    if (!go.ActiveInHierarchy()) return;
    if (const RectTransform* rect = go.GetComponent<RectTransform>()) {
        nlohmann::json node{{"path", ObjectPath(go)}, {"rect", PixelRect(*rect)}};
        // A disabled Text falls through to the Image test, so the color reported belongs to an
        // enabled graphic or is absent.
        if (const Text* text = go.GetComponent<Text>(); text && text->Enabled()) {
            node["text"] = text->GetText();
            node["fontSize"] = text->FontSize();
            node["color"] = ColorJson(text->DrawnColor());
        } else if (const Image* image = go.GetComponent<Image>(); image && image->Enabled()) {
            node["color"] = ColorJson(image->DrawnColor());
        }
        if (const Slider* slider = go.GetComponent<Slider>())
            node["slider"] = nlohmann::json::array({slider->Value(), slider->MinValue(), slider->MaxValue()});
        if (const Button* button = go.GetComponent<Button>()) node["interactable"] = button->Interactable();
        nodes.push_back(std::move(node));
    }
    for (const Transform* child : go.GetTransform().Children()) DumpNodes(child->GetGameObject(), nodes);
}

}  // namespace

UISystem::UISystem(World& world) : m_world(world), m_input(world.Module<Input>()) {
    m_presses.reserve(16);
    m_rects.reserve(256);
    m_canvases.reserve(16);
    m_sortedCanvases.reserve(16);
    m_sortedDocuments.reserve(16);
    m_down = m_input.OnPointerDown.SubscribeScoped([this](const PointerEvent& e) { PointerDown(e); });
    m_move = m_input.OnPointerMove.SubscribeScoped([this](const PointerEvent& e) { PointerMove(e); });
    m_up = m_input.OnPointerUp.SubscribeScoped([this](const PointerEvent& e) { PointerUp(e); });
    // The resolver captures `this` and is not held by a scoped connection, so the destructor has
    // to clear it.
    m_input.SetClickResolver([this](const UIClickRequest& request, Vector2& point) { return ResolveClick(request, point); });
    // Registered after the input's own hook, so the mouse pointer comes after the frame's fingers.
    world.AddFrameHook(FrameSlot::Input, *this);
    world.AddFrameHook(FrameSlot::LateTick, *this);
    m_dumpCommand = world.Module<DebugCommands>().Add("DumpUI", [this] { WriteDump(m_world.Module<Trace>()); });
}

// Takes back by hand what refers to this object without a scoped connection: the resolver and both
// frame hooks. The pointer subscriptions and the dump command end with their ScopedConnection
// members.
UISystem::~UISystem() {
    m_input.SetClickResolver({});
    m_world.RemoveFrameHook(FrameSlot::Input, *this);
    m_world.RemoveFrameHook(FrameSlot::LateTick, *this);
}

// The list borrows the pointer, so a component has to remove itself before it dies. Roots are not
// told apart here; Layout asks each rectangle for its parent when it runs.
void UISystem::Add(RectTransform& rect) {
    m_rects.push_back(&rect);
    MarkDirty();
}
void UISystem::Remove(RectTransform& rect) {
    std::erase(m_rects, &rect);
    MarkDirty();
}
void UISystem::Add(Canvas& canvas) {
    m_canvases.push_back(&canvas);
    MarkDirty();
}
void UISystem::Remove(Canvas& canvas) {
    // Erasing keeps the order of the others, and that order decides which of two canvases with the
    // same sort order lies on top.
    std::erase(m_canvases, &canvas);
    MarkDirty();
}
// Needs no MarkDirty: constraints are applied in every LateTick slot whether or not the layout is
// dirty.
void UISystem::Add(LookAtConstraint& constraint) { m_constraints.push_back(&constraint); }
void UISystem::Remove(LookAtConstraint& constraint) { std::erase(m_constraints, &constraint); }
void UISystem::Add(UIDocument& document) {
    m_documents.push_back(&document);
    MarkDirty();
}
void UISystem::Remove(UIDocument& document) {
    std::erase(m_documents, &document);
    MarkDirty();
}

// ---- Layout -------------------------------------------------------------------------------------

void UISystem::Layout() {
    // While this is set, MarkDirty and EnsureLayout do nothing. Layout itself changes transforms
    // and may read rectangles, which could otherwise start a nested pass.
    m_layingOut = true;
    const Screen& screen = m_world.Module<Screen>();
    const Vector2 size(static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
    // Only rectangles without a parent rectangle start a walk; LayoutChildren reaches others from
    // there. The size is read again each round, so the loop tolerates a list that changes length.
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (!m_rects[i]->ParentRect()) LayoutTree(*m_rects[i], size);
    // Kept so that RunFrameSlot can notice a changed screen size, which dirties no component by
    // itself.
    m_laidOutScreen = size;
    m_layingOut = false;
    m_dirty = false;
}

// Rectangles are laid out only when dirty, documents on each call. HitTest, element lookup and the
// dump begin with this, so they see the current state.
void UISystem::Refresh() {
    EnsureLayout();
    const Screen& screen = m_world.Module<Screen>();
    const Vector2 size(static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
    for (std::size_t i = 0; i < m_documents.size(); ++i) m_documents[i]->Layout(size);
}

void UISystem::LayoutTree(RectTransform& root, const Vector2& screen) {
    Canvas* canvas = root.GetGameObject().GetComponent<Canvas>();
    if (canvas && canvas->Enabled() && canvas->GetRenderMode() == Canvas::RenderMode::ScreenSpace) {
        // `k` is pixels per canvas unit. With k = 2 on a 1920 by 1080 screen the canvas measures
        // 960 by 540 units, its rect starts at (-480, -270) and its origin sits at pixel (960,
        // 540); local (480, 270) then maps to (1920, 1080).
        const float k = CanvasScaleFactor(screen, canvas->ReferenceResolution(), canvas->MatchWidthOrHeight());
        Transform& t = root.GetTransform();
        t.SetIgnoreParentPose(true);
        t.SetLocalRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        t.SetLocalScale(Vector3(k, k, 1.0f));
        const Vector2 units = screen / k;
        // The root's own size, anchors and pivot are overwritten on each pass, so values set on an
        // enabled screen canvas do not last; its children are placed against these.
        root.m_sizeDelta = units;
        root.m_anchorPoint = screen * 0.5f;
        root.m_anchoredPosition = Vector2(0.0f);
        root.m_pivot = Vector2(0.5f);
        root.m_rect = {-units.x * 0.5f, -units.y * 0.5f, units.x, units.y};
        t.SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
        root.m_appliedLocal = screen * 0.5f;
        root.m_laidOut = true;
    } else {
        // Other roots keep their own pose and size, with the pivot at the local origin: 200 by 100
        // with pivot (0.5, 0) gives a rect starting at (-100, 0).
        const Vector2 size = root.m_sizeDelta;
        root.m_rect = {-root.m_pivot.x * size.x, -root.m_pivot.y * size.y, size.x, size.y};
    }
    // Read only after the pose above is final, because LayoutChildren multiplies the matrices
    // below from this one.
    root.m_toWorld = root.GetTransform().LocalToWorld();
    // Only a canvas on the root collects pieces. The same list is handed down the walk, so
    // rectangles of nested canvases land in the root's list too. It is rebuilt from empty on each
    // pass.
    std::vector<RectTransform*>* pieces = canvas ? &canvas->m_pieces : nullptr;
    if (pieces) pieces->clear(), pieces->push_back(&root);
    LayoutChildren(root, pieces);
}

// Walks in pre-order, so `pieces` ends up with parents before children and earlier siblings before
// later ones. `parent` must already have its rect and matrix.
void UISystem::LayoutChildren(RectTransform& parent, std::vector<RectTransform*>* pieces) {
    GameObject& go = parent.GetGameObject();
    // Has to run before the loop, so that what the group sets on the children counts when their
    // layout is applied below.
    if (LayoutGroup* group = parent.ArrangingGroup()) group->Arrange(parent);
    for (Transform* t : go.GetTransform().Children()) {
        GameObject& child = t->GetGameObject();
        if (!child.ActiveInHierarchy()) continue;
        // A child without an enabled rectangle ends the walk on that branch: nothing beneath it is
        // laid out or listed from here.
        if (RectTransform* rect = RectTransform::Of(child); rect && rect->IsActiveAndEnabled()) {
            // The order matters: ApplyLayout places the child, the matrix is built from that new
            // local pose, and the recursion needs both.
            rect->ApplyLayout(parent.m_rect);
            rect->m_toWorld = Internal::ChildMatrix(parent.m_toWorld, *t);
            if (pieces) pieces->push_back(rect);
            LayoutChildren(*rect, pieces);
        }
    }
}

// ---- Hit tests and routing ----------------------------------------------------------------------

void UISystem::SortedScreenRoots(std::vector<Canvas*>& canvases, std::vector<UIDocument*>& documents) const {
    // Clearing keeps the capacity, so repeated calls with the same lists stop allocating once
    // these have grown. Nested and world canvases are left out, and ties stay in registration
    // order.
    canvases.clear();
    documents.clear();
    for (Canvas* canvas : m_canvases)
        if (canvas->GetRenderMode() == Canvas::RenderMode::ScreenSpace && canvas->IsRootCanvas())
            canvases.push_back(canvas);
    for (UIDocument* document : m_documents) documents.push_back(document);
    auto bySortOrder = [](const auto* a, const auto* b) { return a->SortOrder() < b->SortOrder(); };
    InsertionSort(canvases, bySortOrder);
    InsertionSort(documents, bySortOrder);
}

// Only canvas presses can match, as a document press has no target object. No up is delivered; the
// finger's later events simply find no press.
void UISystem::LetGo(const GameObject& target) {
    std::erase_if(m_presses, [&target](const Press& p) { return p.target.Get() == &target; });
}

UIHit UISystem::HitTest(const Vector2& point) {
    Refresh();
    SortedScreenRoots(m_sortedCanvases, m_sortedDocuments);
    // Topmost first: walk both lists from their ends; a document wins a tie.
    std::size_t c = m_sortedCanvases.size(), d = m_sortedDocuments.size();
    while (c > 0 || d > 0) {
        // With canvases at 0 and 5 and a document at 5, the order tried is document 5, canvas 5,
        // canvas 0. Checking `c == 0` first keeps the index valid once the canvases are used up.
        const bool takeDocument =
            d > 0 && (c == 0 || m_sortedDocuments[d - 1]->SortOrder() >= m_sortedCanvases[c - 1]->SortOrder());
        if (takeDocument) {
            UIDocument* document = m_sortedDocuments[--d];
            UIHit hit;
            if (document->HitTest(point, hit.element)) {
                hit.document = document;
                return hit;
            }
            // A document that is not hit blocks nothing, so the search goes on with the next root
            // down.
            continue;
        }
        Canvas& canvas = *m_sortedCanvases[--c];
        if (!canvas.GetGameObject().ActiveInHierarchy()) continue;
        GameObject* blocker = HitInCanvas(canvas, point);
        if (!blocker) continue;
        // The handler may sit above the graphic: a press on a label inside a button stops at the
        // label and climbs to the button, which becomes the target.
        for (Transform* t = &blocker->GetTransform(); t; t = t->Parent())
            if (HasEnabledHandler(t->GetGameObject())) return {&t->GetGameObject(), nullptr, nullptr};
        // The graphic swallows the press even though no object from it upward handles pointers;
        // lower roots are not tried.
        return {};
    }
    return {};
}

// The pointer leads into m_presses and goes stale with the next insertion or removal, so callers
// copy the press before they run handlers.
UISystem::Press* UISystem::FindPress(int pointerId) {
    for (Press& p : m_presses)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

// Decides whether a stored press may still receive events. Callers ask again after running
// handlers, as these can disable, hide or destroy what was pressed.
bool UISystem::StillListening(const Press& press) const {
    if (press.element) {
        const UIDocument* document = press.document.Get();
        return document && document->IsActiveAndEnabled() && document->IsDisplayed(*press.element);
    }
    // The epoch catches a target that was deactivated and activated again since the press: it
    // looks alive, but its epoch no longer matches and the old finger stays cut off.
    const GameObject* target = press.target.Get();
    return target && !target->IsDestroyQueued() && target->ActivationEpoch() == press.epoch &&
           HasEnabledHandler(*target);
}

void UISystem::TracePointer(std::string_view phase, const PointerEvent& event, const Press* press) {
    Trace& trace = m_world.Module<Trace>();
    // Leaves before any path or JSON is built, so pointer events cost little while nothing is
    // recorded.
    if (!trace.IsRecording()) return;
    nlohmann::json target = nullptr;
    if (press && press->element) {
        // If the document is gone the target stays null in the record, as it does when no press is
        // given.
        if (const UIDocument* document = press->document.Get())
            target = ObjectPath(document->GetGameObject()) + "#" + press->element->name;
    } else if (press && press->target) {
        target = ObjectPath(*press->target.Get());
    }
    trace.Write("ui.pointer", {{"phase", phase},
                               {"finger", event.pointerId},
                               {"position", {event.position.x, event.position.y}},
                               {"target", target}});
}

void UISystem::PointerDown(const PointerEvent& event) {
    // Keeps at most one press per pointer id. A second down without an up between them silently
    // replaces the first, whose target hears no up.
    std::erase_if(m_presses, [&event](const Press& p) { return p.pointerId == event.pointerId; });
    const UIHit hit = HitTest(event.position);
    if (!hit) return TracePointer("down", event, nullptr);
    m_presses.push_back({event.pointerId, Ref<GameObject>(hit.object), hit.object ? hit.object->ActivationEpoch() : 0u,
                         Ref<UIDocument>(hit.document), hit.element});
    // Copied because a handler may change m_presses, for instance through LetGo. The copy also
    // holds a share in the element, so that outlives the call.
    const Press press = m_presses.back();
    TracePointer("down", event, &press);
    if (press.element) return press.document->DeliverPointer(*press.element, UIDocument::PointerPhase::Down, event);
    Deliver<IPointerDownHandler>(*hit.object, kDown, "OnPointerDown", [&event](IPointerDownHandler& h) { h.OnPointerDown(event); });
}

void UISystem::PointerMove(const PointerEvent& event) {
    Press* found = FindPress(event.pointerId);
    if (!found) return;
    // A dead press is dropped for good on the first move after its target stopped listening, so
    // enabling the target again does not revive the finger.
    if (!StillListening(*found)) {
        std::erase_if(m_presses, [&event](const Press& p) { return p.pointerId == event.pointerId; });
        return;
    }
    const Press press = *found;
    if (press.element) return press.document->DeliverPointer(*press.element, UIDocument::PointerPhase::Move, event);
    Deliver<IPointerMoveHandler>(*press.target.Get(), kMove, "OnPointerMove", [&event](IPointerMoveHandler& h) { h.OnPointerMove(event); });
}

void UISystem::PointerUp(const PointerEvent& event) {
    Press* found = FindPress(event.pointerId);
    if (!found) return TracePointer("up", event, nullptr);
    const Press press = *found;
    // Removed before any handler runs, so the finger already counts as released whatever the
    // handlers do. The copy above carries the rest of this call.
    std::erase_if(m_presses, [&event](const Press& p) { return p.pointerId == event.pointerId; });
    if (!StillListening(press)) return TracePointer("up", event, nullptr);
    TracePointer("up", event, &press);
    if (press.element) {
        UIDocument& document = *press.document.Get();
        document.DeliverPointer(*press.element, UIDocument::PointerPhase::Up, event);
        // The up handler may have hidden the element or disabled its document; then there is no
        // click.
        if (!StillListening(press)) return;
        // Tested afresh after the up, since its handler may have moved things. A finger dragged
        // off and released elsewhere gets down, moves and up, but no click.
        const UIHit hit = HitTest(event.position);
        if (hit.element == press.element) document.DeliverPointer(*press.element, UIDocument::PointerPhase::Click, event);
        return;
    }
    GameObject& target = *press.target.Get();
    Deliver<IPointerUpHandler>(target, kUp, "OnPointerUp", [&event](IPointerUpHandler& h) { h.OnPointerUp(event); });
    if (!StillListening(press)) return;
    // Compares the resolved target, not the graphic under the finger: pressing a button's label
    // and releasing on its background still clicks the button.
    if (HitTest(event.position).object == &target)
        Deliver<IPointerClickHandler>(target, kClick, "OnPointerClick", [&event](IPointerClickHandler& h) { h.OnPointerClick(event); });
}

// Turns the mouse state of one frame into pointer events, in the order move, release, press,
// release. Moves are sent only while the button is held.
void UISystem::RouteMouse(Input& input) {
    const Vector2 at = input.MousePosition();
    // Reads m_mousePress when called, not when defined, so that has to be set before the down
    // event is made below.
    auto event = [&](const Vector2& delta) { return PointerEvent{kMousePointerId, at, delta, m_mousePress}; };
    // When the mouse stops being a free pointer, a held press gets its up at once, so no target
    // stays pressed. The position is still tracked, which keeps the next delta from jumping.
    if (input.MouseActsAsFinger() || input.CursorLockState() == CursorLockMode::Locked) {
        if (m_mouseDown) PointerUp(event(at - m_mouseAt));
        m_mouseDown = false;
        m_mouseAt = at;
        return;
    }
    if (m_mouseDown && at != m_mouseAt) PointerMove(event(at - m_mouseAt));
    // Comes before the new press: a frame that releases and presses again ends the old press
    // first, then starts the next.
    if (m_mouseDown && input.GetKeyUp(KeyCode::Mouse0)) {
        PointerUp(event(Vector2(0.0f)));
        m_mouseDown = false;
    }
    if (input.GetKeyDown(KeyCode::Mouse0)) {
        m_mousePress = at;
        PointerDown(event(Vector2(0.0f)));
        m_mouseDown = true;
    }
    // Catches a press and release within one frame: m_mouseDown was still false at the release
    // check above, the down has just been sent, and the button is no longer held, so the up
    // follows here.
    if (m_mouseDown && !input.GetKey(KeyCode::Mouse0)) {
        PointerUp(event(Vector2(0.0f)));
        m_mouseDown = false;
    }
    m_mouseAt = at;
}

void UISystem::RunFrameSlot(FrameSlot slot) {
    if (slot == FrameSlot::Input) return RouteMouse(m_input);
    if (slot != FrameSlot::LateTick) return;
    // Constraints come first, so that the layout after them builds its matrices from the poses
    // they set.
    for (std::size_t i = 0; i < m_constraints.size(); ++i) m_constraints[i]->Apply();
    const Screen& screen = m_world.Module<Screen>();
    if (m_laidOutScreen != Vector2(static_cast<float>(screen.Width()), static_cast<float>(screen.Height())))
        MarkDirty();
    Refresh();
}

// ---- Script clicks and the dump -----------------------------------------------------------------

bool UISystem::FindClickPoint(std::string_view objectPath, Vector2& point) {
    EnsureLayout();
    for (const GameObject* go : m_world.Objects()) {
        if (!go || !go->ActiveInHierarchy() || !go->GetScene()) continue;
        const RectTransform* rect = go->GetComponent<RectTransform>();
        // Compares the last path segment before building the full path, which is the costlier
        // test. For "Canvas/Panel/Ok" the last slash is at 12 and the rest is "Ok"; without a
        // slash, npos + 1 wraps to 0 and the whole string is compared.
        if (!rect || go->Name() != objectPath.substr(objectPath.rfind('/') + 1) || ObjectPath(*go) != objectPath)
            continue;
        const Vector3 p = rect->GetTransform().TransformPoint({rect->Rect().Center().x, rect->Rect().Center().y, 0.0f});
        point = {p.x, p.y};
        return true;
    }
    return false;
}

bool UISystem::FindElementClickPoint(std::string_view element, std::string_view documentPath, Vector2& point) {
    Refresh();
    SortedScreenRoots(m_sortedCanvases, m_sortedDocuments);
    // Runs from the end of the ascending list, so among documents that contain the element the
    // topmost supplies the point.
    for (std::size_t d = m_sortedDocuments.size(); d-- > 0;) {
        UIDocument* document = m_sortedDocuments[d];
        if (!documentPath.empty() && ObjectPath(document->GetGameObject()) != documentPath) continue;
        if (document->FindClickPoint(element, point)) return true;
    }
    return false;
}

// Called by the input module to turn a scripted click into a screen point. The request goes by
// object path when it names no element, else by element; a failed lookup writes no record.
bool UISystem::ResolveClick(const UIClickRequest& request, Vector2& point) {
    const bool found = request.element.empty() ? FindClickPoint(request.object, point)
                                               : FindElementClickPoint(request.element, request.document, point);
    if (!found) return false;
    Trace& trace = m_world.Module<Trace>();
    if (trace.IsRecording()) {
        trace.Write("ui.click", {{"object", request.element.empty() ? nlohmann::json(request.object) : nlohmann::json(request.document)},
                                 {"element", request.element.empty() ? nlohmann::json(nullptr) : nlohmann::json(request.element)}});
    }
    return true;
}

void UISystem::WriteDump(Trace& trace) {
    // Without a recording nothing is laid out or gathered; only the record's name is handed on.
    if (!trace.IsRecording()) return trace.Write("ui.dump");
    Refresh();
    SortedScreenRoots(m_sortedCanvases, m_sortedDocuments);
    nlohmann::json canvases = nlohmann::json::array();
    // Goes through the registered canvases, not the sorted list, so world canvases are dumped too.
    // Nested ones are skipped here, since DumpNodes meets them below their root. Documents do use
    // the sorted list, lowest first.
    for (const Canvas* canvas : m_canvases) {
        if (!canvas->IsRootCanvas()) continue;
        const RectTransform* rect = canvas->GetGameObject().GetComponent<RectTransform>();
        nlohmann::json nodes = nlohmann::json::array();
        DumpNodes(canvas->GetGameObject(), nodes);
        const Rect r = rect ? rect->Rect() : Rect{};
        canvases.push_back({{"object", ObjectPath(canvas->GetGameObject())},
                            {"sortOrder", canvas->SortOrder()},
                            {"scale", canvas->ScaleFactor()},
                            {"size", {r.width, r.height}},
                            {"nodes", std::move(nodes)}});
    }
    nlohmann::json documents = nlohmann::json::array();
    for (const UIDocument* document : m_sortedDocuments)
        documents.push_back({{"object", ObjectPath(document->GetGameObject())},
                             {"sortOrder", document->SortOrder()},
                             {"tree", document->DumpTree()}});
    trace.Write("ui.dump", {{"canvases", std::move(canvases)}, {"documents", std::move(documents)}});
}

}  // namespace Engine
