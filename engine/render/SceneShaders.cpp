/*
 * Holds the GLSL 3.30 text for four draws: instanced lit meshes, the depth-only shadow pass, the
 * sky and the particles. The lit fragment stage combines the grid, ambient, sun, shadow cascades,
 * point lights and fog, and looks up depths in the same cascade space the depth program draws
 * into. Two macros paste shared GLSL into several sources, always after the version line, because
 * GLSL wants that directive first. The lit and sky stages compute in linear colour and encode to
 * sRGB at the end, while particles write their vertex colour unconverted.
 */
#include "engine/render/SceneShaders.h"

namespace Engine::Internal::Shaders {

#define VELKOR_COLOR_SPACE                                                                            \
    "vec3 ToLinear(vec3 c) {\n"                                                                       \
    "    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));\n"       \
    "}\n"                                                                                             \
    "vec3 ToSrgb(vec3 c) {\n"                                                                         \
    "    c = clamp(c, 0.0, 1.0);\n"                                                                   \
    "    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));\n" \
    "}\n"

// The instance's model matrix, column by column (see InstanceData).
#define VELKOR_INSTANCE_MODEL                 \
    "layout(location = 2) in vec4 aModel0;\n" \
    "layout(location = 3) in vec4 aModel1;\n" \
    "layout(location = 4) in vec4 aModel2;\n" \
    "layout(location = 5) in vec4 aModel3;\n"

// The cross products give the determinant times the inverse transpose, so normals stay
// perpendicular under non-uniform scale without a matrix inverse. dot(m[0], cofactor[0]) is that
// determinant; multiplying by its sign keeps normals pointing outwards when an instance is
// mirrored, for example with scale (-1, 1, 1), where they would otherwise flip. The world position
// is passed on because grid, shadows, point lights and fog all work in world space.
const char* const kLitVertex = "#version 330 core\n" VELKOR_INSTANCE_MODEL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // The cofactor matrix is the inverse transpose up to a scale, which the fragment normalises away.
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = sign(dot(m[0], cofactor[0])) * (cofactor * aNormal);
    vWorld = world.xyz;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// The array sizes 8 and 4 must agree with kMaxPointLights and kMaxCascades. Depth is measured
// along the camera's forward, the same measure as uCascadeFar, while fog uses straight-line
// distance. The grid is mixed into the albedo before lighting, so its lines are shaded too. Shadow
// averages nine comparison lookups and returns 1 (lit) beyond the last cascade or outside its box;
// with an end of 100, the fade starts at 85 and is half done at 92.5. Point light falls off
// linearly: range 10 at distance 4 gives 0.6. The small minimums avoid division by zero.
const char* const kLitFragment = "#version 330 core\n" VELKOR_COLOR_SPACE R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec3 uSunDirection;  // the way the light travels
uniform vec3 uSunColor;      // linear, intensity included
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uPointCount;
uniform vec3 uPointPosition[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, end (metres)
uniform float uGridStrength;
uniform float uGridScale;
uniform vec3 uGridColor;
uniform sampler2DArrayShadow uShadowMap;
uniform int uCascadeCount;
uniform mat4 uCascade[4];
uniform float uCascadeFar[4];
uniform float uCascadeTexel[4];
uniform float uShadowTexel;  // one texel in shadow-map coordinates
uniform int uTintCascades;
out vec4 oColor;

// 1 on a line of the grid of `spacing` metres over the plane coordinates p, 0 between lines.
// Lines are about a pixel and a half wide whatever the distance, and fade out where they would
// crowd closer than a few pixels, which is where they would otherwise alias.
float GridLines(vec2 p, float spacing) {
    vec2 c = p / spacing;
    vec2 w = max(fwidth(c), vec2(1e-5));
    vec2 d = abs(fract(c - 0.5) - 0.5) / w;
    float line = 1.0 - clamp(min(d.x, d.y) - 0.25, 0.0, 1.0);
    return line * (1.0 - smoothstep(0.12, 0.35, max(w.x, w.y)));
}

// Triplanar: each face takes the two world axes it lies along.
float Grid(vec3 p, vec3 n) {
    vec3 w = pow(abs(n), vec3(6.0));
    w /= w.x + w.y + w.z;
    float major = w.x * GridLines(p.zy, uGridScale) + w.y * GridLines(p.xz, uGridScale) +
                  w.z * GridLines(p.xy, uGridScale);
    float fine = uGridScale * 0.25;
    float minor = w.x * GridLines(p.zy, fine) + w.y * GridLines(p.xz, fine) + w.z * GridLines(p.xy, fine);
    return max(major, 0.4 * minor);
}

int CascadeAt(float depth) {
    int i = 0;
    while (i < uCascadeCount - 1 && depth > uCascadeFar[i]) ++i;
    return i;
}

float Shadow(vec3 p, vec3 n, float depth) {
    if (uCascadeCount == 0 || depth > uCascadeFar[uCascadeCount - 1]) return 1.0;
    int i = CascadeAt(depth);
    // Pushed off the surface along its normal by a texel or two: no acne, and no floating either.
    float slope = 1.0 - abs(dot(n, uSunDirection));
    vec4 s = uCascade[i] * vec4(p + n * uCascadeTexel[i] * (0.6 + 1.4 * slope), 1.0);
    vec3 uvz = s.xyz * 0.5 + 0.5;
    if (any(lessThan(uvz, vec3(0.0))) || any(greaterThan(uvz, vec3(1.0)))) return 1.0;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec4(uvz.xy + vec2(x, y) * uShadowTexel * 1.25, float(i), uvz.z - 0.0004));
    lit /= 9.0;
    // The last cascade fades out rather than ending in a line.
    float end = uCascadeFar[uCascadeCount - 1];
    return mix(lit, 1.0, smoothstep(end * 0.85, end, depth));
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 toCamera = vWorld - uCameraPosition;
    float depth = dot(toCamera, uCameraForward);

    vec3 albedo = ToLinear(vColor.rgb);
    albedo = mix(albedo, ToLinear(uGridColor), uGridStrength * Grid(vWorld, n));

    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    float facing = dot(n, -uSunDirection);
    if (facing > 0.0) light += uSunColor * facing * Shadow(vWorld, n, depth);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 l = uPointPosition[i] - vWorld;
        float d = length(l);
        float falloff = max(1.0 - d / uPointRange[i], 0.0);
        light += uPointColor[i] * falloff * max(dot(n, l / max(d, 1e-4)), 0.0);
    }
    vec3 color = albedo * light;

