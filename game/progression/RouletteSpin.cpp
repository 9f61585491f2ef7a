/*
 * Draws a spin as plain numbers and later turns elapsed time into an angle, with no state beyond
 * the struct itself. Draw fixes the end angle up front, so AngleAt only scales it by the curve.
 */
#include "game/progression/RouletteSpin.h"

#include <stdexcept>
#include <string>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Random.h"

namespace Velkor {

RouletteSpin RouletteSpin::Draw(Engine::Random& random, int sectors, int minCircle, int maxCircle, float minTime,
                                float maxTime) {
    if (sectors < 1)
        throw std::invalid_argument("the roulette has " + std::to_string(sectors) +
                                    " buffs; it needs at least one to roll");
    const float sector = 360.0f / static_cast<float>(sectors);
    RouletteSpin spin;
    spin.Index = random.Range(0, sectors);
    spin.Offset = random.Range(0.1f * sector, 0.9f * sector);
    spin.Circles = random.Range(minCircle, maxCircle);
    spin.Duration = random.Range(minTime, maxTime);
    // With 8 sectors of 45 degrees, index 2, offset 20 and 3 circles this is -90 - 20 - 1080 =
    // -1190.
    spin.FinalAngle = -(static_cast<float>(spin.Index) * sector) - spin.Offset - static_cast<float>(spin.Circles) * 360.0f;
    return spin;
}

float RouletteSpin::AngleAt(float t, const Engine::AnimationCurve& speed) const {
    const float progress = Duration > 0.0f ? t / Duration : 1.0f;
    return speed.Evaluate(progress) * FinalAngle;
}

}  // namespace Velkor
