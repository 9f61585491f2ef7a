/*
 * Converts key codes and game-pad axes to names and back, using two tables indexed by enumerator
 * value. The key table expands from the same macro list as the enum, so the two cannot drift
 * apart.
 */
#include "engine/input/KeyCode.h"

#include <array>

namespace Engine {
namespace {
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> kKeyNames{
#define ENGINE_KEY_NAME(name) #name,
    ENGINE_KEY_CODES(ENGINE_KEY_NAME)
#undef ENGINE_KEY_NAME
};
// Written by hand in the order of GamepadAxis: the index is the enumerator, so a new axis needs
// its name at the same place.
constexpr std::array<std::string_view, static_cast<std::size_t>(GamepadAxis::Count)> kAxisNames{
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
}  // namespace

std::string_view KeyName(KeyCode key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kKeyNames.size() ? kKeyNames[i] : std::string_view("?");
}

// Linear, case-sensitive search; `key` keeps its old value when nothing matches.
bool ParseKey(std::string_view name, KeyCode& key) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) {
            key = static_cast<KeyCode>(i);
            return true;
        }
    return false;
}

std::string_view GamepadAxisName(GamepadAxis axis) {
    const auto i = static_cast<std::size_t>(axis);
    return i < kAxisNames.size() ? kAxisNames[i] : std::string_view("?");
}

bool ParseGamepadAxis(std::string_view name, GamepadAxis& axis) {
    for (std::size_t i = 0; i < kAxisNames.size(); ++i)
        if (kAxisNames[i] == name) {
            axis = static_cast<GamepadAxis>(i);
            return true;
        }
    return false;
}

}  // namespace Engine
