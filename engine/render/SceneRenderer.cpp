/*
 * Draws a world with OpenGL: shadow maps, sky, lit meshes, then particles. Init must succeed
 * before the first Draw, and both need a current context. Draw picks camera, settings and sun, has
 * the batcher sort the renderers into instance lists, and runs the passes in order. Upload copies
 * one kind of list into a buffer and records where each group starts; DrawGroups reads those
 * offsets, so each Upload must be followed by its own draws before the next one. The passes also
 * share m_stats, whose cascade count tells the lit pass whether shadow maps were drawn.
 */
#include "engine/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/render/Meshes.h"
#include "engine/render/SceneShaders.h"
#include "engine/visual/Camera.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/RenderSettings.h"
#include "engine/visual/Visuals.h"

namespace Engine::Internal {
namespace {

// How far beyond a cascade's box towards the light casters are still drawn (a tall wall outside
// the view still throws its shadow into it).
constexpr float kCasterReach = 60.0f;

// Returns 0 with the compiler's log in `error` on failure; a shader that is returned belongs to
// the caller, which must delete it.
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
    // An attached shader is just marked for deletion here and goes when the program does, so the
    // program alone has to be kept.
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

// With a buffer bound, glVertexAttribPointer takes a byte offset into it in the guise of a
// pointer.
void* Offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }  // NOLINT(performance-no-int-to-ptr)

// The sRGB decoding curve, with its straight part near black: 0.5 becomes about 0.214. Light adds
// and scales properly in linear values, so the sun, sky, ambient, fog and point light colours are
// decoded before upload.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
Vector3 Linear(const Color& c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}; }

void Uniform(int at, const Vector3& v) { glUniform3f(at, v.x, v.y, v.z); }

/// What a scene without render settings is drawn with.
const RenderSettings& DefaultSettings() {
    static const RenderSettings settings;
    return settings;
}

}  // namespace

// Needs the context that made the objects to be current. Zero names are skipped, since Init may
// have stopped early and left some unmade.
SceneRenderer::~SceneRenderer() {
    for (GpuMesh& m : m_meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
    }
    for (unsigned vao : {m_emptyVao, m_particleVao})
        if (vao) glDeleteVertexArrays(1, &vao);
    for (unsigned vbo : {m_particleVbo, m_sceneInstances.vbo, m_casterInstances.vbo})
        if (vbo) glDeleteBuffers(1, &vbo);
    if (m_shadowMap) glDeleteTextures(1, &m_shadowMap);
    if (m_shadowFramebuffer) glDeleteFramebuffers(1, &m_shadowFramebuffer);
    for (unsigned program : {m_litProgram, m_depthProgram, m_skyProgram, m_particleProgram})
        if (program) glDeleteProgram(program);
}

// Stops at the first program that fails and returns false; what was made by then is left to the
// destructor.
bool SceneRenderer::Init(std::string& error) {
    m_litProgram = Link(Shaders::kLitVertex, Shaders::kLitFragment, error);
    if (!m_litProgram) return false;
    m_depthProgram = Link(Shaders::kDepthVertex, Shaders::kDepthFragment, error);
    if (!m_depthProgram) return false;
    m_skyProgram = Link(Shaders::kSkyVertex, Shaders::kSkyFragment, error);
    if (!m_skyProgram) return false;
    m_particleProgram = Link(Shaders::kParticleVertex, Shaders::kParticleFragment, error);
    if (!m_particleProgram) return false;

    const unsigned p = m_litProgram;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    m_lit = {
        at("uViewProjection"), at("uCameraPosition"), at("uCameraForward"), at("uSunDirection"),  at("uSunColor"),
        at("uAmbientSky"),     at("uAmbientGround"),  at("uPointCount"),    at("uPointPosition"), at("uPointColor"),
        at("uPointRange"),     at("uFogColor"),       at("uFog"),           at("uGridStrength"),  at("uGridScale"),
        at("uGridColor"),      at("uShadowMap"),      at("uCascadeCount"),  at("uCascade"),       at("uCascadeFar"),
        at("uCascadeTexel"),   at("uShadowTexel"),    at("uTintCascades")};

    auto sky = [this](const char* name) { return glGetUniformLocation(m_skyProgram, name); };
    m_sky = {sky("uInverseViewProjection"), sky("uCameraPosition"), sky("uZenith"), sky("uHorizon"),
             sky("uSunDirection"),          sky("uSunColor")};
    m_depthWorldToShadow = glGetUniformLocation(m_depthProgram, "uWorldToShadow");
    m_particleViewProjection = glGetUniformLocation(m_particleProgram, "uViewProjection");

    glGenBuffers(1, &m_sceneInstances.vbo);
    glGenBuffers(1, &m_casterInstances.vbo);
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
        // The element buffer binding is part of the vertex array, so it must be made while m.vao
        // is bound; DrawGroups then has no index buffer to bind.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
        // Attributes 2 to 5 are the columns of the model matrix and 6 is the colour, advancing
        // once per instance. Their pointers are left to BindInstances, as they change from draw to
        // draw.
        for (GLuint a = 2; a <= 6; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        m.indexCount = static_cast<int>(data.indices.size());
    }
    // The sky draw has no vertex attributes, but a core profile still wants a vertex array bound.
    glGenVertexArrays(1, &m_emptyVao);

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
    m_groupOffsets.reserve(64);

    glGenFramebuffers(1, &m_shadowFramebuffer);
    // One layer from the start gives the lit pass a texture to bind in frames without shadows.
    EnsureShadowMap(1);
    return true;
}

