#pragma once
/// The one font atlas of the process: both faces baked once at a size that scales down sharply,
/// then shared read-only by measuring, building draw lists and (in a window) the uploaded texture.

#include <imgui.h>

namespace Engine::Internal {

class UIFonts {
public:
    /// Bakes the atlas on first use (stb_truetype on the CPU: no ImGui context or OpenGL needed).
    static UIFonts& Shared();

    ImFontAtlas& Atlas() { return m_atlas; }
    ImFont* Face(bool bold) const { return bold ? m_bold : m_regular; }
    /// Pixels the faces were baked at.
    static constexpr float kBakeSize = 48.0f;
    double BuildMilliseconds() const { return m_buildMilliseconds; }

private:
    UIFonts();
    ImFontAtlas m_atlas;
    ImFont* m_regular = nullptr;
    ImFont* m_bold = nullptr;
    double m_buildMilliseconds = 0.0;
};

/// Bakes a fresh atlas like the shared one and returns how long it took (for the benchmark).
double TimeAtlasBuild();

}  // namespace Engine::Internal
