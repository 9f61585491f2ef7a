#pragma once
/// The size of the screen the world is shown on, in pixels. A window sets it (and keeps it in step
/// with resizes); a headless run keeps the size it was given, so projections work the same.

#include "engine/core/World.h"

namespace Engine {

class Screen final : public WorldModule {
public:
    explicit Screen(World&) {}

    /// Pixels, at least 1 each.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetSize(int width, int height) {
        m_width = width > 0 ? width : 1;
        m_height = height > 0 ? height : 1;
    }

private:
    int m_width = 1280;
    int m_height = 720;
};

}  // namespace Engine