// Grows the array texture and keeps it when fewer layers are asked for. A new texture starts with
// undefined depths, which DrawShadows allows for by calling this first and clearing each layer
// before drawing.
void SceneRenderer::EnsureShadowMap(int layers) {
    if (layers <= m_shadowLayers) return;
    if (m_shadowMap) glDeleteTextures(1, &m_shadowMap);
    glGenTextures(1, &m_shadowMap);
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_shadowMap);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, kShadowResolution, kShadowResolution, layers, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a comparison gives each tap a 2×2 blend: softer edges for free.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    m_shadowLayers = layers;
}

// Points attributes 2 to 6 of the bound vertex array at a group's first instance, which avoids the
// need for a base-instance draw call. Instance 10 starts at byte 800: the matrix columns lie at
// 800, 816, 832 and 848, and the colour at 864.
void SceneRenderer::BindInstances(unsigned vbo, std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const std::size_t base = firstInstance * sizeof(InstanceData);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              Offset(base + offsetof(InstanceData, model) + column * sizeof(glm::vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + offsetof(InstanceData, color)));
}

// Packs the chosen lists of the groups end to end into one buffer. m_groupOffsets gets an entry
// for each group, empty ones too, because DrawGroups indexes it by group number: lists of 3, 0 and
// 5 give offsets 0, 3 and 3.
void SceneRenderer::Upload(InstanceBuffer& buffer, bool casters) {
    const std::size_t total = static_cast<std::size_t>(casters ? m_batcher.CasterCount() : m_batcher.InstanceCount());
    m_groupOffsets.clear();
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    // Spare room means that a slowly growing scene does not enlarge the buffer each frame: 2000
    // instances make room for 3000, and 100 for the minimum of 1024.
    if (total > buffer.capacity) buffer.capacity = std::max<std::size_t>(total * 3 / 2, 1024);
    // Orphaning the store each frame lets the driver hand out fresh memory instead of waiting on
    // the draws of the last frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer.capacity * sizeof(InstanceData)), nullptr,
                 GL_STREAM_DRAW);
    std::size_t offset = 0;
    for (const InstanceGroup& group : m_batcher.Groups()) {
        const std::vector<InstanceData>& list = casters ? group.casters : group.instances;
        m_groupOffsets.push_back(offset);
        if (list.empty()) continue;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(InstanceData)),
                        static_cast<GLsizeiptr>(list.size() * sizeof(InstanceData)), list.data());
        offset += list.size();
    }
}

// The caller must have the matching program in use and the matching Upload done. The batcher's
// lists must not be rebuilt in between, as counts come from them and offsets from the upload.
void SceneRenderer::DrawGroups(bool casters) {
    const unsigned vbo = casters ? m_casterInstances.vbo : m_sceneInstances.vbo;
    const std::span<const InstanceGroup> groups = m_batcher.Groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const InstanceGroup& group = groups[g];
        const std::size_t count = casters ? group.casters.size() : group.instances.size();
        if (count == 0) continue;
        // The grid uniforms belong to the lit program; in the shadow pass the depth program is in
        // use and their locations would mean something else there.
        if (!casters) {
            glUniform1f(m_lit.gridStrength, group.key.gridStrength);
            glUniform1f(m_lit.gridScale, group.key.gridScale);
            glUniform3f(m_lit.gridColor, group.key.gridColor.r, group.key.gridColor.g, group.key.gridColor.b);
        }
        const GpuMesh& mesh = m_meshes[static_cast<std::size_t>(group.key.mesh)];
        glBindVertexArray(mesh.vao);
        // Set again for each draw, because the vertex array is shared by groups of the same mesh
        // and by both passes.
        BindInstances(vbo, m_groupOffsets[g]);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
        ++m_stats.drawCalls;
        ++(casters ? m_stats.shadowDrawCalls : m_stats.sceneDrawCalls);
    }
}

