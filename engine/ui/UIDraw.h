#pragma once
/// Builds what the UI looks like as Dear ImGui draw lists: one `ImDrawList` per canvas or document,
/// no ImGui windows or widgets (their state would live in a window), in drawing order: world
/// canvases far to near, then screen canvases and documents by sort order. Vertices are in y-down
/// pixels of the screen, as ImGui's renderer takes them; rotated and scaled pieces have their
/// vertices turned after they were added. Building needs no ImGui context or OpenGL; a window
/// uploads the atlas and the sprites and submits the lists (engine/render).

#include <imgui.h>

#include <memory>
#include <vector>

#include "engine/core/World.h"

struct ImDrawListSharedData;

namespace Engine {

class Camera;
class Canvas;
class UIDocument;
class UISystem;
struct SpriteInfo;

/// Where sprite textures are: the window uploads them; headless, every sprite is texture 0.
class UITextures {
public:
    virtual ~UITextures() = default;
    virtual ImTextureID Sprite(const SpriteInfo& sprite) = 0;
};

class UIDrawLists {
public:
    UIDrawLists();
    ~UIDrawLists();
    UIDrawLists(const UIDrawLists&) = delete;
    UIDrawLists& operator=(const UIDrawLists&) = delete;

    /// Rebuilds the lists for the world's UI as it is now (laid out first). `camera` projects the
    /// world canvases (none: they are skipped); `textures` may be null.
    void Build(World& world, const Camera* camera, UITextures* textures);

    /// The lists of the last build, in drawing order; valid until the next build.
    const std::vector<ImDrawList*>& Lists() const { return m_drawn; }
    int VertexCount() const;
    int IndexCount() const;

private:
    struct Slot;
    Slot& Next();
    void DrawCanvas(Canvas& canvas, const Camera* camera);
    void DrawDocument(UIDocument& document);

    std::unique_ptr<ImDrawListSharedData> m_shared;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<ImDrawList*> m_drawn;
    std::vector<Canvas*> m_canvases;
    std::vector<UIDocument*> m_documents;
    std::vector<std::pair<float, Canvas*>> m_worldCanvases;
    UITextures* m_textures = nullptr;
    Vector2 m_screen{0.0f};
    std::size_t m_used = 0;
};

}  // namespace Engine
