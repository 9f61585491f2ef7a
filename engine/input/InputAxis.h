#pragma once
/// Named input axes and buttons, as authored in data.
///
/// Several entries may share a name ("Horizontal" from the A/D keys and from the left stick); the
/// named axis reads as the entry with the largest magnitude. A button is a name whose key entries'
/// positive keys are held.
///
/// File form (JSON): {"axes": [ {"name": "Horizontal", "type": "keys", "negative": "A",
/// "positive": "D", ...}, ... ]}; every field but "name" and "type" has the default below.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"

namespace Engine {

struct InputAxis {
    enum class Type { Keys, Mouse, Gamepad };

    std::string name;
    Type type = Type::Keys;

    // Keys: the value walks towards +1 while a positive key is held, -1 while a negative one is,
    // and back to 0 when neither (both held: 0).
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    /// Keys: units per second back towards 0 with no key held.
    float gravity = 3.0f;
    /// Keys: units per second towards the held direction. Mouse: value per pixel moved this frame.
    /// Game pad: a factor on the stick value after the dead zone.
    float sensitivity = 3.0f;
    /// Keys: pressing the opposite direction starts from 0 rather than walking back through it.
    bool snap = true;

    MouseAxis mouseAxis = MouseAxis::X;
    GamepadAxis gamepadAxis = GamepadAxis::LeftX;
    /// Game pad: deflections below this are 0; the rest is rescaled so the value starts at 0 there.
    float dead = 0.0f;
    /// Mouse and game pad: the value's sign is flipped.
    bool invert = false;
};

/// Reads the axes of an input file's JSON. On bad data: nothing, and `error` names `source`, the
/// JSON pointer and what was expected.
std::optional<std::vector<InputAxis>> ParseInputAxes(const nlohmann::json& document, const std::string& source,
                                                     std::string& error);
std::optional<std::vector<InputAxis>> LoadInputAxes(const std::string& path, std::string& error);

}  // namespace Engine
