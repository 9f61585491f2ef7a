/*
 * Produces a repeatable stream of numbers from four words of state that Seed fills. The integer
 * and float functions all draw from NextUInt, so the order of calls decides which value each one
 * gets. An integer Range takes no draw when empty and may take several when it rejects, while the
 * float functions take exactly one.
 */
#include "engine/core/Random.h"

namespace Engine {
namespace {
// Needs k in 1 to 31, since k = 0 would shift by the full 32 bits, which is undefined.
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t state = seed;
    // The two calls mix different states through reversible steps, so a and b differ and the four
    // words can't all be zero, a state NextUInt would never leave.
    const std::uint64_t a = SplitMix(state);
    const std::uint64_t b = SplitMix(state);
    m_s[0] = static_cast<std::uint32_t>(a);
    m_s[1] = static_cast<std::uint32_t>(a >> 32);
    m_s[2] = static_cast<std::uint32_t>(b);
    m_s[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::NextUInt() {
    const std::uint32_t result = Rotl(m_s[1] * 5, 7) * 9;
    const std::uint32_t t = m_s[1] << 9;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotl(m_s[3], 11);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, because the span of two ints can exceed the int range.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-and-reject: unbiased, and the same result everywhere.
    std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * span;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    // The threshold is 2^32 mod span, which is below span, so the costly modulo is skipped when
    // low is at least span. For Range(0, 6) the threshold is 4: a draw of 0 gives low 0 and is
    // redrawn, a draw of 1 gives low 6 and yields 0.
    if (low < span) {
        const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ULL - span) % span);
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextUInt()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(m >> 32));
}

float Random::Value() {
    // 24 bits over 2^24 - 1 steps so that both 0 and 1 come out.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) {
        const float t = minInclusive;
        minInclusive = maxInclusive;
        maxInclusive = t;
    }
    const float t = Value();
    // Returns the bound itself, as the formula below could round to a neighbouring value.
    if (t >= 1.0f) return maxInclusive;
    return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace Engine
