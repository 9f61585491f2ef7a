#pragma once
// Internal: the GLSL sources of the scene renderer.
//
// Colours arrive in sRGB (as authored) and are lit in linear space; each fragment shader converts
// its result back to sRGB once, as the last thing it does, so the framebuffer holds sRGB.

namespace Engine::Internal::Shaders {

constexpr int kMaxPointLights = 8;
constexpr int kMaxCascades = 4;

/// Instance attributes shared by the lit and the depth-only programs: locations 2 to 5 are the
/// model matrix's columns, 6 the colour.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace Engine::Internal::Shaders
