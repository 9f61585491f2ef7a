/*
 * Reads single fields out of JSON objects with type checks, turning the first bad value into one
 * message that holds the source name, the JSON pointer and what was expected. The readers return
 * true on success and otherwise pass on the false from Fail, so callers can chain them with && and
 * stop at the first error. Number, Bool and Key accept a missing field, while PadAxis, String and
 * Vec2 demand it.
 */
#pragma once
// Internal: small checked readers for the input data files, each failure naming the file and the
// JSON pointer of the bad value.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/input/KeyCode.h"

namespace Engine::Internal {

// Holds references only, so the source name and the error string must outlive it.
struct JsonPlace {
    const std::string& source;
    std::string& error;

    // Returns false in all cases, which lets a caller report and return in one statement. An empty
    // pointer, meaning the document itself, is shown as "/".
    bool Fail(const std::string& pointer, std::string_view expected) {
        error = source + ": " + (pointer.empty() ? "/" : pointer) + ": " + std::string(expected);
        return false;
    }
    static std::string Quote(const nlohmann::json& value) {
        std::string text = value.dump();
        // Text of up to 60 characters is kept whole. Longer text is cut to 57 plus three dots, so
        // a large value cannot flood the message.
        return text.size() > 60 ? text.substr(0, 57) + "..." : text;
    }
    /// Fails when `object` has a key outside `allowed` (a typo would otherwise be a silent default).
    bool OnlyKeys(const nlohmann::json& object, const std::string& pointer,
                  std::initializer_list<std::string_view> allowed) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (std::string_view a : allowed) known = known || it.key() == a;
            if (!known) return Fail(pointer + "/" + it.key(), "unknown field \"" + it.key() + "\"");
        }
        return true;
    }
    // A missing field leaves `out` as the caller set it, so the caller's initial value is the
    // default. Callers that need the field must test for it themselves.
    bool Number(const nlohmann::json& object, const std::string& pointer, const char* key, float& out) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        if (!it->is_number()) return Fail(pointer + "/" + key, "expected a number, found " + Quote(*it));
        out = it->get<float>();
        return true;
    }
    bool Bool(const nlohmann::json& object, const std::string& pointer, const char* key, bool& out) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        if (!it->is_boolean()) return Fail(pointer + "/" + key, "expected true or false, found " + Quote(*it));
        out = it->get<bool>();
        return true;
    }
    bool Key(const nlohmann::json& object, const std::string& pointer, const char* key, KeyCode& out) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        // The type test comes first because get_ref throws when the value is not a string.
        if (!it->is_string() || !ParseKey(it->get_ref<const std::string&>(), out))
            return Fail(pointer + "/" + key,
                        "expected a key name such as \"W\", \"Space\", \"Mouse0\" or "
                        "\"GamepadSouth\", found " +
                            Quote(*it));
        return true;
    }
    bool PadAxis(const nlohmann::json& object, const std::string& pointer, const char* key, GamepadAxis& out) {
        auto it = object.find(key);
        if (it == object.end()) return Fail(pointer, std::string("missing \"") + key + "\"");
        if (!it->is_string() || !ParseGamepadAxis(it->get_ref<const std::string&>(), out))
            return Fail(pointer + "/" + key,
                        "expected a game-pad axis (LeftX, LeftY, RightX, RightY, LeftTrigger, "
                        "RightTrigger), found " +
                            Quote(*it));
        return true;
    }
    // An empty string is refused like a wrong type, so after success callers can use an empty
    // string to mean "not given".
    bool String(const nlohmann::json& object, const std::string& pointer, const char* key, std::string& out) {
        auto it = object.find(key);
        if (it == object.end()) return Fail(pointer, std::string("missing \"") + key + "\"");
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            return Fail(pointer + "/" + key, "expected a non-empty text, found " + Quote(*it));
        out = it->get<std::string>();
        return true;
    }
    bool Vec2(const nlohmann::json& object, const std::string& pointer, const char* key, float& x, float& y) {
        auto it = object.find(key);
        if (it == object.end()) return Fail(pointer, std::string("missing \"") + key + "\"");
        // Both elements are checked before either output is written, so a bad pair leaves x and y
        // unchanged.
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return Fail(pointer + "/" + key, "expected [x, y] in pixels, found " + Quote(*it));
        x = (*it)[0].get<float>();
        y = (*it)[1].get<float>();
        return true;
    }
};

/// Reads a JSON file; on failure `error` says why, naming the file.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

}  // namespace Engine::Internal
