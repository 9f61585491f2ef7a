#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/AnimationCurve.h"

using namespace Engine;

namespace {

constexpr float kEps = 1e-5f;

TEST(AnimationCurve, WithoutKeysIsZeroAndWithOneKeyIsThatKeysValueEverywhere) {
    const AnimationCurve empty;
    const AnimationCurve single({{2.0f, 7.0f, 3.0f, -3.0f}}, CurveWrap::Loop, CurveWrap::PingPong);
    for (float t : {-100.0f, 0.0f, 2.0f, 2.5f, 1e6f}) {
        EXPECT_EQ(empty.Evaluate(t), 0.0f) << t;
        EXPECT_EQ(single.Evaluate(t), 7.0f) << t;
    }
}

TEST(AnimationCurve, BetweenKeysFollowsTheHermiteSegmentOfTheirTangents) {
    // Flat ends: the smoothstep shape.
    const AnimationCurve ease = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, kEps);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, kEps);
    // Tangents equal to the chord's slope give a straight line, over a span other than 1.
    const AnimationCurve line = AnimationCurve::Linear(1.0f, 2.0f, 5.0f, 10.0f);
    EXPECT_NEAR(line.Evaluate(2.0f), 4.0f, kEps);
    EXPECT_NEAR(line.Evaluate(4.5f), 9.0f, kEps);
    // A rising out tangent on a flat pair bulges above it: h10 * span * slope at s = 0.5.
    const AnimationCurve bulge({{0.0f, 1.0f, 0.0f, 4.0f}, {2.0f, 1.0f, 0.0f, 0.0f}});
    EXPECT_NEAR(bulge.Evaluate(1.0f), 1.0f + 0.125f * 2.0f * 4.0f, kEps);
    // An infinite tangent holds the left value (a step).
    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step({{0.0f, 3.0f, 0.0f, inf}, {1.0f, 5.0f, 0.0f, 0.0f}});
    EXPECT_EQ(step.Evaluate(0.99f), 3.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
}

TEST(AnimationCurve, SortsItsKeysAndRefusesASecondKeyAtTheSameTime) {
    AnimationCurve curve({{2.0f, 20.0f}, {0.0f, 0.0f}});
    EXPECT_EQ(curve.Keys().front().time, 0.0f);
    EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 1);
    EXPECT_EQ(curve.AddKey(1.0f, 99.0f), -1);
    EXPECT_EQ(curve.Length(), 3);
    EXPECT_EQ(curve.Evaluate(1.0f), 10.0f);
    curve.RemoveKey(1);
    EXPECT_EQ(curve.Length(), 2);
    EXPECT_THROW(curve.RemoveKey(2), std::out_of_range);
    EXPECT_THROW(curve.RemoveKey(-1), std::out_of_range);
}

struct WrapCase {
    CurveWrap pre;
    CurveWrap post;
    float time;
    float value;
};

class CurveWrapModes : public ::testing::TestWithParam<WrapCase> {};

// A straight line of value t - 1 over [1, 3]: any wrapped time reads back as its image inside.
TEST_P(CurveWrapModes, EvaluatesAtBetweenAndPastItsKeys) {
    const WrapCase& c = GetParam();
    const AnimationCurve line = AnimationCurve(AnimationCurve::Linear(1.0f, 0.0f, 3.0f, 2.0f).Keys(), c.pre, c.post);
    EXPECT_NEAR(line.Evaluate(c.time), c.value, kEps) << "t = " << c.time;
}

constexpr CurveWrap kClamp = CurveWrap::Clamp;
constexpr CurveWrap kLoop = CurveWrap::Loop;
constexpr CurveWrap kPing = CurveWrap::PingPong;

INSTANTIATE_TEST_SUITE_P(
    AnimationCurve, CurveWrapModes,
    ::testing::Values(
        // At and between the keys every mode reads the keys.
        WrapCase{kLoop, kPing, 1.0f, 0.0f}, WrapCase{kLoop, kPing, 3.0f, 2.0f}, WrapCase{kPing, kLoop, 2.5f, 1.5f},
        // Clamp holds the end values.
        WrapCase{kClamp, kClamp, 0.0f, 0.0f}, WrapCase{kClamp, kClamp, -50.0f, 0.0f},
        WrapCase{kClamp, kClamp, 3.01f, 2.0f}, WrapCase{kClamp, kClamp, 1e6f, 2.0f},
        // Loop repeats the span on either side.
        WrapCase{kClamp, kLoop, 3.5f, 0.5f}, WrapCase{kClamp, kLoop, 5.5f, 0.5f}, WrapCase{kClamp, kLoop, 7.0f, 0.0f},
        WrapCase{kLoop, kClamp, 0.5f, 1.5f}, WrapCase{kLoop, kClamp, -2.5f, 0.5f},
        // Ping-pong mirrors every other repetition.
        WrapCase{kClamp, kPing, 3.5f, 1.5f}, WrapCase{kClamp, kPing, 5.0f, 0.0f}, WrapCase{kClamp, kPing, 5.5f, 0.5f},
        WrapCase{kClamp, kPing, 7.0f, 2.0f}, WrapCase{kPing, kClamp, 0.5f, 0.5f}, WrapCase{kPing, kClamp, -1.5f, 1.5f},
        // Each side uses its own mode.
        WrapCase{kLoop, kClamp, 4.0f, 2.0f}, WrapCase{kClamp, kLoop, 0.0f, 0.0f}));

TEST(AnimationCurve, ANormalisedTimeJustPastTheLastKeyReadsTheCurvesEndBehaviour) {
    // The shape of a jump: up and back down over [0, 1], evaluated a frame past its end.
    AnimationCurve jump({{0.0f, 0.0f, 4.0f, 4.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -4.0f, -4.0f}});
    EXPECT_EQ(jump.Evaluate(1.05f), 0.0f);
    jump.SetPostWrapMode(CurveWrap::Loop);
    EXPECT_NEAR(jump.Evaluate(1.05f), jump.Evaluate(0.05f), kEps);
    EXPECT_GT(jump.Evaluate(1.05f), 0.0f);
}

}  // namespace
