// Feeds any bytes to the WAV reader. Beyond not crashing: a clip it accepts is 16-bit mono or
// stereo at a positive rate, whole frames only, and one it refuses says why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto clip = Engine::AudioClip::FromWav(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!clip) {
        if (error.empty()) {
            std::fprintf(stderr, "a refused sound without a reason\n");
            std::abort();
        }
        return 0;
    }
    const bool ok = (clip->Channels() == 1 || clip->Channels() == 2) && clip->Frequency() > 0 &&
                    clip->Samples().size() % static_cast<std::size_t>(clip->Channels()) == 0 && clip->Length() >= 0.0;
    if (!ok) {
        std::fprintf(stderr, "an accepted sound breaks its invariants: %d channels at %d Hz, %zu samples\n",
                     clip->Channels(), clip->Frequency(), clip->Samples().size());
        std::abort();
    }
    return 0;
}
