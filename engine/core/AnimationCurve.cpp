/*
 * Builds curves from keys and evaluates them at any time. The keys stay sorted by time, which both
 * binary searches rely on: the constructor sorts, AddKey inserts in order and RemoveKey erases
 * without reordering. Evaluate settles times outside the keyed span by wrap mode, and
 * EvaluateInside finds the segment and blends its two ends.
 */
#include "engine/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Engine {
namespace {

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// `t` wrapped into [0, length); length > 0.
double Repeat(double t, double length) {
    // Floor makes negative times wrap upwards: t = -1 with length 4 gives -1 + 4 = 3.
    double r = t - std::floor(t / length) * length;
    // Rounding can lift a tiny negative t to length itself, which is outside the half-open range.
    return r >= length ? 0.0 : r;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys, CurveWrap preWrap, CurveWrap postWrap)
    : m_keys(std::move(keys)), m_preWrap(preWrap), m_postWrap(postWrap) {
    std::stable_sort(m_keys.begin(), m_keys.end(), EarlierKey);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, EarlierKey);
    // lower_bound stops at the first key not earlier than the new one, so an equal time can only
    // be here.
    if (at != m_keys.end() && at->time == key.time) return -1;
    const auto index = at - m_keys.begin();
    m_keys.insert(at, key);
    return static_cast<int>(index);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= Length())
        throw std::out_of_range("curve key index " + std::to_string(index) + " is outside [0, " +
                                std::to_string(Length()) + ")");
    m_keys.erase(m_keys.begin() + index);
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0.0f;
    const Keyframe& first = m_keys.front();
    const Keyframe& last = m_keys.back();
    if (std::isnan(time)) return first.value;
    if (time >= first.time && time <= last.time) return EvaluateInside(time);

    const CurveWrap mode = time < first.time ? m_preWrap : m_postWrap;
    const double length = static_cast<double>(last.time) - first.time;
    // A span of zero, as with a single key, would make Repeat divide by zero, and an infinite time
    // has no position within a repetition.
    if (mode == CurveWrap::Clamp || !(length > 0.0) || std::isinf(time))
        return time < first.time ? first.value : last.value;

    const double offset = static_cast<double>(time) - first.time;
    double local = 0.0;
    if (mode == CurveWrap::Loop) {
        local = Repeat(offset, length);
    } else {
        // One period is there and back. With length 4, offset 5 gives 4 - |5 - 4| = 3, one unit
        // into the way back.
        local = length - std::abs(Repeat(offset, 2.0 * length) - length);
    }
    return EvaluateInside(static_cast<float>(first.time + local));
}

float AnimationCurve::EvaluateInside(float time) const {
    // The segment [a, b] with a.time <= time < b.time; at the last key itself, its value.
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    if (next == m_keys.end()) return m_keys.back().value;
    if (next == m_keys.begin()) return next->value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // Must come before the blend, where an infinite tangent times a zero weight would give NaN.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

    const float span = b.time - a.time;
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are per unit of time while s runs from 0 to 1, hence the factor span. Halfway
    // between values 0 and 10 with flat tangents, h01 is 0.5 and the result 5.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace Engine
