#include "engine/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/render/Meshes.h"
#include "engine/visual/Camera.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/Visuals.h"

namespace Engine::Internal {
namespace {

constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    oColor = vec4(uColor.rgb * (uAmbient + uLightColor * diffuse), uColor.a);
}
)";

constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
    float d = length(vCorner);
    if (d > 1.0) discard;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - d * d));
}
)";

unsigned Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("a shader did not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

unsigned Link(const char* vertex, const char* fragment, std::string& error) {
    const unsigned vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("a shader program did not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void* Offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }  // NOLINT(performance-no-int-to-ptr)

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (GpuMesh& m : m_meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
    }
    if (m_particleVao) glDeleteVertexArrays(1, &m_particleVao);
    if (m_particleVbo) glDeleteBuffers(1, &m_particleVbo);
    if (m_litProgram) glDeleteProgram(m_litProgram);
    if (m_particleProgram) glDeleteProgram(m_particleProgram);
}

bool SceneRenderer::Init(std::string& error) {
    m_litProgram = Link(kLitVertex, kLitFragment, error);
    if (!m_litProgram) return false;
    m_particleProgram = Link(kParticleVertex, kParticleFragment, error);
    if (!m_particleProgram) return false;

    for (int type = 0; type < static_cast<int>(m_meshes.size()); ++type) {
        const MeshData data = BuildPrimitive(static_cast<PrimitiveType>(type));
        GpuMesh& m = m_meshes[static_cast<std::size_t>(type)];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
        m.indexCount = static_cast<int>(data.indices.size());
    }

    glGenVertexArrays(1, &m_particleVao);
    glBindVertexArray(m_particleVao);
    glGenBuffers(1, &m_particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), Offset(offsetof(ParticleVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), Offset(offsetof(ParticleVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), Offset(offsetof(ParticleVertex, r)));
    glBindVertexArray(0);
    m_particleVertices.reserve(6 * 4096);
    return true;
}

void SceneRenderer::Draw(World& world, int width, int height) {
    m_drawn = 0;
    Camera* camera = Camera::Main(world);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    if (!camera) {
        glClearColor(0.08f, 0.08f, 0.08f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // The camera's rectangle, from the screen the world knows to the framebuffer we have.
    const Rect viewport = camera->ViewportRect();
    const int vx = static_cast<int>(viewport.x * static_cast<float>(width));
    const int vy = static_cast<int>(viewport.y * static_cast<float>(height));
    const int vw = static_cast<int>(viewport.width * static_cast<float>(width));
    const int vh = static_cast<int>(viewport.height * static_cast<float>(height));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    const Color bg = camera->BackgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    const glm::mat4 viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
    std::array<Plane, 6> planes;
    camera->CalculateFrustumPlanes(planes);

    Visuals& visuals = world.Module<Visuals>();
    Vector3 lightDirection = glm::normalize(Vector3(0.3f, -1.0f, 0.5f));
    Color lightColor{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Light* light : visuals.Lights()) {
        lightDirection = light->GetTransform().Forward();
        lightColor = {light->LightColor.r * light->Intensity, light->LightColor.g * light->Intensity,
                      light->LightColor.b * light->Intensity, 1.0f};
        break;  // one directional light is all the scenes use
    }

    glUseProgram(m_litProgram);
    glUniformMatrix4fv(glGetUniformLocation(m_litProgram, "uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    glUniform3f(glGetUniformLocation(m_litProgram, "uLightDirection"), lightDirection.x, lightDirection.y,
                lightDirection.z);
    glUniform3f(glGetUniformLocation(m_litProgram, "uLightColor"), lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(glGetUniformLocation(m_litProgram, "uAmbient"), 0.35f, 0.35f, 0.38f);
    const GLint modelAt = glGetUniformLocation(m_litProgram, "uModel");
    const GLint normalAt = glGetUniformLocation(m_litProgram, "uNormalMatrix");
    const GLint colorAt = glGetUniformLocation(m_litProgram, "uColor");
    for (const Renderer* renderer : visuals.Renderers()) {
        const auto* mesh = dynamic_cast<const MeshRenderer*>(renderer);
        if (!mesh || !Camera::TestPlanesAABB(planes, renderer->WorldBounds())) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorld();
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        const Color c = renderer->BaseColor();
        glUniformMatrix4fv(modelAt, 1, GL_FALSE, &model[0][0]);
        glUniformMatrix3fv(normalAt, 1, GL_FALSE, &normal[0][0]);
        glUniform4f(colorAt, c.r, c.g, c.b, c.a);
        const GpuMesh& gpu = m_meshes[static_cast<std::size_t>(mesh->Mesh)];
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        ++m_drawn;
    }
    const Transform& eye = camera->GetTransform();
    DrawParticles(world, viewProjection, eye.Right(), eye.Up());
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
}

void SceneRenderer::DrawParticles(World& world, const glm::mat4& viewProjection, const Vector3& right,
                                  const Vector3& up) {
    m_particleVertices.clear();
    for (const ParticleSystem* system : world.Module<Visuals>().ParticleSystems()) {
        const bool local = !system->Settings.worldSpace;
        const glm::mat4 toWorld = system->GetTransform().LocalToWorld();
        for (const Particle& p : system->Particles()) {
            const Vector3 center = local ? Vector3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
            const Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const Vector3 corners[4] = {center - r - u, center - r + u, center + r + u, center + r - u};
            const float cu[4] = {-1, -1, 1, 1}, cv[4] = {-1, 1, 1, -1};
            for (int k : {0, 1, 2, 0, 2, 3})
                m_particleVertices.push_back({corners[k].x, corners[k].y, corners[k].z, cu[k], cv[k], p.color.r,
                                              p.color.g, p.color.b, p.color.a});
        }
    }
    if (m_particleVertices.empty()) return;
    glUseProgram(m_particleProgram);
    glUniformMatrix4fv(glGetUniformLocation(m_particleProgram, "uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(m_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_particleVertices.size() * sizeof(ParticleVertex)),
                 m_particleVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_particleVertices.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace Engine::Internal
