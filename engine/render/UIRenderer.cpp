/*
 * Draws the world's UI by building ImGui draw lists and handing them to ImGui's OpenGL 3 backend
 * in a hand-filled ImDrawData. Textures are created on demand: the font atlas on the first Draw,
 * and each sprite when Sprite is first asked for it. They are kept until the renderer is
 * destroyed, so drawing and destruction both need the OpenGL context to be current.
 */
#include "engine/render/UIRenderer.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <cstdint>
#include <unordered_map>

#include "engine/services/Log.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/UIDraw.h"
#include "engine/ui/internal/Fonts.h"
#include "engine/visual/Camera.h"

namespace Engine::Internal {
namespace {

GLuint Upload(const unsigned char* rgba, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // No mipmaps are uploaded, and the default minifying filter would need them for the texture to
    // be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed; this overrides whatever alignment an earlier upload left set.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

ImTextureID AsTextureId(GLuint texture) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)); }

}  // namespace

// Owns every texture it creates; an id of 0 means none.
struct UIRenderer::Impl final : UITextures {
    UIDrawLists lists;
    GLuint atlas = 0;
    std::unordered_map<std::string, GLuint> sprites;
    std::vector<ImDrawList*> submit;

    ImTextureID Sprite(const SpriteInfo& sprite) override {
        if (auto it = sprites.find(sprite.file); it != sprites.end()) return AsTextureId(it->second);
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(sprite.file.c_str(), &w, &h, &channels, 4);
        GLuint texture = 0;
        if (pixels) {
            texture = Upload(pixels, w, h);
            stbi_image_free(pixels);
        } else {
            Log::Error("sprite " + sprite.file + " cannot be decoded; it is drawn as a plain rectangle");
        }
        // Failures are cached as 0 too, so a bad file is decoded and logged once, not every frame.
        sprites.emplace(sprite.file, texture);
        return AsTextureId(texture);
    }

    ~Impl() override {
        for (const auto& [file, texture] : sprites)
            if (texture) glDeleteTextures(1, &texture);
        if (atlas) glDeleteTextures(1, &atlas);
    }
};

UIRenderer::UIRenderer() : m_impl(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
UIRenderer::~UIRenderer() = default;

void UIRenderer::Draw(World& world, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    Impl& impl = *m_impl;
    ImFontAtlas& atlas = UIFonts::Shared().Atlas();
    if (!impl.atlas) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
        impl.atlas = Upload(pixels, w, h);
        // Set before Build, so the font texture's id is in place when the lists are made.
        atlas.SetTexID(AsTextureId(impl.atlas));
    }
    impl.lists.Build(world, Camera::Main(world), &impl);
    // ImDrawData wants an array of mutable pointers; reusing this member keeps its storage between
    // frames.
    impl.submit.assign(impl.lists.Lists().begin(), impl.lists.Lists().end());
    // The size check also guards the divisions by window size below.
    if (impl.submit.empty() || windowWidth <= 0 || windowHeight <= 0) return;

    ImDrawData data;
    data.Valid = true;
    data.CmdLists = impl.submit.data();
    data.CmdListsCount = static_cast<int>(impl.submit.size());
    data.TotalVtxCount = impl.lists.VertexCount();
    data.TotalIdxCount = impl.lists.IndexCount();
    data.DisplayPos = ImVec2(0.0f, 0.0f);
    data.DisplaySize = ImVec2(static_cast<float>(windowWidth), static_cast<float>(windowHeight));
    // Layout is in window units, pixels may be denser: a 1280-wide window with 2560 drawable
    // pixels gives a scale of 2.
    data.FramebufferScale = ImVec2(static_cast<float>(drawableWidth) / static_cast<float>(windowWidth),
                                   static_cast<float>(drawableHeight) / static_cast<float>(windowHeight));
    // UI colours are sRGB already: nothing converts them again.
    glDisable(GL_FRAMEBUFFER_SRGB);
    ImGui_ImplOpenGL3_NewFrame();  // makes the backend's shader on first use, even with the overlay hidden
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

}  // namespace Engine::Internal
