#pragma once
/// What the player chose on the settings screen, stored under "Settings" as a JSON record.
///
/// Read leniently, like the progress records: absent fields keep their defaults and unknown ones
/// are ignored. A value outside its range is clamped and reported; a binding that names no axis
/// slot or no key is dropped and reported. Text that is not a record at all is damaged (the
/// caller keeps it under "Settings.damaged").

#include <string>
#include <vector>

#include "engine/content/Reflection.h"

namespace Velkor::Shell {

/// One key of a named input entry, moved away from the shipped file.
struct KeyBinding {
    /// The axis or button name of the input file ("Jump", "Horizontal").
    std::string name;
    /// Which key of its keys entry: "negative", "positive", "altNegative" or "altPositive".
    std::string slot;
    /// A key name of the input file ("J", "GamepadSouth").
    std::string key;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("name", name);
        v.Field("slot", slot);
        v.Field("key", key);
    }
    bool operator==(const KeyBinding&) const = default;
};

struct UserSettings {
    static constexpr float kMinSensitivity = 0.1f, kMaxSensitivity = 5.0f;
    static constexpr float kMinFieldOfView = 60.0f, kMaxFieldOfView = 100.0f;

    /// Factors on the shipped look speed, [0.1, 5].
    float mouseSensitivity = 1.0f;
    float stickSensitivity = 1.0f;
    float touchSensitivity = 1.0f;
    /// Pulling back looks up.
    bool invertLook = false;
    /// Degrees, [60, 100]: the first-person camera when not running (the shipped rig's 60).
    float fieldOfView = 60.0f;
    /// [0, 1]
    float masterVolume = 1.0f;
    float effectsVolume = 1.0f;
    float ambienceVolume = 1.0f;
    bool haptics = true;
    /// Joystick on the right, buttons on the left.
    bool leftHanded = false;
    bool showFrameTime = false;
    /// Keys that differ from the shipped input file, in the order they were chosen.
    std::vector<KeyBinding> bindings;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("mouseSensitivity", mouseSensitivity);
        v.Field("stickSensitivity", stickSensitivity);
        v.Field("touchSensitivity", touchSensitivity);
        v.Field("invertLook", invertLook);
        v.Field("fieldOfView", fieldOfView);
        v.Field("masterVolume", masterVolume);
        v.Field("effectsVolume", effectsVolume);
        v.Field("ambienceVolume", ambienceVolume);
        v.Field("haptics", haptics);
        v.Field("leftHanded", leftHanded);
        v.Field("showFrameTime", showFrameTime);
        v.Field("bindings", bindings);
    }
};

/// The key slots of a keys entry, by their stored names.
bool IsKeySlot(const std::string& slot);

/// Reads a stored "Settings" text. False (and `settings` left as it was) when the text is not a
/// settings record; `error` says why. Otherwise every value put back in range and every unusable
/// binding dropped adds one line to `notes`, naming the field.
bool ReadUserSettings(std::string_view text, UserSettings& settings, std::string& error,
                      std::vector<std::string>& notes);
/// Clamps every range and drops bindings with an unknown slot or key; one note per change.
void ClampUserSettings(UserSettings& settings, std::vector<std::string>& notes);
std::string WriteUserSettings(const UserSettings& settings);

}  // namespace Velkor::Shell
