#pragma once
/// The game's sounds, synthesised from recipes in code: 16-bit mono WAVs at 44,100 Hz. The same
/// recipes give the same bytes on every run (no clock, a fixed-seed noise generator).

#include <string>
#include <vector>

namespace SoundGen {

constexpr int kRate = 44100;

struct Sound {
    std::string name;  ///< the file is "<name>.wav"
    std::vector<float> samples;  ///< [-1, 1]
};

/// Every sound of the game, in a fixed order.
std::vector<Sound> AllSounds();
/// The bytes of a 16-bit mono PCM WAV file of `samples` at kRate.
std::string EncodeWav(const std::vector<float>& samples);

}  // namespace SoundGen
