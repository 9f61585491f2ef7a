/*
 * Bakes the regular and bold UI faces into a Dear ImGui font atlas and measures text with them.
 * BuildAtlas does the work both for the shared UIFonts, built on first use, and for
 * TimeAtlasBuild, which times a separate throwaway atlas. MeasureText reads only the shared one.
 */
#include <cfloat>
#include <chrono>
#include <stdexcept>
#include <string>

#include "engine/ui/TextMeasure.h"
#include "engine/ui/internal/Fonts.h"

namespace Engine::Internal {
namespace {

// Latin, Latin Extended-A, Cyrillic and its supplement, general punctuation, and the replacement
// character that stands in for everything else.
const ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x0400, 0x052F, 0x2000, 0x206F, 0xFFFD, 0xFFFD, 0};

// The returned font belongs to the atlas and lives no longer than it. The glyph table is static
// because the atlas keeps a pointer to it until it is built.
ImFont* AddFace(ImFontAtlas& atlas, const char* path) {
    ImFontConfig config;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    ImFont* font = atlas.AddFontFromFileTTF(path, UIFonts::kBakeSize, &config, kGlyphRanges);
    if (!font) throw std::runtime_error(std::string("cannot read the UI font ") + path);
    return font;
}

void BuildAtlas(ImFontAtlas& atlas, ImFont*& regular, ImFont*& bold) {
    atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
    regular = AddFace(atlas, VELKOR_FONT_REGULAR);
    bold = AddFace(atlas, VELKOR_FONT_BOLD);
    // Both faces must be added before this call, which rasterises them into one texture.
    if (!atlas.Build()) throw std::runtime_error("cannot build the UI font atlas");
}

}  // namespace

UIFonts::UIFonts() {
    const auto start = std::chrono::steady_clock::now();
    BuildAtlas(m_atlas, m_regular, m_bold);
    m_buildMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

UIFonts& UIFonts::Shared() {
    // Constructed on the first call, which therefore pays for the whole bake. If the constructor
    // throws, the static stays uninitialised and the next call tries again.
    static UIFonts fonts;
    return fonts;
}

double TimeAtlasBuild() {
    const auto start = std::chrono::steady_clock::now();
    ImFontAtlas atlas;
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    // The font pointers filled in here die with the local atlas, so they are not handed out.
    BuildAtlas(atlas, regular, bold);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace Engine::Internal

namespace Engine {

Vector2 MeasureText(std::string_view text, float size, bool bold, float wrapWidth) {
    // The negated test also catches a NaN size. Returning here means that empty text does not
    // trigger the atlas build.
    if (text.empty() || !(size > 0.0f)) return Vector2(0.0f);
    ImFont* font = Internal::UIFonts::Shared().Face(bold);
    // A wrap width of 0 means no wrapping to ImGui, so negative widths are mapped to it. The end
    // pointer is passed because a string_view need not end in a null character.
    const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrapWidth > 0.0f ? wrapWidth : 0.0f, text.data(),
                                         text.data() + text.size());
    return {s.x, s.y};
}

}  // namespace Engine
