/*
 * Checks how shadow cascades are fitted to a camera, by arithmetic alone, with no window opened.
 * Fit builds a level camera from a position and a yaw and holds the other inputs fixed, so two
 * sets differ by camera pose alone. The first test compares sets from several poses through the
 * place of one fixed world point within its texel. The second rebuilds the corners of each depth
 * slice and runs them through that cascade's matrix and the planes of the caster volume.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ShadowCascades.h"

using namespace Engine;
using Engine::Internal::CascadeSet;
using Engine::Internal::CascadeView;
using Engine::Internal::FitCascades;

namespace {

constexpr int kResolution = 1024;
const Vector3 kLight = glm::normalize(Vector3(0.4f, -0.8f, 0.45f));

// Yaw 0 looks along +Z with +X to the right; yaw 90 looks along +X. The slice test rebuilds these
// vectors by the same formulas, so both places must change together.
CascadeSet Fit(const Vector3& position, float yawDegrees) {
    const float yaw = glm::radians(yawDegrees);
    CascadeView view;
    view.position = position;
    view.forward = {std::sin(yaw), 0.0f, std::cos(yaw)};
    view.right = {std::cos(yaw), 0.0f, -std::sin(yaw)};
    view.verticalFovDegrees = 70.0f;
    view.aspect = 16.0f / 9.0f;
    view.nearPlane = 0.05f;
    return FitCascades(view, kLight, 80.0f, 3, kResolution, 60.0f);
}

/// Where a world point falls on a cascade's map, in texels.
Vector2 Texel(const CascadeSet& set, int cascade, const Vector3& world) {
    const glm::vec4 clip = set.cascades[static_cast<std::size_t>(cascade)].worldToShadow * glm::vec4(world, 1.0f);
    // Clip -1 to 1 spans the map's 1024 texels, so one unit is 512 texels, counted from the map's
    // centre. As 512 is whole, the fraction is the same as when counting from an edge.
    return Vector2(clip.x, clip.y) * (0.5f * static_cast<float>(kResolution));
}

// floor, not truncation, keeps the result from 0 up to 1 on both sides of the centre: -0.25 gives
// 0.75, the same place in a texel as 3.75.
float Fraction(float texels) { return texels - std::floor(texels); }

TEST(ShadowCascades, MovingOrTurningTheCameraKeepsTheMapsOnTheSameTexelGrid) {
    const CascadeSet first = Fit({0, 1.7f, 0}, 0.0f);
    ASSERT_EQ(first.count, 3);
    EXPECT_LT(first.cascades[0].farDepth, first.cascades[1].farDepth);
    EXPECT_FLOAT_EQ(first.cascades[2].farDepth, 80.0f);
    const Vector3 fixedPoint(3.3f, 0.0f, 12.7f);
    // Steps smaller than a texel, and turns: a world point stays at the same place within its texel
    // (the maps move by whole texels), and the texels keep their size.
    const struct {
        Vector3 position;
        float yaw;
    } moves[] = {{{0.013f, 1.7f, 0.021f}, 0.0f},
                 {{0.4f, 1.9f, 3.1f}, 0.0f},
                 {{0.4f, 1.9f, 3.1f}, 37.0f},
                 {{-5.2f, 1.7f, 9.9f}, 181.0f}};
    for (const auto& move : moves) {
        const CascadeSet moved = Fit(move.position, move.yaw);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(moved.cascades[static_cast<std::size_t>(i)].texelSize,
                            first.cascades[static_cast<std::size_t>(i)].texelSize)
                << "cascade " << i << " changed size when the camera turned or moved";
            const Vector2 a = Texel(first, i, fixedPoint), b = Texel(moved, i, fixedPoint);
            EXPECT_NEAR(Fraction(a.x), Fraction(b.x), 0.02f) << "cascade " << i << " slid within a texel";
            EXPECT_NEAR(Fraction(a.y), Fraction(b.y), 0.02f) << "cascade " << i << " slid within a texel";
        }
    }
}

TEST(ShadowCascades, EachCascadeHoldsItsSliceOfTheViewAndTheCasterVolumeHoldsThemAll) {
    const CascadeSet set = Fit({2, 1.7f, -3}, 20.0f);
    const float yaw = glm::radians(20.0f);
    const Vector3 forward(std::sin(yaw), 0, std::cos(yaw)), right(std::cos(yaw), 0, -std::sin(yaw));
    // 35 is half the 70 degree field set in Fit: tanY is about 0.70 and tanX about 1.24, so at
    // depth 10 the view reaches 7.0 up and 12.4 sideways.
    const float tanY = std::tan(glm::radians(35.0f)), tanX = tanY * 16.0f / 9.0f;
    float start = 0.05f;
    for (int i = 0; i < set.count; ++i) {
        const float end = set.cascades[static_cast<std::size_t>(i)].farDepth;
        for (float depth : {start, end})
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    const Vector3 corner = Vector3(2, 1.7f, -3) + forward * depth + right * (sx * tanX * depth) +
                                           Vector3(0, 1, 0) * (sy * tanY * depth);
                    const glm::vec4 clip =
                        set.cascades[static_cast<std::size_t>(i)].worldToShadow * glm::vec4(corner, 1.0f);
                    for (int axis = 0; axis < 3; ++axis)
                        EXPECT_LE(std::abs(clip[axis]), 1.0001f) << "a corner of slice " << i << " is outside it";
                    for (const Plane& plane : set.casterVolume)
                        EXPECT_GE(plane.SignedDistance(corner), -1e-3f) << "the caster volume misses slice " << i;
                }
        start = end;
    }
    // Casters towards the light, beyond the view, still count.
    const Vector3 overhead = Vector3(2, 1.7f, -3) + forward * 5.0f - kLight * 40.0f;
    bool inside = true;
    for (const Plane& plane : set.casterVolume) inside = inside && plane.SignedDistance(overhead) >= 0.0f;
    EXPECT_TRUE(inside) << "a caster 40 m up the light's way was left out";
}

}  // namespace
