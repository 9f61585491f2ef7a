#pragma once
/// Puts the UI on the window: uploads the font atlas and each sprite once, has the UI build its
/// draw lists and submits them through Dear ImGui's OpenGL renderer, after the 3D scene and before
/// the debug overlay. Needs the window's ImGui context and OpenGL backend.

#include <memory>

#include "engine/core/World.h"

namespace Engine::Internal {

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    /// Draws the world's UI on a window of `windowWidth` × `windowHeight` points whose drawable
    /// is `drawableWidth` × `drawableHeight` pixels.
    void Draw(World& world, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Engine::Internal
