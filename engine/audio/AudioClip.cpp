/*
 * Turns the bytes of a WAV file into a clip of 16-bit samples. The reader registered for ".wav"
 * passes them to FromWav, which checks the chunk layout, lets SDL decode the file, converts the
 * result to 16 bits and copies it into a new clip. Each failure returns null with the reason in
 * `error`.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>

#include "engine/content/ContentLibrary.h"
#include "engine/content/TypeRegistry.h"

namespace Engine {
namespace {

const auto kClip = RegisterType<AudioClip>().NotCreatable();
const bool kWavReader = ContentLibrary::RegisterFileReader(
    ".wav", [](std::string_view bytes, std::string& error) -> std::unique_ptr<DataAsset> {
        return AudioClip::FromWav(bytes, error);
    });

// Builds the number from its highest byte down, so the host's byte order does not matter: the
// bytes 10 01 00 00 (hex) give 0x110 = 272. The caller makes sure that four bytes exist at `at`.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// SDL trusts the chunk sizes a file declares and allocates them; a chunk must fit in the file.
std::string CheckChunks(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return "it does not begin with a RIFF WAVE header";
    // Starts after the 12-byte header; a tail too short for a chunk's 8-byte heading ends the walk
    // without an error.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        // Held in 64 bits so that a huge declared size cannot wrap the sum below and seem to fit.
        const std::uint64_t size = Le32(bytes, at + 4);
        if (at + 8 + size > bytes.size())
            return "the chunk \"" + std::string(bytes.substr(at, 4)) + "\" claims " + std::to_string(size) +
                   " bytes, but the file ends " + std::to_string(bytes.size() - at - 8) + " bytes after its start";
        // RIFF pads odd chunks to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes. A
        // pad byte absent at the very end of the file is accepted.
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int frequency)
    : m_name(std::move(name)), m_samples(std::move(samples)), m_channels(channels), m_frequency(frequency) {}

// Worked out on demand and cached, since FromWav leaves the name empty. With no asset path either,
// it stays empty and the next call tries again.
const std::string& AudioClip::Name() const {
    if (m_name.empty() && !AssetPath().empty()) m_name = std::filesystem::path(AssetPath()).stem().string();
    return m_name;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string& error) {
    if (std::string why = CheckChunks(bytes); !why.empty()) {
        error = "not a WAV sound: " + why;
        return nullptr;
    }
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!in) {
        error = std::string("cannot read the sound: ") + SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    // The 1 has SDL close `in`, on failure too.
    if (!SDL_LoadWAV_RW(in, 1, &spec, &data, &length)) {
        error = std::string("not a WAV sound SDL can read: ") + SDL_GetError();
        return nullptr;
    }
    // Frees SDL's samples on every return from here on.
    struct Free {
        Uint8* p;
        ~Free() { SDL_FreeWAV(p); }
    } owner{data};
    if (spec.channels != 1 && spec.channels != 2) {
        error = "expected a mono or stereo sound, got " + std::to_string(spec.channels) + " channels";
        return nullptr;
    }
    if (spec.freq <= 0) {
        error = "the sound has no sample rate";
        return nullptr;
    }
    SDL_AudioCVT cvt;
    // 0 means the samples are already in the wanted format, a positive result that
    // SDL_ConvertAudio must run. Channels and rate are the same on both sides, so only the sample
    // format changes.
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels, spec.freq);
    if (built < 0) {
        error = std::string("cannot convert the sound to 16 bits: ") + SDL_GetError();
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest stage, `len_mult` times the
    // input.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (built > 0 && SDL_ConvertAudio(&cvt) < 0) {
        error = std::string("cannot convert the sound to 16 bits: ") + SDL_GetError();
        return nullptr;
    }
    // The length after conversion: 1000 bytes of 8-bit sound become 2000, which is 1000 samples.
    const std::size_t converted = built > 0 ? static_cast<std::size_t>(cvt.len_cvt) : length;
    std::vector<std::int16_t> samples(converted / sizeof(std::int16_t));
    std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(std::int16_t));
    // Drops half a stereo frame at the end, 5 samples becoming 4; mono never gets here.
    if (samples.size() % static_cast<std::size_t>(spec.channels) != 0) samples.resize(samples.size() - 1);
    auto clip = std::make_unique<AudioClip>();
    clip->m_samples = std::move(samples);
    clip->m_channels = spec.channels;
    clip->m_frequency = spec.freq;
    return clip;
}

}  // namespace Engine
