#pragma once
/// The draw of one spin of the buff roulette, and the arrow's angle along it: a plain value the
/// roulette screen keeps for the length of its spin.
///
/// The arrow turns clockwise (a negative angle about the screen's axis) by `Circles` whole turns
/// plus enough to point into sector `Index`, never closer than a tenth of a sector to its edges.
/// Sector i spans clockwise from i × s to (i + 1) × s degrees from the arrow's zero, s = 360 / n.

namespace Engine {
class AnimationCurve;
class Random;
}  // namespace Engine

namespace Velkor {

struct RouletteSpin {
    /// The sector the spin ends in, [0, n).
    int Index = 0;
    /// Degrees into the sector, [0.1 s, 0.9 s].
    float Offset = 0.0f;
    /// Whole turns, [minCircle, maxCircle) (minCircle when that is empty).
    int Circles = 0;
    /// Seconds of scaled time the spin lasts.
    float Duration = 0.0f;
    /// Degrees, negative: −(Index × s) − Offset − Circles × 360.
    float FinalAngle = 0.0f;

    /// Draws, in this order, the index, the offset, the turns and the duration from `random` (the
    /// world's, so that a seed gives the same spin). `sectors` below 1 is std::invalid_argument:
    /// a wheel without buffs cannot roll.
    static RouletteSpin Draw(Engine::Random& random, int sectors, int minCircle, int maxCircle, float minTime,
                             float maxTime);

    /// The arrow's angle `t` seconds into the spin: `speed(t / Duration)` × `FinalAngle` (the end
    /// of the curve for a spin of no duration).
    float AngleAt(float t, const Engine::AnimationCurve& speed) const;
};

}  // namespace Velkor
