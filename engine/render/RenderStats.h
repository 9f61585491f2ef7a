#pragma once
/// What the renderer did in its last frame, for the debug overlay and the tests.

namespace Engine {

struct RenderStats {
    int drawCalls = 0;        ///< every draw call of the frame: shadows, sky, scene and particles
    int sceneDrawCalls = 0;   ///< instanced draws of the camera's view, one per mesh and material look
    int shadowDrawCalls = 0;  ///< instanced draws into the shadow cascades
    int instances = 0;        ///< renderers drawn in the camera's view (after view-volume culling)
    int casters = 0;          ///< renderers drawn into the shadow maps
    int cascades = 0;         ///< shadow cascades drawn (0: no shadows this frame)
    int pointLights = 0;      ///< point lights that lit the frame (at most 8)
    int msaaSamples = 0;      ///< samples per pixel the frame was drawn with (0 or 1: none)
};

/// Views of the debug overlay that change how the scene is drawn.
struct RenderDebugViews {
    bool wireframe = false;     ///< the scene's triangles as lines
    bool tintCascades = false;  ///< surfaces tinted by the shadow cascade that covers them
};

}  // namespace Engine