// Renders the casters' depth into one layer per cascade. It leaves its own framebuffer, viewport
// and program bound, so Draw sets these again afterwards.
void SceneRenderer::DrawShadows(const CascadeSet& cascades) {
    EnsureShadowMap(cascades.count);
    Upload(m_casterInstances, true);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFramebuffer);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glViewport(0, 0, kShadowResolution, kShadowResolution);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    // glClear respects the depth mask, so writes must be on before the layers are cleared.
    glDepthMask(GL_TRUE);
    // Slope-scaled offset for the faces the light grazes, on top of the receivers' normal offset.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(m_depthProgram);
    for (int i = 0; i < cascades.count; ++i) {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, m_shadowMap, 0, i);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(m_depthWorldToShadow, 1, GL_FALSE,
                           &cascades.cascades[static_cast<std::size_t>(i)].worldToShadow[0][0]);
        // The same upload serves every cascade: 5 groups with casters and 3 cascades make 15 draw
        // calls.
        DrawGroups(true);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    m_stats.cascades = cascades.count;
}

void SceneRenderer::DrawSky(const Camera& camera, const glm::mat4& viewProjection, const RenderSettings& settings,
                            const Vector3& sunDirection, const Vector3& sunColor) {
    const glm::mat4 inverse = glm::inverse(viewProjection);
    const Vector3 eye = camera.GetTransform().Position();
    glUseProgram(m_skyProgram);
    glUniformMatrix4fv(m_sky.inverseViewProjection, 1, GL_FALSE, &inverse[0][0]);
    Uniform(m_sky.cameraPosition, eye);
    Uniform(m_sky.zenith, Linear(settings.SkyZenithColor));
    Uniform(m_sky.horizon, Linear(settings.SkyHorizonColor));
    Uniform(m_sky.sunDirection, sunDirection);
    Uniform(m_sky.sunColor, sunColor);
    // The sky neither tests nor writes depth, so whatever the scene draws later covers it. The
    // depth mask is restored below, the depth test by Draw.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(m_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_stats.drawCalls;
    glDepthMask(GL_TRUE);
}

