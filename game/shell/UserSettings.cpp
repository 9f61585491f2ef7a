/*
 * Turns stored settings text into usable values and back. Reading fills a fresh record, passes it
 * through the clamping step and only then replaces the caller's settings, so a failed parse leaves
 * them untouched. Bad numbers and unusable bindings do not fail the read: they are put right or
 * dropped, and the notes tell which.
 */
#include "game/shell/UserSettings.h"

#include <cmath>

#include "engine/content/RecordSerializer.h"
#include "engine/core/Format.h"
#include "engine/input/KeyCode.h"

namespace Velkor::Shell {
namespace {

// NaN compares false with everything, so without its own test it would pass both range checks.
// Once it has become low, fixed == value is still false, so the note is written. A field of view
// of 120 becomes 100 with a note; 75 returns without one.
void Clamp(float& value, float low, float high, const char* field, std::vector<std::string>& notes) {
    float fixed = value;
    if (std::isnan(fixed)) fixed = low;  // a stored null reads back as NaN
    fixed = fixed < low ? low : (fixed > high ? high : fixed);
    if (fixed == value) return;
    notes.push_back(Engine::Format("{0}: {1} is outside [{2}, {3}], using {4}", field, value, low, high, fixed));
    value = fixed;
}

}  // namespace

bool IsKeySlot(const std::string& slot) {
    return slot == "negative" || slot == "positive" || slot == "altNegative" || slot == "altPositive";
}

void ClampUserSettings(UserSettings& s, std::vector<std::string>& notes) {
    using U = UserSettings;
    Clamp(s.mouseSensitivity, U::kMinSensitivity, U::kMaxSensitivity, "mouseSensitivity", notes);
    Clamp(s.stickSensitivity, U::kMinSensitivity, U::kMaxSensitivity, "stickSensitivity", notes);
    Clamp(s.touchSensitivity, U::kMinSensitivity, U::kMaxSensitivity, "touchSensitivity", notes);
    Clamp(s.fieldOfView, U::kMinFieldOfView, U::kMaxFieldOfView, "fieldOfView", notes);
    Clamp(s.masterVolume, 0.0f, 1.0f, "masterVolume", notes);
    Clamp(s.effectsVolume, 0.0f, 1.0f, "effectsVolume", notes);
    Clamp(s.ambienceVolume, 0.0f, 1.0f, "ambienceVolume", notes);
    // Kept entries go to a new list instead of being erased in place, so i stays the index in the
    // stored list: if entries 0 and 1 are both bad, the notes say bindings/0 and bindings/1.
    std::vector<KeyBinding> kept;
    for (std::size_t i = 0; i < s.bindings.size(); ++i) {
        const KeyBinding& b = s.bindings[i];
        Engine::KeyCode key{};
        std::string problem;
        if (b.name.empty())
            problem = "names no axis";
        else if (!IsKeySlot(b.slot))
            problem = "slot \"" + b.slot + "\" is not negative, positive, altNegative or altPositive";
        else if (!Engine::ParseKey(b.key, key) || key == Engine::KeyCode::None)
            problem = "\"" + b.key + "\" is not a key";
        if (problem.empty())
            kept.push_back(b);
        else
            notes.push_back("bindings/" + std::to_string(i) + ": " + problem + "; the binding is dropped");
    }
    s.bindings = std::move(kept);
}

bool ReadUserSettings(std::string_view text, UserSettings& settings, std::string& error,
                      std::vector<std::string>& notes) {
    UserSettings read;
    const Engine::LoadStatus status = Engine::ReadRecord(text, read, {"Settings"});
    if (!status) {
        error = status.Message();
        return false;
    }
    ClampUserSettings(read, notes);
    settings = std::move(read);
    return true;
}

std::string WriteUserSettings(const UserSettings& settings) { return Engine::WriteRecord(settings); }

}  // namespace Velkor::Shell
