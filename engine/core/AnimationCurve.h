#pragma once
/// An authored function from a float to a float, defined by keys with tangents.
///
/// Between two keys the curve is a cubic Hermite segment through both values with the first key's
/// out tangent and the second key's in tangent (slopes, value per unit of time). An infinite
/// tangent on either side holds the first key's value over the segment (a step). Before the first
/// key and after the last one the curve's wrap modes decide: hold the end value, repeat the keyed
/// span, or repeat it mirrored.

#include <cstdint>
#include <vector>

namespace Engine {

/// One key of a curve.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    /// Slope arriving at the key from the left, in value per unit of time.
    float inTangent = 0.0f;
    /// Slope leaving the key to the right, in value per unit of time.
    float outTangent = 0.0f;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// What a curve does outside its keyed span.
enum class CurveWrap : std::uint8_t {
    Clamp = 0,     ///< the value of the nearest end key
    Loop = 1,      ///< the keyed span repeats
    PingPong = 2,  ///< the keyed span repeats, every other repetition mirrored
};

class AnimationCurve {
public:
    /// A curve without keys: it evaluates to 0 everywhere.
    AnimationCurve() = default;
    /// Keys in any order; they are sorted by time (keys of equal time keep their given order).
    explicit AnimationCurve(std::vector<Keyframe> keys, CurveWrap preWrap = CurveWrap::Clamp,
                            CurveWrap postWrap = CurveWrap::Clamp);

    /// A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    /// From (t0, v0) to (t1, v1) with flat tangents at both ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    /// The value at `time`, any time: 0 without keys, the key's value with one key. NaN gives the
    /// first key's value.
    float Evaluate(float time) const;

    /// Inserts a key in time order and returns its index, or -1 (and changes nothing) when a key
    /// with that time exists already.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    /// Removes the key at `index`; an index outside [0, Length()) is an out-of-range error.
    void RemoveKey(int index);

    const std::vector<Keyframe>& Keys() const { return m_keys; }
    int Length() const { return static_cast<int>(m_keys.size()); }

    CurveWrap PreWrapMode() const { return m_preWrap; }
    void SetPreWrapMode(CurveWrap mode) { m_preWrap = mode; }
    CurveWrap PostWrapMode() const { return m_postWrap; }
    void SetPostWrapMode(CurveWrap mode) { m_postWrap = mode; }

private:
    float EvaluateInside(float time) const;

    std::vector<Keyframe> m_keys;
    CurveWrap m_preWrap = CurveWrap::Clamp;
    CurveWrap m_postWrap = CurveWrap::Clamp;
};

}  // namespace Engine