// Must run with the lit program in use, and after DrawShadows, whose cascade count it passes on.
void SceneRenderer::SetLightUniforms(World& world, const Camera& camera, const RenderSettings& settings,
                                     const Vector3& sunDirection, const Vector3& sunColor, const CascadeSet& cascades,
                                     const RenderDebugViews& debug) {
    const Transform& eye = camera.GetTransform();
    const Vector3 eyePosition = eye.Position();
    Uniform(m_lit.cameraPosition, eyePosition);
    Uniform(m_lit.cameraForward, eye.Forward());
    Uniform(m_lit.sunDirection, sunDirection);
    Uniform(m_lit.sunColor, sunColor);
    Uniform(m_lit.ambientSky, Linear(settings.AmbientSkyColor));
    Uniform(m_lit.ambientGround, Linear(settings.AmbientGroundColor));
    Uniform(m_lit.fogColor, Linear(settings.SkyHorizonColor));
    glUniform2f(m_lit.fog, settings.FogStart, settings.FogEnd);
    glUniform1i(m_lit.tintCascades, debug.tintCascades ? 1 : 0);

    // The point lights nearest the camera, by how far their reach falls short of it.
    std::array<const Light*, Shaders::kMaxPointLights> nearest{};
    std::array<float, Shaders::kMaxPointLights> score{};
    int count = 0;
    for (const Light* light : world.Module<Visuals>().Lights()) {
        if (light->Type != LightType::Point || light->Intensity <= 0.0f) continue;
        // Negative when the camera stands within the light's range. A light 30 away with range 28
        // scores 2 and beats one 10 away with range 4, which scores 6.
        const float s = glm::length(light->GetTransform().Position() - eyePosition) - light->Range;
        // While there is room a new light takes the next free place. Once the list is full it must
        // beat the last, worst entry, and then replaces it.
        int at = count < Shaders::kMaxPointLights ? count++ : Shaders::kMaxPointLights;
        if (at == Shaders::kMaxPointLights) {
            if (s >= score[Shaders::kMaxPointLights - 1]) continue;
            at = Shaders::kMaxPointLights - 1;
        }
        // An insertion step that keeps scores ascending: with 1, 4, 7 and a new 3, the entries 7
        // and 4 move up one and 3 lands at index 1.
        for (; at > 0 && score[static_cast<std::size_t>(at - 1)] > s; --at) {
            nearest[static_cast<std::size_t>(at)] = nearest[static_cast<std::size_t>(at - 1)];
            score[static_cast<std::size_t>(at)] = score[static_cast<std::size_t>(at - 1)];
        }
        nearest[static_cast<std::size_t>(at)] = light;
        score[static_cast<std::size_t>(at)] = s;
    }
    // Flat x, y, z triples, as glUniform3fv reads them. Places beyond `count` stay zero and are
    // uploaded too, which keeps values of an earlier frame out of the shader.
    std::array<float, 3 * Shaders::kMaxPointLights> positions{}, colors{};
    std::array<float, Shaders::kMaxPointLights> ranges{};
    for (int i = 0; i < count; ++i) {
        const Light& light = *nearest[static_cast<std::size_t>(i)];
        const Vector3 p = light.GetTransform().Position();
        const Vector3 c = Linear(light.LightColor) * light.Intensity;
        for (int k = 0; k < 3; ++k) {
            positions[static_cast<std::size_t>(3 * i + k)] = p[k];
            colors[static_cast<std::size_t>(3 * i + k)] = c[k];
        }
        ranges[static_cast<std::size_t>(i)] = light.Range;
    }
    glUniform1i(m_lit.pointCount, count);
    glUniform3fv(m_lit.pointPosition, Shaders::kMaxPointLights, positions.data());
    glUniform3fv(m_lit.pointColor, Shaders::kMaxPointLights, colors.data());
    glUniform1fv(m_lit.pointRange, Shaders::kMaxPointLights, ranges.data());
    m_stats.pointLights = count;

    std::array<glm::mat4, Shaders::kMaxCascades> matrices{};
    std::array<float, Shaders::kMaxCascades> ends{}, texels{};
    for (int i = 0; i < cascades.count; ++i) {
        const ShadowCascade& c = cascades.cascades[static_cast<std::size_t>(i)];
        matrices[static_cast<std::size_t>(i)] = c.worldToShadow;
        ends[static_cast<std::size_t>(i)] = c.farDepth;
        texels[static_cast<std::size_t>(i)] = c.texelSize;
    }
    // Taken from m_stats and not from cascades.count: when DrawShadows was skipped for lack of
    // casters, cascades may have been fitted while the maps still hold old depths. The count is
    // then 0.
    glUniform1i(m_lit.cascadeCount, m_stats.cascades);
    glUniformMatrix4fv(m_lit.cascade, Shaders::kMaxCascades, GL_FALSE, &matrices[0][0][0]);
    glUniform1fv(m_lit.cascadeFar, Shaders::kMaxCascades, ends.data());
    glUniform1fv(m_lit.cascadeTexel, Shaders::kMaxCascades, texels.data());
    glUniform1f(m_lit.shadowTexel, 1.0f / static_cast<float>(kShadowResolution));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_shadowMap);
    glUniform1i(m_lit.shadowMap, 0);
}

