#pragma once
/// The size of a text as the UI lays it out and draws it, in the units of `size` (canvas units):
/// DejaVu Sans (or Sans Bold), line height `size`, lines broken at `wrapWidth` (<= 0: no
/// wrapping). Glyphs outside Latin, Latin Extended-A, Cyrillic and general punctuation, and
/// invalid UTF-8, show as U+FFFD. The same in a window and headless.

#include <string_view>

#include "engine/core/Math.h"

namespace Engine {

Vector2 MeasureText(std::string_view text, float size, bool bold, float wrapWidth = 0.0f);

}  // namespace Engine
