#pragma once
/// A sound clip: 16-bit PCM, mono or stereo. Every ".wav" file of the content folder is one
/// (read by SDL, converted to 16 bits at its own rate and channel count), headless too.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/DataAsset.h"

namespace Engine {

class AudioClip final : public DataAsset {
public:
    AudioClip() = default;
    /// A clip from samples in code (interleaved when stereo); `frequency` in Hz, > 0.
    AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int frequency);

    /// Reads a WAV file's bytes; null with `error` saying why (no file name: the caller adds it).
    static std::unique_ptr<AudioClip> FromWav(std::string_view bytes, std::string& error);

    /// The file name without its folder and extension ("Clank"), or the name given in code.
    const std::string& Name() const;
    /// Seconds: frames / frequency.
    double Length() const { return m_frequency > 0 ? static_cast<double>(Frames()) / m_frequency : 0.0; }
    int Channels() const { return m_channels; }
    int Frequency() const { return m_frequency; }
    /// Sample frames (one sample per channel each).
    std::size_t Frames() const { return m_channels > 0 ? m_samples.size() / static_cast<std::size_t>(m_channels) : 0; }
    /// Interleaved 16-bit samples.
    const std::vector<std::int16_t>& Samples() const { return m_samples; }

private:
    mutable std::string m_name;
    std::vector<std::int16_t> m_samples;
    int m_channels = 1;
    int m_frequency = 44100;
};

}  // namespace Engine