// Draws one frame into the framebuffer bound at the call, which is bound again once the shadow
// pass is done. `width` and `height` are the size in pixels of the area to fill.
void SceneRenderer::Draw(World& world, int width, int height, const RenderDebugViews& debug) {
    m_stats = {};
    GLint target = 0;  // whoever called may draw into a framebuffer of its own
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    Camera* camera = Camera::Main(world);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    if (!camera) {
        glClearColor(0.08f, 0.08f, 0.08f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    Visuals& visuals = world.Module<Visuals>();
    const RenderSettings& settings =
        visuals.ActiveRenderSettings() ? *visuals.ActiveRenderSettings() : DefaultSettings();

    // The scene's light: the first directional one.
    Vector3 sunDirection = glm::normalize(Vector3(0.3f, -1.0f, 0.5f));
    // Black until a directional light is found, which also switches shadows off below; the default
    // direction then still goes to the sky.
    Vector3 sunColor(0.0f);
    for (const Light* light : visuals.Lights())
        if (light->Type == LightType::Directional) {
            sunDirection = light->GetTransform().Forward();
            sunColor = Linear(light->LightColor) * light->Intensity;
            break;
        }

    const glm::mat4 viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
    std::array<Plane, 6> planes;
    camera->CalculateFrustumPlanes(planes);
    const Transform& eye = camera->GetTransform();
    // Without sunlight there is nothing for a shadow to take away, so a black sun skips the
    // fitting.
    const bool shadows = settings.ShadowDistance > 0.0f && (sunColor.x + sunColor.y + sunColor.z) > 0.0f;
    CascadeSet cascades;
    if (shadows) {
        const CascadeView view{eye.Position(),   eye.Forward(),          eye.Right(), eye.Up(), camera->FieldOfView(),
                               camera->Aspect(), camera->NearClipPlane()};
        // Shadows past the far plane would not be seen, so a distance of 150 with a far plane at
        // 100 is fitted to 100.
        cascades = FitCascades(view, sunDirection, std::min(settings.ShadowDistance, camera->FarClipPlane()),
                               settings.ShadowCascades, kShadowResolution, kCasterReach);
    }
    m_batcher.Build(visuals.Renderers(), planes, shadows ? &cascades.casterVolume : nullptr);
    m_stats.instances = m_batcher.InstanceCount();
    m_stats.casters = m_batcher.CasterCount();
    if (shadows && m_stats.casters > 0) DrawShadows(cascades);

    // The camera's rectangle, from the screen the world knows to the framebuffer we have.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    const Rect viewport = camera->ViewportRect();
    // The rectangle is a fraction of the target: x 0.5 and width 0.5 in a framebuffer 1280 pixels
    // wide give 640 and 640.
    const int vx = static_cast<int>(viewport.x * static_cast<float>(width));
    const int vy = static_cast<int>(viewport.y * static_cast<float>(height));
    const int vw = static_cast<int>(viewport.width * static_cast<float>(width));
    const int vh = static_cast<int>(viewport.height * static_cast<float>(height));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor, which keeps the clear inside the
    // camera's rectangle.
    glScissor(vx, vy, vw, vh);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    // Both must agree: the setting can switch multisampling off, but a framebuffer without samples
    // cannot gain them here. The statistic reports the framebuffer's count, whatever number the
    // setting asks for.
    if (settings.MsaaSamples > 1 && samples > 1) {
        glEnable(GL_MULTISAMPLE);
        m_stats.msaaSamples = samples;
    } else {
        glDisable(GL_MULTISAMPLE);
    }
    const Color bg = camera->BackgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (settings.Sky) DrawSky(*camera, viewProjection, settings, sunDirection, sunColor);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Overwrites the offsets of the shadow upload, so it must wait until the shadow draws are
    // issued.
    Upload(m_sceneInstances, false);
    glUseProgram(m_litProgram);
    glUniformMatrix4fv(m_lit.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    SetLightUniforms(world, *camera, settings, sunDirection, sunColor, cascades, debug);
    if (debug.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawGroups(false);
    // Put back before the particles, which are drawn filled in either view.
    if (debug.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    DrawParticles(world, viewProjection, eye.Right(), eye.Up());
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
}

// Builds each particle as a square that faces the camera, in world space on the CPU, and draws
// them together in one call. `right` and `up` are the camera's axes.
void SceneRenderer::DrawParticles(World& world, const glm::mat4& viewProjection, const Vector3& right,
                                  const Vector3& up) {
    m_particleVertices.clear();
    for (const ParticleSystem* system : world.Module<Visuals>().ParticleSystems()) {
        // Particles not in world space move with the system, so their centres go through its
        // matrix. Size and facing do not, so a scaled or turned system leaves them as they are.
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
    // Leaves before the blend and depth state is touched, so there is nothing to restore.
    if (m_particleVertices.empty()) return;
    glUseProgram(m_particleProgram);
    glUniformMatrix4fv(m_particleViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test stays on from the scene, so solid surfaces hide particles, but particles
    // write no depth and do not hide one another.
    glDepthMask(GL_FALSE);
    glBindVertexArray(m_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_particleVertices.size() * sizeof(ParticleVertex)),
                 m_particleVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_particleVertices.size()));
    ++m_stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace Engine::Internal
