/*
 * Synthesizes the game's sound effects from formulas and encodes them as WAV bytes. Each recipe
 * hands Render a function of time; Render samples it, brings it to a common level and fades the
 * ends, and AllSounds collects the results under their names. Many of these functions carry state,
 * such as noise generators, filters or phases, that moves on with every call, so the samples must
 * be computed once each and in order. Seeds are fixed and the output is compared with stored
 * files, so changing a constant or the order of draws changes the sounds.
 */
#include "tools/soundgen/Recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace SoundGen {
namespace {

constexpr double kTau = 6.283185307179586;

// A small fixed-seed generator, so that noise is the same on every machine.
class Noise {
public:
    // A xorshift state of zero would stay zero for ever, so seed 0 becomes 1.
    explicit Noise(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    double Next() {  // [-1, 1]
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // The state runs from 1 to 4294967295; dividing by half that range gives up to 2, and
        // subtracting 1 centres it.
        return static_cast<double>(m_state) / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t m_state;
};

using Signal = std::function<double(double t, int i)>;

// Calls the signal with rising i, exactly once per sample, before any scaling. Signals may
// therefore keep state and have any amplitude. A fraction of a sample at the end is cut off.
std::vector<float> Render(double seconds, const Signal& signal, bool loop = false) {
    const int n = static_cast<int>(seconds * kRate);
    std::vector<float> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(signal(static_cast<double>(i) / kRate, i));
    // Every sound peaks at 0.8, with a 2 ms fade at both ends against clicks (a loop has no ends).
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    // A silent signal stays silent instead of dividing by zero.
    const float gain = peak > 0.0f ? 0.8f / peak : 0.0f;
    const int fade = loop ? 0 : kRate / 500;
    for (int i = 0; i < n; ++i) {
        float g = gain;
        // The first and the last sample come out as exactly 0. The peak was measured before the
        // fades, so a sound loudest at its very start ends up below 0.8.
        if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
        if (n - 1 - i < fade) g *= static_cast<float>(n - 1 - i) / static_cast<float>(fade);
        out[static_cast<std::size_t>(i)] *= g;
    }
    return out;
}

// Falls to 1/e after 1/rate seconds: 25 ms at a rate of 40.
double Decay(double t, double rate) { return std::exp(-rate * t); }
double Attack(double t, double seconds) { return std::min(1.0, t / seconds); }
// One cycle per unit of phase, in [-1, 1): 0.25 gives 0.5, 0.5 jumps to -1, 0.75 gives -0.5.
double Saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }

// Lowpassed noise: a one-pole filter with the given cutoff, driven by a generator of its own.
class ColouredNoise {
public:
    // The factor lies between 0 and 1; the higher the cutoff, the closer the output follows the
    // noise.
    ColouredNoise(std::uint32_t seed, double cutoff) : m_noise(seed), m_k(1.0 - std::exp(-kTau * cutoff / kRate)) {}
    double Next() {
        m_low += m_k * (m_noise.Next() - m_low);
        return m_low;
    }
    // Leaves the filter's level alone, so the cutoff can move on every sample without a jump.
    void SetCutoff(double cutoff) { m_k = 1.0 - std::exp(-kTau * cutoff / kRate); }

private:
    Noise m_noise;
    double m_k;
    double m_low = 0.0;
};

std::vector<float> Step() {
    ColouredNoise noise(11, 900.0);
    return Render(0.12, [&](double t, int) { return (noise.Next() * 2.0 + 0.6 * std::sin(kTau * 80.0 * t)) * Decay(t, 40.0); });
}

// One second of integer-frequency partials: exactly periodic, so the loop is seamless.
std::vector<float> WallRun() {
    Noise phases(23);
    double phase[40];
    // Maps [-1, 1] to a full turn. Scattered phases keep the 40 partials from all peaking
    // together.
    for (double& p : phase) p = (phases.Next() + 1.0) * 0.5 * kTau;
    return Render(1.0, [&](double t, int) {
        double s = 0.0;
        // Frequencies run from 220 to 220 + 17 × 39 = 883 Hz, higher ones weaker. They and the 4
        // Hz tremble must stay whole numbers, or the end would not meet the start.
        for (int k = 0; k < 40; ++k) s += std::sin(kTau * (220.0 + 17.0 * k) * t + phase[k]) / (1.0 + k * 0.15);
        return s * (0.7 + 0.3 * std::sin(kTau * 4.0 * t));
    }, true);
}

// The cutoff slides evenly while a squared sine swells and dies away, loudest halfway. From 800 to
// 5000, the cutoff is 2900 at that point.
std::vector<float> Swoosh(std::uint32_t seed, double seconds, double from, double to) {
    ColouredNoise noise(seed, from);
    return Render(seconds, [&, seconds](double t, int) {
        noise.SetCutoff(from + (to - from) * t / seconds);
        const double x = t / seconds;
        return noise.Next() * std::sin(3.14159265358979 * x) * std::sin(3.14159265358979 * x);
    });
}

std::vector<float> Hit() {
    ColouredNoise crack(31, 4000.0);
    return Render(0.2, [&](double t, int) {
        // The pitch heard is the slope of the phase, 110 - 400t, so it drops from 110 to 30 Hz
        // over the 0.2 s.
        return 0.8 * std::sin(kTau * (110.0 - 200.0 * t) * t) * Decay(t, 18.0) + crack.Next() * 3.0 * Decay(t, 60.0);
    });
}

std::vector<float> TakeDamage() {
    return Render(0.35, [](double t, int) {
        // Multiplied by t again below, so the pitch heard is 150 - 240t: 66 Hz at the end, not
        // 108.
        const double f = 150.0 - 120.0 * t;
        return (Saw(f * t) * 0.6 + std::sin(kTau * f * t)) * Attack(t, 0.02) * Decay(t, 7.0);
    });
}

std::vector<float> Interact() {
    return Render(0.15, [](double t, int) {
        const double f = t < 0.07 ? 880.0 : 1320.0;
        // The decay starts anew at 0.07 s, so the second note is struck as hard as the first.
        return std::sin(kTau * f * t) * Decay(t < 0.07 ? t : t - 0.07, 25.0);
    });
}

std::vector<float> PlayerDeath() {
    return Render(1.2, [](double t, int) {
        const double f = 300.0 * std::exp(-1.6 * t);
        return Saw(f * t) * (0.7 + 0.3 * std::sin(kTau * 7.0 * t)) * Attack(t, 0.05) * Decay(t, 2.0);
    });
}

std::vector<float> Groan(double seconds, double pitch, double fall, std::uint32_t seed) {
    ColouredNoise breath(seed, 600.0);
    double phase = 0.0;
    double low = 0.0;
    // The phase is summed sample by sample because the pitch wavers. Phase, filter level and
    // breath are captured by reference so that they persist between calls. With pitch 110 and fall
    // 0.6 the pitch sinks towards 44 Hz.
    return Render(seconds, [=, &breath, &phase, &low](double t, int) {
        const double f = pitch * (1.0 + 0.04 * std::sin(kTau * 5.0 * t)) * (1.0 - fall * t / seconds);
        phase += f / kRate;
        low += 0.08 * (Saw(phase) - low);  // a dull, throaty saw
        const double shape = std::sin(3.14159265358979 * std::min(1.0, t / seconds));
        return (low * 2.5 + breath.Next() * 0.8) * shape;
    });
}

std::vector<float> Dissolve() {
    ColouredNoise hiss(47, 6000.0);
    Noise sparkle(53);
    return Render(1.5, [&](double t, int) {
        // Drawn on every sample, used or not. Above 0.995 lie about 0.25 % of the draws, each
        // giving a single click.
        const double s = sparkle.Next();
        return hiss.Next() * Attack(t, 0.2) * Decay(t, 2.0) + (s > 0.995 ? 0.6 : 0.0) * Decay(t, 1.5);
    });
}

std::vector<float> LevelUp() {
    static const double kNotes[] = {523.25, 659.25, 783.99, 1046.5};
    return Render(0.8, [](double t, int) {
        // A new note every 0.12 s; the limit holds the last from 0.36 s to the end, where it also
        // decays more slowly. At t = 0.3 it is note 2, 0.06 s old.
        const int note = std::min(3, static_cast<int>(t / 0.12));
        const double local = t - note * 0.12;
        const double f = kNotes[note];
        return (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2.0 * f * t)) * Decay(local, note == 3 ? 4.0 : 12.0);
    });
}

// Pairs are frequency and strength, and their order matters: each later partial dies faster. With
// rate 9 the fourth decays at 9 × 2.5 = 22.5.
std::vector<float> Partials(double seconds, const std::vector<std::pair<double, double>>& partials, double rate) {
    return Render(seconds, [&partials, rate](double t, int) {
        double s = 0.0;
        for (std::size_t k = 0; k < partials.size(); ++k)
            s += partials[k].second * std::sin(kTau * partials[k].first * t) * Decay(t, rate * (1.0 + 0.5 * static_cast<double>(k)));
        return s * Attack(t, 0.002);
    });
}

}  // namespace