    if (uTintCascades == 1 && uCascadeCount > 0 && depth <= uCascadeFar[uCascadeCount - 1]) {
        vec3 tints[4] = vec3[4](vec3(1.0, 0.35, 0.35), vec3(0.35, 1.0, 0.35), vec3(0.4, 0.5, 1.0), vec3(1.0, 1.0, 0.3));
        color = mix(color, color * tints[CascadeAt(depth)] * 1.6, 0.6);
    }
    float fog = clamp((length(toCamera) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, uFogColor, fog);
    oColor = vec4(ToSrgb(color), vColor.a);
}
)";

// Takes the instance matrix from the same locations as the lit program, so one instance layout
// serves both. The model transform has to match the lit one, or shadows would separate from the
// objects casting them.
const char* const kDepthVertex = "#version 330 core\n" VELKOR_INSTANCE_MODEL R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uWorldToShadow;
void main() {
    gl_Position = uWorldToShadow * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

// Empty on purpose: the rasteriser writes depth by itself, and with no output declared the pass
// needs no colour target.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// One triangle that covers the screen, drawn at the far plane.
const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = corner;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// The pixel is unprojected on the far plane and divided by w to get a world point; subtracting the
// camera position leaves the view ray. Rays at or below the horizon clamp to up = 0 and show plain
// uHorizon. The two powers make a wide glow and a tight disc: at toSun = 0.99 the first is still
// about 0.79, the second practically zero. ToSrgb clamps the bright centre.
const char* const kSkyFragment = "#version 330 core\n" VELKOR_COLOR_SPACE R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;   // linear
uniform vec3 uHorizon;  // linear: the fog's colour too, so far surfaces melt into the sky
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 oColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 color = mix(uHorizon, uZenith, pow(up, 0.55));
    float toSun = max(dot(dir, -uSunDirection), 0.0);
    color += uSunColor * (0.25 * pow(toSun, 24.0) + 4.0 * pow(toSun, 1800.0));
    oColor = vec4(ToSrgb(color), 1.0);
}
)";

// Positions arrive in world space, so there is no model matrix here. The three attributes follow
// the field order of ParticleVertex: position, corner, colour.
const char* const kParticleVertex = R"(#version 330 core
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

// Cuts a round, soft dot out of the quad, with the corner coordinates measuring distance from its
// centre. Alpha falls with the square of that distance: full at 0, 0.75 of it at 0.5, and zero at
// 1, so the discarded outside leaves no visible edge.
const char* const kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
    float d = length(vCorner);
    if (d > 1.0) discard;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - d * d));
}
)";

#undef VELKOR_COLOR_SPACE
#undef VELKOR_INSTANCE_MODEL

}  // namespace Engine::Internal::Shaders
