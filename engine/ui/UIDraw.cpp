#include "engine/ui/UIDraw.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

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
    const Transform* transform = nullptr;
    const Camera* camera = nullptr;  // world canvases: projected per vertex
    float screenHeight = 0.0f;
    ImVec2 origin, ex, ey;  // screen canvases: an affine map

    ImVec2 Project(float x, float y) const {
        const Vector3 world = transform->TransformPoint({x, -y, 0.0f});
        const Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, screenHeight - s.y};
    }
    bool Init(const Transform& t, const Camera* cam, float height, const Rect& r) {
        transform = &t;
        camera = cam;
        screenHeight = height;
        if (camera) {
            // A corner behind the near plane would fold the piece over the screen: skip it.
            const float near = camera->NearClipPlane();
            for (const Vector2 corner : {Vector2(r.x, r.y), Vector2(r.XMax(), r.y), Vector2(r.x, r.YMax()),
                                         Vector2(r.XMax(), r.YMax())})
                if (camera->WorldToScreenPoint(t.TransformPoint({corner.x, corner.y, 0.0f})).z < near) return false;
            return true;
        }
        const Vector3 o = t.TransformPoint({0, 0, 0}), x = t.TransformPoint({1, 0, 0}), y = t.TransformPoint({0, -1, 0});
        origin = {o.x, height - o.y};
        ex = {x.x - o.x, o.y - x.y};
        ey = {y.x - o.x, o.y - y.y};
        return true;
    }
    void Apply(ImDrawList& list, int from) const {
        ImDrawVert* v = list.VtxBuffer.Data;
        for (int i = from; i < list.VtxBuffer.Size; ++i) {
            const ImVec2 p = v[i].pos;
            v[i].pos = camera ? Project(p.x, p.y) : ImVec2(origin.x + ex.x * p.x + ey.x * p.y, origin.y + ex.y * p.x + ey.y * p.y);
        }
    }
};