// The name is also the file name without its extension.
std::vector<Sound> AllSounds() {
    std::vector<Sound> sounds;
    sounds.push_back({"Step", Step()});
    sounds.push_back({"WallRun", WallRun()});
    sounds.push_back({"Attack", Swoosh(61, 0.3, 800.0, 5000.0)});
    sounds.push_back({"Miss", Swoosh(67, 0.25, 2500.0, 600.0)});
    sounds.push_back({"Hit", Hit()});
    sounds.push_back({"TakeDamage", TakeDamage()});
    sounds.push_back({"Interact", Interact()});
    sounds.push_back({"PlayerDeath", PlayerDeath()});
    sounds.push_back({"ZombieGroan", Groan(1.5, 85.0, 0.1, 71)});
    sounds.push_back({"ZombieDeath", Groan(1.0, 110.0, 0.6, 73)});
    sounds.push_back({"Dissolve", Dissolve()});
    sounds.push_back({"LevelUp", LevelUp()});
    sounds.push_back({"Clank", Partials(0.4, {{523.0, 1.0}, {1187.0, 0.7}, {1853.0, 0.5}, {2723.0, 0.35}}, 9.0)});
    sounds.push_back({"Bell", Partials(2.5, {{246.9, 0.5}, {440.0, 1.0}, {523.6, 0.7}, {752.4, 0.5}, {880.0, 0.4},
                                             {1205.6, 0.3}, {1320.0, 0.25}, {1654.4, 0.2}},
                                       1.2)});
    return sounds;
}

// Numbers are written byte by byte, lowest first, as WAV requires, whatever the machine's own byte
// order.
std::string EncodeWav(const std::vector<float>& samples) {
    std::string out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xffu);
    };
    auto u16 = [&out](std::uint16_t v) {
        out += static_cast<char>(v & 0xffu);
        out += static_cast<char>(v >> 8);
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    // The size of all that follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples. 100 samples give 236.
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes per second: two for each mono sample.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    for (float s : samples) {
        // Scaling by 32767 keeps both ends within 16 bits; the common peak of 0.8 becomes 26214.
        const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
        // Going through the signed type keeps the two's complement bits: -1 is written as ff ff.
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return out;
}

}  // namespace SoundGen
