/*
 * Turns JSON into a checked list of input axes. LoadInputAxes reads and parses the file, then
 * ParseInputAxes validates it entry by entry through JsonPlace, which carries the source name and
 * the error text. The first problem ends the work and yields nullopt, so a caller gets either the
 * whole list or none of it.
 */
#include "engine/input/InputAxis.h"

#include <fstream>

#include "engine/core/FileCheck.h"
#include "engine/input/JsonPlace.h"

namespace Engine {

namespace Internal {
// Returns false with `error` starting with the path; `out` is assigned only when the whole file
// has parsed. The file is checked before it is opened, so that a more exact reason can be given
// than a failed stream offers.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
    if (const std::string problem = CannotReadFile(path); !problem.empty()) {
        error = path + ": " + problem;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    try {
        out = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        error = path + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}
}  // namespace Internal

// Unknown keys are errors rather than ignored, so a misspelt field cannot silently fall back to
// its default.
std::optional<std::vector<InputAxis>> ParseInputAxes(const nlohmann::json& document, const std::string& source,
                                                     std::string& error) {
    Internal::JsonPlace place{source, error};
    // The comma operator runs Fail for its effect on `error` and then returns nullopt; the same
    // form is used for the other early exits.
    if (!document.is_object()) return place.Fail("", "expected an object with \"axes\""), std::nullopt;
    // "$type" marks the file as a content asset (see InputAxesAsset.h).
    if (!place.OnlyKeys(document, "", {"$type", "axes"})) return std::nullopt;
    // The marker may be missing, but if present it must be exactly this string; a value of another
    // JSON type compares unequal and is refused too.
    if (auto type = document.find("$type"); type != document.end() && *type != "InputAxes")
        return place.Fail("/$type", "expected \"InputAxes\""), std::nullopt;
    auto axes = document.find("axes");
    if (axes == document.end() || !axes->is_array())
        return place.Fail("/axes", "expected an array of axes"), std::nullopt;

    std::vector<InputAxis> result;
    result.reserve(axes->size());
    for (std::size_t i = 0; i < axes->size(); ++i) {
        const nlohmann::json& entry = (*axes)[i];
        // JSON pointer of the entry, counted from 0: the third axis is /axes/2.
        const std::string at = "/axes/" + std::to_string(i);
        if (!entry.is_object()) return place.Fail(at, "expected an object"), std::nullopt;
        InputAxis axis;
        std::string type;
        // The type is needed first, since it decides which keys are allowed and which defaults
        // apply.
        if (!place.String(entry, at, "name", axis.name) || !place.String(entry, at, "type", type)) return std::nullopt;
        bool ok = true;
        if (type == "keys") {
            axis.type = InputAxis::Type::Keys;
            // The && chain stops at the first failure, so `error` describes that one. Fields that
            // are absent keep the defaults already in `axis`.
            ok = place.OnlyKeys(entry, at,
                                {"name", "type", "negative", "positive", "altNegative", "altPositive", "gravity",
                                 "sensitivity", "snap"}) &&
                 place.Key(entry, at, "negative", axis.negative) && place.Key(entry, at, "positive", axis.positive) &&
                 place.Key(entry, at, "altNegative", axis.altNegative) &&
                 place.Key(entry, at, "altPositive", axis.altPositive) &&
                 place.Number(entry, at, "gravity", axis.gravity) &&
                 place.Number(entry, at, "sensitivity", axis.sensitivity) && place.Bool(entry, at, "snap", axis.snap);
            // Checked only after every key was read: one key of the four is enough, so an axis
            // with just "positive" works as a plain button.
            if (ok && axis.negative == KeyCode::None && axis.positive == KeyCode::None &&
                axis.altNegative == KeyCode::None && axis.altPositive == KeyCode::None)
                ok = place.Fail(at,
                                "a \"keys\" axis needs at least one of positive, negative, altPositive, altNegative");
            // Gravity 0 is allowed and means the value does not walk back when the keys are let
            // go; sensitivity 0 would never let it leave 0.
            if (ok && (axis.gravity < 0.0f || axis.sensitivity <= 0.0f))
                ok = place.Fail(at, "gravity must be at least 0 and sensitivity above 0");
        } else if (type == "mouse") {
            axis.type = InputAxis::Type::Mouse;
            // Set before the fields are read, so that a file value replaces it. The struct's
            // default of 3 suits keys, in units per second; here the factor is per pixel, so a
            // move of 20 pixels gives 2.
            axis.sensitivity = 0.1f;
            std::string which;
            ok = place.OnlyKeys(entry, at, {"name", "type", "axis", "sensitivity", "invert"}) &&
                 place.String(entry, at, "axis", which) && place.Number(entry, at, "sensitivity", axis.sensitivity) &&
                 place.Bool(entry, at, "invert", axis.invert);
            if (ok) {
                if (which == "X")
                    axis.mouseAxis = MouseAxis::X;
                else if (which == "Y")
                    axis.mouseAxis = MouseAxis::Y;
                else if (which == "ScrollWheel")
                    axis.mouseAxis = MouseAxis::ScrollWheel;
                else
                    ok = place.Fail(at + "/axis", "expected \"X\", \"Y\" or \"ScrollWheel\", found \"" + which + "\"");
            }
        } else if (type == "gamepad") {
            axis.type = InputAxis::Type::Gamepad;
            axis.sensitivity = 1.0f;
            // Replaces the struct's 0, so a pad axis has a dead zone unless the file says
            // otherwise; an explicit 0 turns it off.
            axis.dead = 0.19f;
            ok = place.OnlyKeys(entry, at, {"name", "type", "axis", "dead", "sensitivity", "invert"}) &&
                 place.PadAxis(entry, at, "axis", axis.gamepadAxis) && place.Number(entry, at, "dead", axis.dead) &&
                 place.Number(entry, at, "sensitivity", axis.sensitivity) &&
                 place.Bool(entry, at, "invert", axis.invert);
            // 1 is excluded because the deflection beyond the dead zone is rescaled, and at 1 no
            // range would be left. Written as a negated range so that NaN would fail as well.
            if (ok && !(axis.dead >= 0.0f && axis.dead < 1.0f))
                ok = place.Fail(at + "/dead", "expected a dead zone in [0, 1)");
        } else {
            ok = place.Fail(at + "/type", "expected \"keys\", \"mouse\" or \"gamepad\", found \"" + type + "\"");
        }
        // One bad entry discards the entries already parsed.
        if (!ok) return std::nullopt;
        result.push_back(std::move(axis));
    }
    return result;
}

// The path doubles as the source name, so errors in reading and in content both name the file.
std::optional<std::vector<InputAxis>> LoadInputAxes(const std::string& path, std::string& error) {
    nlohmann::json document;
    if (!Internal::ReadJsonFile(path, document, error)) return std::nullopt;
    return ParseInputAxes(document, path, error);
}

}  // namespace Engine
