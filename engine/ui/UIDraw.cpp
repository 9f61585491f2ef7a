/*
 * Turns laid-out canvases and element trees into ImGui draw lists in screen pixels with y down,
 * one list per canvas or document. Build starts a frame: it refreshes the layout, resets the
 * slots, draws world canvases from far to near, then merges screen canvases and documents by sort
 * order. Every draw takes a recycled list from Next, which also records it for the counts. Canvas
 * pieces go through a Placement that maps their own frame to the screen, while document elements
 * are only scaled. All lists share one set of ImGui data, so the screen clip must be stored there
 * before the first Next.
 */
#include "engine/ui/UIDraw.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/UIDocument.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/internal/Fonts.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"

namespace Engine {
namespace {

ImU32 ToU32(const Color& c) {
    auto byte = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// Text is laid out in its rectangle's own frame and turned with it, so its culling rectangle is
// unbounded: the frame's real clip is the screen, applied to the turned vertices.
const ImVec4 kNoCulling(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);

/// From a rectangle's drawing frame (its own units, y down) to screen pixels (y down).
struct Placement {
    // Borrowed from the caller and read again by Project, so the matrix must outlive the
    // Placement.
    const glm::mat4* toWorld = nullptr;
    const Camera* camera = nullptr;  // world canvases: projected per vertex
    float screenHeight = 0.0f;
    ImVec2 origin, ex, ey;  // screen canvases: an affine map

    // The matrix expects y up, so the frame's y is negated going in, and the screen's y is flipped
    // again coming out.
    ImVec2 Project(float x, float y) const {
        const glm::vec4 world = *toWorld * glm::vec4(x, -y, 0.0f, 1.0f);
        const Vector3 s = camera->WorldToScreenPoint(Vector3(world));
        return {s.x, screenHeight - s.y};
    }
    // False means the piece must not be drawn. `r` is in the rectangle's own y-up units, unlike
    // the y-down frame used for drawing, and only matters with a camera.
    bool Init(const glm::mat4& m, const Camera* cam, float height, const Rect& r) {
        toWorld = &m;
        camera = cam;
        screenHeight = height;
        if (camera) {
            // A corner behind the near plane would fold the piece over the screen: skip it.
            const float near = camera->NearClipPlane();
            for (const Vector2 corner : {Vector2(r.x, r.y), Vector2(r.XMax(), r.y), Vector2(r.x, r.YMax()),
                                         Vector2(r.XMax(), r.YMax())})
                if (camera->WorldToScreenPoint(Vector3(m * glm::vec4(corner.x, corner.y, 0.0f, 1.0f))).z < near)
                    return false;
            return true;
        }
        // Without a camera the matrix already yields pixels, y up. Both the frame and the screen
        // flip y, so the two flips cancel in ey.y. With height 1080, translation (100, 200) and
        // scale 2, origin is (100, 880) and frame point (10, 5) lands on (120, 890).
        origin = {m[3].x, height - m[3].y};
        ex = {m[0].x, -m[0].y};
        ey = {-m[1].x, m[1].y};
        return true;
    }
    /// A screen piece scaled alike on both axes and not turned.
    bool IsUpright() const {
        // Any turn or skew fails the exact zero tests and a mirrored x axis fails the sign test.
        // The scales may differ by a millionth, which absorbs rounding in the matrix.
        return !camera && ex.y == 0.0f && ey.x == 0.0f && ex.x > 0.0f && std::abs(ex.x - ey.y) <= 1e-6f * ex.x;
    }
    // Moves only vertices from index `from` on, since earlier ones are already in pixels. The data
    // pointer is fetched here, after drawing, because adding vertices can reallocate the buffer.
    void Apply(ImDrawList& list, int from) const {
        ImDrawVert* v = list.VtxBuffer.Data;
        for (int i = from; i < list.VtxBuffer.Size; ++i) {
            const ImVec2 p = v[i].pos;
            v[i].pos = camera ? Project(p.x, p.y) : ImVec2(origin.x + ex.x * p.x + ey.x * p.y, origin.y + ex.y * p.x + ey.y * p.y);
        }
    }
};

// `box` is the rectangle in the space drawn into (y down): its own units when the vertices are
// turned afterwards, or screen pixels; `scale` is pixels per unit of that space.
void DrawImage(ImDrawList& list, const Image& image, const ImVec4& box, float scale, UITextures* textures) {
    const Color color = image.DrawnColor();
    if (color.a <= 0.0f) return;
    ImVec2 lo(box.x, box.y), hi(box.z, box.w);
    // Capped at half the shorter side, where opposite corners meet.
    const float rounding = std::min(image.CornerRadius() * scale, 0.5f * std::min(hi.x - lo.x, hi.y - lo.y));
    const SpriteInfo* sprite = image.SpriteData();
    if (!sprite) return list.AddRectFilled(lo, hi, ToU32(color), rounding);
    if (image.PreserveAspect() && sprite->height > 0 && hi.y > lo.y) {
        // Fits the largest box of the sprite's proportions and centres it. A 200 by 100 sprite in
        // a 100 by 100 box has aspect 2, so w is min(100, 200) = 100 and h is 50, leaving 25 above
        // and below.
        const float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        const float w = std::min(hi.x - lo.x, (hi.y - lo.y) * aspect), h = w / aspect;
        const ImVec2 c((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
        lo = {c.x - w * 0.5f, c.y - h * 0.5f};
        hi = {c.x + w * 0.5f, c.y + h * 0.5f};
    }
    const ImTextureID texture = textures ? textures->Sprite(*sprite) : ImTextureID{};
    list.PushTextureID(texture);
    list.AddImageRounded(texture, lo, hi, ImVec2(0, 0), ImVec2(1, 1), ToU32(color), rounding);
    // Returns to the font atlas pushed by Next, which later flat fills and glyphs in this list
    // sample.
    list.PopTextureID();
}

// The measured block is aligned as a whole; lines inside it all start at its left edge. Text
// larger than the box is not shrunk or cut, and spills out according to its alignment.
void DrawText(ImDrawList& list, const Text& text, const ImVec4& box, float scale) {
    const Color color = text.DrawnColor();
    const std::string& s = text.GetText();
    if (color.a <= 0.0f || s.empty() || text.FontSize() <= 0.0f) return;
    ImFont* font = Internal::UIFonts::Shared().Face(text.Bold());
    const float size = text.FontSize() * scale;
    const float width = box.z - box.x, height = box.w - box.y;
    // Zero tells ImGui not to wrap; the same value must go to measuring and rendering or the
    // alignment would be off.
    const float wrap = text.Wrap() ? width : 0.0f;
    const ImVec2 measured = font->CalcTextSizeA(size, FLT_MAX, wrap, s.data(), s.data() + s.size());
    // Alignment counts row by row from the top left, three to a row. A value of 5 gives column 2
    // and row 1: all the spare width goes to the left, and half the spare height goes above.
    const int column = text.Alignment() % 3, row = text.Alignment() / 3;
    const ImVec2 at(box.x + (width - measured.x) * 0.5f * static_cast<float>(column),
                    box.y + (height - measured.y) * 0.5f * static_cast<float>(row));
    // Straight to the font: AddText would also cull against the screen's clip, in the wrong frame.
    font->RenderText(&list, size, at, ToU32(color), kNoCulling, s.data(), s.data() + s.size(), wrap, false);
}

// One piece, with the matrix the layout left on it.
void DrawPiece(ImDrawList& list, const RectTransform& rect, const Camera* camera, float height, UITextures* textures) {
    const Graphic* graphic = rect.DrawnGraphic();
    if (!graphic || !graphic->IsActiveAndEnabled()) return;
    const Rect r = rect.Rect();
    const glm::mat4& toWorld = rect.LaidOutToWorld();
    Placement place;
    if (!place.Init(toWorld, camera, height, r)) return;
    auto draw = [&](const ImVec4& box, float scale) {
        // Anything that is not an Image is cast to Text, so a new graphic kind needs its own
        // branch here.
        if (graphic->GetKind() == Graphic::Kind::Image)
            DrawImage(list, static_cast<const Image&>(*graphic), box, scale, textures);
        else
            DrawText(list, static_cast<const Text&>(*graphic), box, scale);
    };
    if (place.IsUpright()) {
        // Only scaled and moved: drawn in pixels, as crisp as ImGui draws, nothing to turn.
        const float k = place.ex.x;
        // The top edge on screen comes from YMax. With origin y 880, k 2 and a rectangle from -10
        // to 10, the box runs from 860 to 900.
        draw(ImVec4(place.origin.x + r.x * k, place.origin.y - r.YMax() * k, place.origin.x + r.XMax() * k,
                    place.origin.y - r.y * k),
             k);
    } else {
        // Taken before drawing, so that Apply leaves the pieces already in the list alone.
        const int from = list.VtxBuffer.Size;
        draw(ImVec4(r.x, -r.YMax(), r.XMax(), -r.y), 1.0f);
        place.Apply(list, from);
    }
}

// Draws an element, then its children in order, so children cover their parent and later siblings
// cover earlier ones. Display None drops the whole subtree, whereas a transparent background or
// text colour hides only that part.
void DrawElement(ImDrawList& list, const UIElements::VisualElement& e, float scale) {
    const UIElements::ResolvedStyle& s = e.resolvedStyle();
    if (s.display == UIElements::DisplayStyle::None) return;
    const Rect& r = e.worldBound();
    const ImVec2 lo(r.x * scale, r.y * scale), hi(r.XMax() * scale, r.YMax() * scale);
    if (s.backgroundColor.a > 0.0f) list.AddRectFilled(lo, hi, ToU32(s.backgroundColor), s.borderRadius * scale);
    // An element without text content returns null here. Text is drawn on unwrapped lines in the
    // regular face, with the same nine-way alignment as DrawText.
    if (const std::string* text = e.TextContent(); text && !text->empty() && s.color.a > 0.0f) {
        ImFont* font = Internal::UIFonts::Shared().Face(false);
        const float size = s.fontSize * scale;
        const ImVec2 m = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text->data(), text->data() + text->size());
        const int column = s.textAlign % 3, row = s.textAlign / 3;
        const ImVec2 at(lo.x + (hi.x - lo.x - m.x) * 0.5f * static_cast<float>(column),
                        lo.y + (hi.y - lo.y - m.y) * 0.5f * static_cast<float>(row));
        list.AddText(font, size, at, ToU32(s.color), text->data(), text->data() + text->size());
    }
    const bool clip = s.overflow == UIElements::Overflow::Hidden;
    // Pushed after the element's own background and text, so it limits only descendants. Passing
    // true intersects it with the enclosing clip, so nested clips can only shrink. It is a plain
    // rectangle and ignores the border radius.
    if (clip) list.PushClipRect(lo, hi, true);
    for (const auto& child : e.hierarchy.Children()) DrawElement(list, *child, scale);
    if (clip) list.PopClipRect();
}

}  // namespace

// Held by pointer, so a list's address stays valid in m_drawn while the slot array grows.
struct UIDrawLists::Slot {
    explicit Slot(ImDrawListSharedData* shared) : list(shared) {}
    ImDrawList list;
};

// Fills the shared data by hand from the UI font atlas. The white pixel and line coordinates must
// belong to the texture Next pushes, because flat fills and antialiased lines sample it.
UIDrawLists::UIDrawLists() : m_shared(std::make_unique<ImDrawListSharedData>()) {
    ImFontAtlas& atlas = Internal::UIFonts::Shared().Atlas();
    m_shared->Font = Internal::UIFonts::Shared().Face(false);
    m_shared->FontSize = Internal::UIFonts::kBakeSize;
    m_shared->CurveTessellationTol = 1.25f;
    m_shared->SetCircleTessellationMaxError(0.30f);
    m_shared->TexUvWhitePixel = atlas.TexUvWhitePixel;
    m_shared->TexUvLines = atlas.TexUvLines;
    m_shared->InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill;
    m_canvases.reserve(16);
    m_documents.reserve(16);
    m_worldCanvases.reserve(64);
    m_drawn.reserve(64);
}

// Defined here because Slot is complete only in this file.
UIDrawLists::~UIDrawLists() = default;

// Hands out the next slot, creating one only when all are in use, so buffers are reused between
// frames. The reset clears the clip and texture stacks, so both pushes have to follow it.
UIDrawLists::Slot& UIDrawLists::Next() {
    if (m_used == m_slots.size()) m_slots.push_back(std::make_unique<Slot>(m_shared.get()));
    ImDrawList& list = m_slots[m_used]->list;
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(Internal::UIFonts::Shared().Atlas().TexID);
    m_drawn.push_back(&list);
    return *m_slots[m_used++];
}

// A null camera means the canvas is already laid out in screen pixels. Pieces are painted in the
// order the canvas lists them.
void UIDrawLists::DrawCanvas(Canvas& canvas, const Camera* camera) {
    ImDrawList& list = Next().list;
    for (const RectTransform* piece : canvas.LaidOutPieces()) DrawPiece(list, *piece, camera, m_screen.y, m_textures);
    list._PopUnusedDrawCmd();
}

// A document without a root still takes a slot and yields a list with no vertices.
void UIDrawLists::DrawDocument(UIDocument& document) {
    ImDrawList& list = Next().list;
    if (document.rootVisualElement()) DrawElement(list, *document.rootVisualElement(), document.Scale());
    list._PopUnusedDrawCmd();
}

void UIDrawLists::Build(World& world, const Camera* camera, UITextures* textures) {
    UISystem& ui = world.Module<UISystem>();
    ui.Refresh();
    const Screen& screen = world.Module<Screen>();
    m_screen = {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
    // PushClipRectFullScreen in Next reads this, so it is set before any drawing.
    m_shared->ClipRectFullscreen = ImVec4(0.0f, 0.0f, m_screen.x, m_screen.y);
    m_textures = textures;
    m_used = 0;
    m_drawn.clear();

    // World canvases first, far to near, with no depth test: what hides them is the game's call.
    m_worldCanvases.clear();
    // Without a camera, world canvases are left out and screen ones are still drawn.
    if (camera) {
        const Vector3 eye = camera->GetTransform().Position();
        for (Canvas* canvas : ui.Canvases())
            if (canvas->GetRenderMode() == Canvas::RenderMode::WorldSpace && canvas->IsRootCanvas()) {
                // The squared distance to the canvas position sorts the same as the distance,
                // without a root. The strict comparison below keeps equal ones in order: 4, 9, 1
                // becomes 9, 4, 1.
                const Vector3 d = canvas->GetTransform().Position() - eye;
                m_worldCanvases.emplace_back(glm::dot(d, d), canvas);
            }
        // Stable and allocation-free, unlike std::stable_sort.
        for (std::size_t i = 1; i < m_worldCanvases.size(); ++i)
            for (std::size_t j = i; j > 0 && m_worldCanvases[j].first > m_worldCanvases[j - 1].first; --j)
                std::swap(m_worldCanvases[j], m_worldCanvases[j - 1]);
        for (const auto& [distance, canvas] : m_worldCanvases) DrawCanvas(*canvas, camera);
    }

    ui.SortedScreenRoots(m_canvases, m_documents);
    std::size_t c = 0, d = 0;
    while (c < m_canvases.size() || d < m_documents.size()) {
        // Merges two lists that are each in ascending order. On a tie the canvas goes first, so
        // the document covers it. Canvases 0 and 5 with documents 0 and 3 draw as canvas 0,
        // document 0, document 3, canvas 5.
        const bool canvasNext =
            c < m_canvases.size() && (d == m_documents.size() || m_canvases[c]->SortOrder() <= m_documents[d]->SortOrder());
        if (canvasNext)
            DrawCanvas(*m_canvases[c++], nullptr);
        else
            DrawDocument(*m_documents[d++]);
    }
}

// Totals the lists of the latest Build; zero before the first one.
int UIDrawLists::VertexCount() const {
    int n = 0;
    for (const ImDrawList* list : m_drawn) n += list->VtxBuffer.Size;
    return n;
}

// ImGui emits triangle lists, so a third of this is the triangle count.
int UIDrawLists::IndexCount() const {
    int n = 0;
    for (const ImDrawList* list : m_drawn) n += list->IdxBuffer.Size;
    return n;
}

}  // namespace Engine
