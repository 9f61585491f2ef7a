/*
 * Ties the list of input axes to the content system: registers the asset type and reads and writes
 * its array. Reading hands the array to ParseInputAxes, so an asset obeys the same rules as an
 * axes file loaded on its own. Writing emits for each axis type only keys that the parser allows
 * for that type.
 */
#include "engine/input/InputAxesAsset.h"

#include <nlohmann/json.hpp>

#include "engine/content/TypeRegistry.h"

namespace Engine {
namespace {
// Nothing reads this constant; it exists so that its initializer registers the type during static
// initialization.
const auto kRegistered = RegisterType<InputAxes>();

std::string_view MouseAxisName(MouseAxis axis) {
    switch (axis) {
        case MouseAxis::X: return "X";
        case MouseAxis::Y: return "Y";
        case MouseAxis::ScrollWheel: return "ScrollWheel";
    }
    return "X";
}

}  // namespace

namespace Internal {

bool InputAxesField::Read(const nlohmann::json& json, void* value, ReadContext& context) const {
    std::string error;
    // The field holds the bare array, so it is wrapped in the object the parser expects; places in
    // its errors therefore start at /axes. The target is assigned only after success, so a failed
    // read leaves it as it was.
    auto axes = ParseInputAxes(nlohmann::json{{"axes", json}}, "", error);
    if (!axes) return context.Fail(error);
    *static_cast<std::vector<InputAxis>*>(value) = std::move(*axes);
    return true;
}

void InputAxesField::Write(const void* value, WriteContext& context) const {
    JsonWriter& out = context.Out();
    out.BeginArray();
    for (const InputAxis& axis : *static_cast<const std::vector<InputAxis>*>(value)) {
        out.BeginObject();
        out.Key("name");
        out.String(axis.name);
        out.Key("type");
        switch (axis.type) {
            case InputAxis::Type::Keys:
                out.String("keys");
                for (auto [key, code] : {std::pair{"negative", axis.negative}, std::pair{"positive", axis.positive},
                                         std::pair{"altNegative", axis.altNegative},
                                         std::pair{"altPositive", axis.altPositive}}) {
                    // An unset key is left out; on reading, a missing key stays None.
                    if (code == KeyCode::None) continue;
                    out.Key(key);
                    out.String(KeyName(code));
                }
                out.Key("gravity");
                out.Float(axis.gravity);
                out.Key("snap");
                out.Bool(axis.snap);
                break;
            case InputAxis::Type::Mouse:
                out.String("mouse");
                out.Key("axis");
                out.String(MouseAxisName(axis.mouseAxis));
                break;
            case InputAxis::Type::Gamepad:
                out.String("gamepad");
                out.Key("axis");
                out.String(GamepadAxisName(axis.gamepadAxis));
                out.Key("dead");
                out.Float(axis.dead);
                break;
        }
        // Written even at its default, because that differs by type: 3 for keys, 0.1 for the
        // mouse, 1 for a game pad.
        out.Key("sensitivity");
        out.Float(axis.sensitivity);
        // The parser refuses "invert" on a keys axis, so it must not be written there.
        if (axis.type != InputAxis::Type::Keys && axis.invert) {
            out.Key("invert");
            out.Bool(true);
        }
        out.EndObject();
    }
    out.EndArray();
}

}  // namespace Internal
}  // namespace Engine
