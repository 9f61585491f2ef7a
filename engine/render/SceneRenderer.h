#pragma once
// Internal: draws a world's visuals through its main camera with OpenGL 3.3 core.

#include <array>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/visual/Renderers.h"

namespace Engine::Internal {

class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    /// Needs a current OpenGL context. False with `error` when a shader does not build.
    bool Init(std::string& error);
    /// Clears and draws into the current framebuffer of `width` × `height` pixels.
    void Draw(World& world, int width, int height);

    /// Objects drawn in the last frame (after view-volume culling).
    int DrawnLastFrame() const { return m_drawn; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
    };
    struct ParticleVertex {
        float x, y, z, u, v, r, g, b, a;
    };

    void DrawParticles(World& world, const glm::mat4& viewProjection, const Vector3& right, const Vector3& up);

    unsigned m_litProgram = 0;
    unsigned m_particleProgram = 0;
    std::array<GpuMesh, 6> m_meshes{};
    unsigned m_particleVao = 0, m_particleVbo = 0;
    std::vector<ParticleVertex> m_particleVertices;
    int m_drawn = 0;
};

}  // namespace Engine::Internal
