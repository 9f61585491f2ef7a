#pragma once
/// Two small geometry conversions shared by the touch controls and the inventory screen.

#include "engine/visual/Geometry.h"

namespace Velkor {

class Utils {
public:
    /// `rect` moved by `move` (centre and corners shift, size unchanged); `rect` is not modified.
    static Engine::Rect Translated(Engine::Rect rect, const Engine::Vector2& move) {
        rect.x += move.x;
        rect.y += move.y;
        return rect;
    }
    static Engine::Vector3 ToVector3(const Engine::Vector2& v) { return {v.x, v.y, 0.0f}; }
};

}  // namespace Velkor
