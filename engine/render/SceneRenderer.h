#pragma once
// Internal: draws a world's visuals through its main camera with OpenGL 3.3 core: the directional
// light's shadow cascades, the sky, the lit scene (one instanced draw per mesh and material look)
// with its grid and fog, then the particles.

#include <array>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/InstanceBatcher.h"
#include "engine/render/RenderStats.h"
#include "engine/render/ShadowCascades.h"
#include "engine/visual/Renderers.h"

namespace Engine {
class Camera;
class RenderSettings;
}  // namespace Engine

namespace Engine::Internal {

class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    /// Needs a current OpenGL context. False with `error` when a shader does not build.
    bool Init(std::string& error);
    /// Clears and draws into the framebuffer bound now, of `width` × `height` pixels.
    void Draw(World& world, int width, int height, const RenderDebugViews& debug = {});

    /// Objects drawn in the last frame (after view-volume culling).
    int DrawnLastFrame() const { return m_stats.instances; }
    const RenderStats& LastFrameStats() const { return m_stats; }

    /// Texels along a side of each shadow cascade's map.
    static constexpr int kShadowResolution = 2048;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
    };
    struct ParticleVertex {
        float x, y, z, u, v, r, g, b, a;
    };
    struct LitUniforms {
        int viewProjection, cameraPosition, cameraForward, sunDirection, sunColor, ambientSky, ambientGround;
        int pointCount, pointPosition, pointColor, pointRange, fogColor, fog, gridStrength, gridScale, gridColor;
        int shadowMap, cascadeCount, cascade, cascadeFar, cascadeTexel, shadowTexel, tintCascades;
    };
    struct SkyUniforms {
        int inverseViewProjection, cameraPosition, zenith, horizon, sunDirection, sunColor;
    };
    struct InstanceBuffer {
        unsigned vbo = 0;
        std::size_t capacity = 0;  // instances
    };

    void DrawShadows(const CascadeSet& cascades);
    void DrawSky(const Camera& camera, const glm::mat4& viewProjection, const RenderSettings& settings,
                 const Vector3& sunDirection, const Vector3& sunColor);
    void SetLightUniforms(World& world, const Camera& camera, const RenderSettings& settings,
                          const Vector3& sunDirection, const Vector3& sunColor, const CascadeSet& cascades,
                          const RenderDebugViews& debug);
    /// The scene pass (grid uniforms set per list) or the shadow pass (casters, depth only).
    void DrawGroups(bool casters);
    void Upload(InstanceBuffer& buffer, bool casters);
    void BindInstances(unsigned vbo, std::size_t firstInstance);
    void EnsureShadowMap(int layers);
    void DrawParticles(World& world, const glm::mat4& viewProjection, const Vector3& right, const Vector3& up);

    unsigned m_litProgram = 0;
    unsigned m_depthProgram = 0;
    unsigned m_skyProgram = 0;
    unsigned m_particleProgram = 0;
    LitUniforms m_lit{};
    SkyUniforms m_sky{};
    int m_depthWorldToShadow = -1;
    int m_particleViewProjection = -1;
    std::array<GpuMesh, 6> m_meshes{};
    unsigned m_emptyVao = 0;
    unsigned m_particleVao = 0, m_particleVbo = 0;
    InstanceBuffer m_sceneInstances, m_casterInstances;
    std::vector<std::size_t> m_groupOffsets;  // per group: its first instance in the buffer of the pass
    unsigned m_shadowMap = 0, m_shadowFramebuffer = 0;
    int m_shadowLayers = 0;
    InstanceBatcher m_batcher;
    std::vector<ParticleVertex> m_particleVertices;
    RenderStats m_stats;
};

}  // namespace Engine::Internal