void DrawImage(ImDrawList& list, const Image& image, const Rect& r, UITextures* textures) {
    const Color color = image.DrawnColor();
    if (color.a <= 0.0f) return;
    ImVec2 lo(r.x, -r.YMax()), hi(r.XMax(), -r.y);
    const float rounding = std::min(image.CornerRadius(), 0.5f * std::min(r.width, r.height));
    const SpriteInfo* sprite = image.SpriteData();
    if (!sprite) return list.AddRectFilled(lo, hi, ToU32(color), rounding);
    if (image.PreserveAspect() && sprite->height > 0 && r.height > 0.0f) {
        const float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        const float w = std::min(r.width, r.height * aspect), h = w / aspect;
        const ImVec2 c((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
        lo = {c.x - w * 0.5f, c.y - h * 0.5f};
        hi = {c.x + w * 0.5f, c.y + h * 0.5f};
    }
    const ImTextureID texture = textures ? textures->Sprite(*sprite) : ImTextureID{};
    list.PushTextureID(texture);
    list.AddImageRounded(texture, lo, hi, ImVec2(0, 0), ImVec2(1, 1), ToU32(color), rounding);
    list.PopTextureID();
}

void DrawText(ImDrawList& list, const Text& text, const Rect& r) {
    const Color color = text.DrawnColor();
    const std::string& s = text.GetText();
    if (color.a <= 0.0f || s.empty() || text.FontSize() <= 0.0f) return;
    ImFont* font = Internal::UIFonts::Shared().Face(text.Bold());
    const float wrap = text.Wrap() ? r.width : 0.0f;
    const ImVec2 size = font->CalcTextSizeA(text.FontSize(), FLT_MAX, wrap, s.data(), s.data() + s.size());
    const int column = text.Alignment() % 3, row = text.Alignment() / 3;
    const ImVec2 at(r.x + (r.width - size.x) * 0.5f * static_cast<float>(column),
                    -r.YMax() + (r.height - size.y) * 0.5f * static_cast<float>(row));
    // Straight to the font: AddText would also cull against the screen's clip, in the wrong frame.
    font->RenderText(&list, text.FontSize(), at, ToU32(color), kNoCulling, s.data(), s.data() + s.size(), wrap, false);
}

void DrawTree(ImDrawList& list, const GameObject& go, const Camera* camera, float height, UITextures* textures) {
    if (!go.ActiveInHierarchy()) return;
    if (const RectTransform* rect = go.GetComponent<RectTransform>()) {
        const Rect r = rect->Rect();
        Placement place;
        bool placed = false, visible = true;
        for (const auto& c : go.Components()) {
            const auto* graphic = dynamic_cast<const Graphic*>(c.get());
            if (!graphic || !graphic->IsActiveAndEnabled()) continue;
            if (!placed) {
                visible = place.Init(rect->GetTransform(), camera, height, r);
                placed = true;
            }
            if (!visible) break;
            const int from = list.VtxBuffer.Size;
            if (const auto* image = dynamic_cast<const Image*>(graphic)) DrawImage(list, *image, r, textures);
            if (const auto* text = dynamic_cast<const Text*>(graphic)) DrawText(list, *text, r);
            place.Apply(list, from);
        }
    }
    for (const Transform* child : go.GetTransform().Children()) DrawTree(list, child->GetGameObject(), camera, height, textures);
}

void DrawElement(ImDrawList& list, const UIElements::VisualElement& e, float scale) {
    const UIElements::ResolvedStyle& s = e.resolvedStyle();
    if (s.display == UIElements::DisplayStyle::None) return;
    const Rect& r = e.worldBound();
    const ImVec2 lo(r.x * scale, r.y * scale), hi(r.XMax() * scale, r.YMax() * scale);
    if (s.backgroundColor.a > 0.0f) list.AddRectFilled(lo, hi, ToU32(s.backgroundColor), s.borderRadius * scale);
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
    if (clip) list.PushClipRect(lo, hi, true);
    for (const auto& child : e.hierarchy.Children()) DrawElement(list, *child, scale);
    if (clip) list.PopClipRect();
}

}  // namespace

struct UIDrawLists::Slot {
    explicit Slot(ImDrawListSharedData* shared) : list(shared) {}
    ImDrawList list;
};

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

UIDrawLists::~UIDrawLists() = default;

UIDrawLists::Slot& UIDrawLists::Next() {
    if (m_used == m_slots.size()) m_slots.push_back(std::make_unique<Slot>(m_shared.get()));
    ImDrawList& list = m_slots[m_used]->list;
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(Internal::UIFonts::Shared().Atlas().TexID);
    m_drawn.push_back(&list);
    return *m_slots[m_used++];
}

void UIDrawLists::DrawCanvas(Canvas& canvas, const Camera* camera) {
    ImDrawList& list = Next().list;
    DrawTree(list, canvas.GetGameObject(), camera, m_screen.y, m_textures);
    list._PopUnusedDrawCmd();
}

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
    m_shared->ClipRectFullscreen = ImVec4(0.0f, 0.0f, m_screen.x, m_screen.y);
    m_textures = textures;
    m_used = 0;
    m_drawn.clear();

    // World canvases first, far to near, with no depth test: what hides them is the game's call.
    m_worldCanvases.clear();
    if (camera) {
        const Vector3 eye = camera->GetTransform().Position();
        for (Canvas* canvas : ui.Canvases())
            if (canvas->GetRenderMode() == Canvas::RenderMode::WorldSpace && canvas->IsRootCanvas()) {
                const Vector3 d = canvas->GetTransform().Position() - eye;
                m_worldCanvases.emplace_back(glm::dot(d, d), canvas);
            }
        std::stable_sort(m_worldCanvases.begin(), m_worldCanvases.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [distance, canvas] : m_worldCanvases) DrawCanvas(*canvas, camera);
    }

    ui.SortedScreenRoots(m_canvases, m_documents);
    std::size_t c = 0, d = 0;
    while (c < m_canvases.size() || d < m_documents.size()) {
        const bool canvasNext =
            c < m_canvases.size() && (d == m_documents.size() || m_canvases[c]->SortOrder() <= m_documents[d]->SortOrder());
        if (canvasNext)
            DrawCanvas(*m_canvases[c++], nullptr);
        else
            DrawDocument(*m_documents[d++]);
    }
}

int UIDrawLists::VertexCount() const {
    int n = 0;
    for (const ImDrawList* list : m_drawn) n += list->VtxBuffer.Size;
    return n;
}

int UIDrawLists::IndexCount() const {
    int n = 0;
    for (const ImDrawList* list : m_drawn) n += list->IdxBuffer.Size;
    return n;
}

}  // namespace Engine
