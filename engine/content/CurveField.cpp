/*
 * Converts an animation curve to and from a JSON object holding its keys and two wrap modes.
 * Reading checks the whole object into locals and stores a curve only at the end, so a failed read
 * leaves the target as it was. Writing emits the same three members, with wrap modes as the
 * integers that reading accepts.
 */
#include "engine/content/CurveField.h"

#include <cmath>
#include <string>

namespace Engine::Internal {
namespace {
// An absent member succeeds and leaves `wrap` alone, so the caller must set the default first. The
// number must be a JSON integer: 1 passes, 1.0 fails.
bool ReadWrap(const nlohmann::json& json, const char* key, CurveWrap& wrap, ReadContext& context) {
    const auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 2)
        return context.Fail(std::string("\"") + key + "\": expected 0 (clamp), 1 (loop) or 2 (ping-pong)");
    wrap = static_cast<CurveWrap>(it->get<int>());
    return true;
}
}  // namespace

bool CurveField::Read(const nlohmann::json& json, void* value, ReadContext& context) const {
    if (!json.is_object()) return context.Expected(json);
    // Unknown names are errors, so a misspelt "prewrap" is reported instead of silently leaving
    // the default.
    for (const auto& item : json.items())
        if (item.key() != "keys" && item.key() != "preWrap" && item.key() != "postWrap")
            return context.Fail("unknown member \"" + item.key() + "\" of a curve");
    CurveWrap pre = CurveWrap::Clamp, post = CurveWrap::Clamp;
    if (!ReadWrap(json, "preWrap", pre, context) || !ReadWrap(json, "postWrap", post, context)) return false;
    std::vector<Keyframe> keys;
    if (const auto it = json.find("keys"); it != json.end()) {
        if (!it->is_array()) return context.Fail("\"keys\": expected an array of keys");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const nlohmann::json& k = (*it)[i];
            const std::string at = "\"keys\"[" + std::to_string(i) + "]";
            if (!k.is_array() || (k.size() != 2 && k.size() != 4))
                return context.Fail(at + ": expected [time, value] or [time, value, inTangent, outTangent]");
            // The zeros serve as tangents for the short form: [0, 5] gives time 0, value 5 and
            // both tangents 0.
            float numbers[4] = {0, 0, 0, 0};
            for (std::size_t n = 0; n < k.size(); ++n) {
                if (!k[n].is_number()) return context.Fail(at + ": expected numbers");
                numbers[n] = k[n].get<float>();
            }
            if (!std::isfinite(numbers[0]) || !std::isfinite(numbers[1]))
                return context.Fail(at + ": time and value must be finite");
            // Times are compared after narrowing to float, so 1 followed by 1.00000001 counts as a
            // duplicate and fails.
            if (!keys.empty() && numbers[0] <= keys.back().time)
                return context.Fail(at + ": keys must be in increasing time");
            keys.push_back(Keyframe{numbers[0], numbers[1], numbers[2], numbers[3]});
        }
    }
    *static_cast<AnimationCurve*>(value) = AnimationCurve(std::move(keys), pre, post);
    return true;
}

void CurveField::Write(const void* value, WriteContext& context) const {
    const auto& curve = *static_cast<const AnimationCurve*>(value);
    JsonWriter& out = context.Out();
    out.BeginObject();
    out.Key("keys");
    out.BeginArray();
    // Each key is written in the four-number form, even when its tangents are zero.
    for (const Keyframe& k : curve.Keys()) {
        out.BeginArray(true);
        out.Float(k.time);
        out.Float(k.value);
        out.Float(k.inTangent);
        out.Float(k.outTangent);
        out.EndArray();
    }
    out.EndArray();
    out.Key("preWrap");
    out.Int(static_cast<int>(curve.PreWrapMode()));
    out.Key("postWrap");
    out.Int(static_cast<int>(curve.PostWrapMode()));
    out.EndObject();
}

}  // namespace Engine::Internal
