// Feeds any text to the reader of the player's "Settings" record: text that reads must come out
// with every value in its range and every binding usable, and must write back a record that reads
// the same with nothing more to mend.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"
#include "game/shell/UserSettings.h"

namespace {

// The view need not end in a zero byte, so its length goes along as the precision of %.*s. The
// abort is what makes the fuzzer keep the input as a failing one.
[[noreturn]] void Fail(std::string_view text, const char* what) {
    std::fprintf(stderr, "settings read from\n%.*s\n%s\n", static_cast<int>(text.size()), text.data(), what);
    std::abort();
}

// Both ends belong to the range, and NaN is outside every range.
bool In(float value, float low, float high) { return !std::isnan(value) && value >= low && value <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Velkor::Shell::UserSettings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UserSettings settings;
    std::string error;
    std::vector<std::string> notes;
    if (!Velkor::Shell::ReadUserSettings(text, settings, error, notes)) {
        // A refusal is a fine outcome as long as the reader fills in the error text.
        if (error.empty()) Fail(text, "refused without saying why");
        return 0;
    }
    for (float v : {settings.mouseSensitivity, settings.stickSensitivity, settings.touchSensitivity})
        if (!In(v, UserSettings::kMinSensitivity, UserSettings::kMaxSensitivity)) Fail(text, "a sensitivity out of range");
    if (!In(settings.fieldOfView, UserSettings::kMinFieldOfView, UserSettings::kMaxFieldOfView))
        Fail(text, "a field of view out of range");
    for (float v : {settings.masterVolume, settings.effectsVolume, settings.ambienceVolume})
        if (!In(v, 0.0f, 1.0f)) Fail(text, "a volume out of range");
    for (const auto& b : settings.bindings) {
        Engine::KeyCode key{};
        // Three things make a binding usable: it has a name, its slot is a known one and its key
        // text parses. The parsed key itself is not needed.
        if (b.name.empty() || !Velkor::Shell::IsKeySlot(b.slot) || !Engine::ParseKey(b.key, key))
            Fail(text, "an unusable binding was kept");
    }
    // The notes of the first read are let pass, since any text may need mending. What is written
    // from the mended settings may not, so the second read has to leave its own list empty.
    const std::string written = Velkor::Shell::WriteUserSettings(settings);
    UserSettings again;
    std::vector<std::string> more;
    if (!Velkor::Shell::ReadUserSettings(written, again, error, more)) Fail(text, "what it wrote does not read");
    if (!more.empty()) Fail(text, "what it wrote needed mending again");
    // The two texts are compared rather than the two structs, which covers every value the writer
    // puts out.
    if (Velkor::Shell::WriteUserSettings(again) != written) Fail(text, "the record does not read back the same");
    return 0;
}
