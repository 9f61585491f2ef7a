/*
 * Supplies the data side of keyframe animation: it moves vectors in and out of a Transform,
 * samples a channel's three curves, lists the serialized fields and checks a clip before use.
 * Animator reads rest values through ReadProperty, then for each frame's pose takes Evaluate's
 * result, blends it during a fade and hands it to WriteProperty. OnValidate rejects clips that
 * would break playback, which divides by the length, and leaves the events in time order. Event
 * arguments have their own JSON reader and writer, because one field may hold several kinds of
 * value.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/content/CurveField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {
const auto kClip = RegisterType<AnimationClip>();
const auto kChannel = RegisterType<AnimationChannel>();
const auto kEvent = RegisterType<AnimationEvent>();
}  // namespace

Vector3 ReadProperty(const Transform& transform, AnimatedProperty property) {
    switch (property) {
        case AnimatedProperty::LocalPosition: return transform.LocalPosition();
        case AnimatedProperty::LocalEulerAngles: return transform.LocalEulerAngles();
        case AnimatedProperty::LocalScale: return transform.LocalScale();
    }
    // Reached only when `property` holds a number outside the three enumerators; WriteProperty
    // does nothing in that case.
    return {};
}

void WriteProperty(Transform& transform, AnimatedProperty property, const Vector3& value) {
    switch (property) {
        case AnimatedProperty::LocalPosition: transform.SetLocalPosition(value); break;
        case AnimatedProperty::LocalEulerAngles: transform.SetLocalEulerAngles(value); break;
        case AnimatedProperty::LocalScale: transform.SetLocalScale(value); break;
    }
}

// Each axis falls back on its own. With keys only on y, a rest of (1, 2, 3) and a y curve giving
// 5, the result is (1, 5, 3).
Vector3 AnimationChannel::Evaluate(float time, const Vector3& rest) const {
    return {x.Length() ? x.Evaluate(time) : rest.x, y.Length() ? y.Evaluate(time) : rest.y,
            z.Length() ? z.Evaluate(time) : rest.z};
}

void AnimationChannel::Reflect(FieldVisitor& v) {
    v.Field("path", path);
    v.Field("property", property);
    v.Field("x", x);
    v.Field("y", y);
    v.Field("z", z);
}

void AnimationEvent::Reflect(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("function", function);
    v.Field("argument", argument);
}

void AnimationClip::Reflect(FieldVisitor& v) {
    v.Field("length", length);
    v.Field("loop", loop);
    v.Field("channels", channels);
    v.Field("events", events);
}

void AnimationClip::OnValidate() {
    // Written as !(length > 0) so that NaN fails as well; isfinite then stops infinity. Animator
    // uses the length as a divisor and as the fmod period.
    if (!(length > 0.0f) || !std::isfinite(length))
        throw std::invalid_argument("\"length\" must be a number of seconds above 0, got " + Format("{0}", length));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        const std::string at = "\"events\"[" + std::to_string(i) + "]";
        // The negated range test also rejects NaN. Both ends are allowed, so an event may sit
        // exactly at 0 or at the length.
        if (!(e.time >= 0.0f && e.time <= length))
            throw std::invalid_argument(at + ": \"time\" must be in [0, length], got " + Format("{0}", e.time));
        if (e.function.empty()) throw std::invalid_argument(at + ": \"function\" must name a method");
    }
    // Compares each channel with the earlier ones, so a path and property pair occurs once per
    // clip and two channels can't compete for one value.
    for (std::size_t i = 0; i < channels.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (channels[i].path == channels[j].path && channels[i].property == channels[j].property)
                throw std::invalid_argument("\"channels\"[" + std::to_string(i) + "] animates the same value as \"channels\"[" +
                                            std::to_string(j) + "]");
    // Playback walks this list front to back, so the sort makes handlers run in time order.
    std::stable_sort(events.begin(), events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

namespace Internal {

// Picks the variant alternative from the JSON type. Arrays and objects go to context.Expected and
// leave the old value alone.
bool AnimationEventArgumentField::Read(const nlohmann::json& json, void* value, ReadContext& context) const {
    MethodArgument& out = static_cast<AnimationEventArgument*>(value)->value;
    if (json.is_null())
        out = std::monostate{};
    else if (json.is_boolean())
        out = json.get<bool>();
    else if (json.is_number_integer())
        out = json.get<int>();
    else if (json.is_number())
        out = json.get<float>();
    else if (json.is_string())
        out = json.get<std::string>();
    else
        return context.Expected(json);
    return true;
}

// The inverse of Read: std::monostate, the one alternative without its own branch, is written as
// null.
void AnimationEventArgumentField::Write(const void* value, WriteContext& context) const {
    JsonWriter& out = context.Out();
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                out.Bool(v);
            else if constexpr (std::is_same_v<T, int>)
                out.Int(v);
            else if constexpr (std::is_same_v<T, float>)
                out.Float(v);
            else if constexpr (std::is_same_v<T, std::string>)
                out.String(v);
            else
                out.Null();
        },
        static_cast<const AnimationEventArgument*>(value)->value);
}

}  // namespace Internal
}  // namespace Engine
