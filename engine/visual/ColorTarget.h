#pragma once
/// A component whose colour tweens and authored animations can drive.

#include "engine/core/Color.h"

namespace Engine {

class IColorTarget {
public:
    virtual ~IColorTarget() = default;
    /// The colour now shown (sRGB, alpha included).
    virtual Color TargetColor() const = 0;
    virtual void SetTargetColor(const Color& color) = 0;
};

} // namespace Engine
