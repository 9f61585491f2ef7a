#pragma once
// The scene `velkor` shows until scenes load from content: a floor, a few coloured shapes, a sun,
// a fountain of particles and a camera rig that flies with the movement axes and looks with the
// mouse (H locks the cursor), the right stick or a finger.

#include "engine/core/World.h"

namespace Velkor::App {

/// Builds and activates the scene (traced as "scene.load" and "scene.activate"). While it lives,
/// the world's `DebugCommands` offer "SpawnBox" and "ToggleSpin".
Engine::Scene& BuildDemoScene(Engine::World& world);

/// The colours of the demo's shapes, so that a screenshot can be checked for them.
struct DemoColors {
    static constexpr float kRed[3] = {0.85f, 0.15f, 0.12f};
    static constexpr float kGreen[3] = {0.15f, 0.75f, 0.2f};
    static constexpr float kBlue[3] = {0.15f, 0.3f, 0.9f};
    static constexpr float kYellow[3] = {0.95f, 0.8f, 0.1f};
};

}  // namespace Velkor::App
