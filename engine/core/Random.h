#pragma once
/// A seedable uniform generator, the same sequence on every machine for a seed (xoshiro128**).

#include <cstdint>

namespace Engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eedULL) { Seed(seed); }
    void Seed(std::uint64_t seed);

    /// An integer in [minInclusive, maxExclusive); an empty range (max <= min) gives min.
    int Range(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive] (both ends reachable); reversed bounds are swapped.
    float Range(float minInclusive, float maxInclusive);
    /// A float in [0, 1].
    float Value();
    /// 32 uniform bits.
    std::uint32_t NextUInt();

private:
    std::uint32_t m_s[4];
};

}  // namespace Engine
