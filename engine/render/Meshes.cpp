/*
 * Generates the vertices and triangle indices of the built-in shapes. BuildPrimitive starts from
 * an empty mesh and hands it to one shape function, which appends to it; indices count from the
 * vertices already there, so AddQuad can be called repeatedly on one mesh. Corners where flat
 * faces meet are stored once per face, because each copy needs its own normal, while round
 * surfaces carry radial normals that shade smoothly.
 */
#include "engine/render/Meshes.h"

#include <cmath>

namespace Engine::Internal {
namespace {
constexpr int kSlices = 32;
constexpr int kStacks = 16;

void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const Vector3& p : {a, b, c, d}) m.vertices.push_back({p, normal});
    // Two triangles that share the diagonal from a to c, so the corners must go round the outline
    // in order.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Cube(MeshData& m) {
    const float h = 0.5f;
    AddQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    AddQuad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    AddQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    AddQuad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    AddQuad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    AddQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
}

// A sphere of radius r whose upper half is lifted by `lift` and lower half lowered by it, so
// that a capsule is a sphere pulled apart (the gap is bridged by the row at the equator).
void StretchedSphere(MeshData& m, float r, float lift) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    // A capsule gets one more row, as the equator (stack 8) appears twice: row 8 lifted and row 9
    // lowered, with the straight wall between them.
    const int rows = kStacks + (lift > 0.0f ? 1 : 0);
    for (int row = 0; row <= rows; ++row) {
        int stack = row;
        float offset = 0.0f;
        if (lift > 0.0f) {
            stack = row <= kStacks / 2 ? row : row - 1;
            offset = row <= kStacks / 2 ? lift : -lift;
        }
        const float phi = Math::kPi * static_cast<float>(stack) / kStacks;  // 0 at the top
        // The slice at the full turn repeats the position of the first, giving 33 vertices a row,
        // so a + 1 below needs no wrap-around.
        for (int s = 0; s <= kSlices; ++s) {
            const float theta = 2.0f * Math::kPi * static_cast<float>(s) / kSlices;
            const Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            m.vertices.push_back({n * r + Vector3(0, offset, 0), n});
        }
    }
    const std::uint32_t stride = kSlices + 1;
    for (int row = 0; row < rows; ++row)
        for (int s = 0; s < kSlices; ++s) {
            const std::uint32_t a = base + static_cast<std::uint32_t>(row) * stride + static_cast<std::uint32_t>(s);
            const std::uint32_t b = a + stride;
            // In the top and bottom rows one triangle of each pair has practically no area, since
            // a pole's vertices share one point.
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// Each of the 32 slices makes its own 10 vertices: 4 for the wall with radial normals, and 3 for
// each cap with vertical ones.
void Cylinder(MeshData& m) {
    const float r = 0.5f, h = 1.0f;
    for (int s = 0; s < kSlices; ++s) {
        const float t0 = 2.0f * Math::kPi * static_cast<float>(s) / kSlices;
        const float t1 = 2.0f * Math::kPi * static_cast<float>(s + 1) / kSlices;
        const Vector3 n0(std::cos(t0), 0, std::sin(t0)), n1(std::cos(t1), 0, std::sin(t1));
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({n0 * r + Vector3(0, -h, 0), n0});
        m.vertices.push_back({n0 * r + Vector3(0, h, 0), n0});
        m.vertices.push_back({n1 * r + Vector3(0, h, 0), n1});
        m.vertices.push_back({n1 * r + Vector3(0, -h, 0), n1});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        for (float y : {h, -h}) {
            const auto c = static_cast<std::uint32_t>(m.vertices.size());
            const Vector3 up(0, y > 0 ? 1.0f : -1.0f, 0);
            m.vertices.push_back({Vector3(0, y, 0), up});
            m.vertices.push_back({n0 * r + Vector3(0, y, 0), up});
            m.vertices.push_back({n1 * r + Vector3(0, y, 0), up});
            m.indices.insert(m.indices.end(), {c, c + 1, c + 2});
        }
    }
}

}  // namespace

MeshData BuildPrimitive(PrimitiveType type) {
    // A value outside the cases below leaves the mesh empty.
    MeshData m;
    switch (type) {
        case PrimitiveType::Cube:
            Cube(m);
            break;
        case PrimitiveType::Sphere:
            StretchedSphere(m, 0.5f, 0.0f);
            break;
        case PrimitiveType::Capsule:
            // Radius 0.5 pulled apart by 0.5 each way reaches from y = -1 to y = 1.
            StretchedSphere(m, 0.5f, 0.5f);
            break;
        case PrimitiveType::Cylinder:
            Cylinder(m);
            break;
        case PrimitiveType::Plane:
            AddQuad(m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
            break;
        case PrimitiveType::Quad:
            AddQuad(m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
            break;
    }
    return m;
}

}  // namespace Engine::Internal
