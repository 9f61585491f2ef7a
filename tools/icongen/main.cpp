// Draws the items' icons into a folder: 64 × 64 RGBA PNGs made of primitive shapes, the same
// bytes on every run. Each pixel is the mean of 4 × 4 samples, so edges are smooth.
//
//     icongen content/ui/icons

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr int kSamples = 4;

struct Colour {
    float r, g, b, a;
};

/// The colour at a point of the icon, (u, v) in [-1, 1] with v up; alpha 0 outside.
using Shape = std::function<Colour(float u, float v)>;

bool Disc(float u, float v, float cx, float cy, float radius) {
    return (u - cx) * (u - cx) + (v - cy) * (v - cy) < radius * radius;
}

bool Box(float u, float v, float cx, float cy, float hw, float hh, float corner) {
    const float dx = std::max(std::abs(u - cx) - (hw - corner), 0.0f);
    const float dy = std::max(std::abs(v - cy) - (hh - corner), 0.0f);
    return std::abs(u - cx) < hw && std::abs(v - cy) < hh && dx * dx + dy * dy < corner * corner;
}

Colour Coin(float u, float v) {
    if (!Disc(u, v, 0, 0, 0.9f)) return {0, 0, 0, 0};
    if (!Disc(u, v, 0, 0, 0.78f)) return {0.72f, 0.5f, 0.1f, 1};   // rim
    if (!Disc(u, v, 0, 0, 0.62f)) return {0.98f, 0.8f, 0.25f, 1};  // face
    if (Box(u, v, 0, 0, 0.1f, 0.42f, 0.05f)) return {0.72f, 0.5f, 0.1f, 1};  // the mark
    const float shine = Disc(u, v, -0.25f, 0.25f, 0.2f) ? 0.12f : 0.0f;
    return {std::min(1.0f, 0.95f + shine), std::min(1.0f, 0.74f + shine), 0.2f + shine, 1};
}

Colour Bandage(float u, float v) {
    // A strip turned by 45 degrees, with a pad in its middle and holes along it.
    const float c = std::sqrt(0.5f);
    const float x = c * u + c * v, y = -c * u + c * v;
    if (!Box(x, y, 0, 0, 0.95f, 0.32f, 0.3f)) return {0, 0, 0, 0};
    if (Box(x, y, 0, 0, 0.3f, 0.26f, 0.06f)) return {0.9f, 0.82f, 0.72f, 1};
    for (float hx : {-0.7f, -0.5f, 0.5f, 0.7f})
        for (float hy : {-0.12f, 0.12f})
            if (Disc(x, y, hx, hy, 0.045f)) return {0.78f, 0.66f, 0.55f, 1};
    return {0.97f, 0.93f, 0.86f, 1};
}

Colour Tonic(float u, float v) {
    if (Box(u, v, 0, 0.78f, 0.16f, 0.12f, 0.04f)) return {0.55f, 0.36f, 0.2f, 1};   // cork
    if (Box(u, v, 0, 0.52f, 0.14f, 0.18f, 0.02f)) return {0.75f, 0.9f, 0.85f, 0.9f};  // neck
    const bool body = Disc(u, v, 0, -0.3f, 0.6f) || Box(u, v, 0, 0.2f, 0.3f, 0.2f, 0.1f);
    if (!body) return {0, 0, 0, 0};
    if (v > 0.05f) return {0.75f, 0.9f, 0.85f, 0.9f};  // glass above the liquid
    if (Disc(u, v, -0.25f, -0.2f, 0.12f)) return {0.6f, 1.0f, 0.7f, 1};  // shine
    return {0.2f, 0.78f, 0.4f, 1};
}

bool Write(const std::string& path, const Shape& shape) {
    std::vector<std::uint8_t> rgba(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float u = ((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / kSize) * 2 - 1;
                    const float v = 1 - ((static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / kSize) * 2;
                    const Colour c = shape(u, v);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            const float n = kSamples * kSamples;
            auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
            // Colours are kept unpremultiplied: the mean colour of the covered samples.
            p[0] = byte(a > 0 ? r / a : 0), p[1] = byte(a > 0 ? g / a : 0), p[2] = byte(a > 0 ? b / a : 0);
            p[3] = byte(a / n);
        }
    return stbi_write_png(path.c_str(), kSize, kSize, 4, rgba.data(), kSize * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::array<std::pair<const char*, Shape>, 3> icons = {
        {{"Coin.png", Coin}, {"Bandage.png", Bandage}, {"Tonic.png", Tonic}}};
    for (const auto& [name, shape] : icons)
        if (!Write(folder + "/" + name, shape)) {
            std::fprintf(stderr, "icongen: cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    return 0;
}
