#pragma once

namespace BuffTiming {

/// The tick at which a float timer of `seconds`, counted down by `step` per tick, first reaches 0
/// (a buff ends then): float rounding makes it differ from seconds / step by one either way.
inline int FramesUntilZero(float seconds, float step) {
    int frames = 0;
    for (float timer = seconds; timer > 0.0f; timer -= step) ++frames;
    return frames;
}

}  // namespace BuffTiming
