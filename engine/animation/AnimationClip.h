#pragma once
/// An animation clip ("$type": "AnimationClip"): curves that move transforms below an animator's
/// object over `length` seconds, and events that call methods of the animator's object's
/// components at given times. See docs/animation-and-audio.md for the file.

#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/NamedEnumField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Math.h"

namespace Engine {

class FieldVisitor;
class Transform;

/// The transform value a channel drives.
enum class AnimatedProperty : int { LocalPosition = 0, LocalEulerAngles = 1, LocalScale = 2 };

template <>
struct FieldTypeFor<AnimatedProperty> {
    static const FieldType& Get() {
        static const NamedEnumField<AnimatedProperty> type({"localPosition", "localEulerAngles", "localScale"});
        return type;
    }
};

/// The value of `property` on `transform` (Euler angles in degrees).
Vector3 ReadProperty(const Transform& transform, AnimatedProperty property);
void WriteProperty(Transform& transform, AnimatedProperty property, const Vector3& value);

/// One animated transform value: a curve per axis over clip seconds; an axis without keys keeps
/// the transform's rest value.
struct AnimationChannel {
    /// The transform below the animator's object ("Arm/Hand"); "" for the object itself.
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    AnimationCurve x, y, z;

    /// The value at `time`, axes without keys taken from `rest`.
    Vector3 Evaluate(float time, const Vector3& rest) const;
    void Reflect(FieldVisitor& v);
};

/// The constant an event passes to its method (none, a flag, a whole number, a number or a text).
struct AnimationEventArgument {
    MethodArgument value;
};

namespace Internal {
class AnimationEventArgumentField final : public CustomFieldType {
public:
    AnimationEventArgumentField()
        : CustomFieldType("a constant (true, false, a number or a text), or null", sizeof(AnimationEventArgument),
                          typeid(AnimationEventArgument)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override {
        *static_cast<AnimationEventArgument*>(to) = *static_cast<const AnimationEventArgument*>(from);
    }
};
}  // namespace Internal

template <>
struct FieldTypeFor<AnimationEventArgument> {
    static const FieldType& Get() {
        static const Internal::AnimationEventArgumentField type;
        return type;
    }
};

/// A call made when the clip passes `time`.
struct AnimationEvent {
    float time = 0.0f;     ///< clip seconds, [0, length]
    std::string function;  ///< a method registered on a component of the animator's object
    AnimationEventArgument argument;
    void Reflect(FieldVisitor& v);
};

class AnimationClip final : public DataAsset {
public:
    float length = 1.0f;  ///< seconds, > 0
    bool loop = false;
    std::vector<AnimationChannel> channels;
    /// Sorted by time when validated (equal times keep their authored order).
    std::vector<AnimationEvent> events;

    void Reflect(FieldVisitor& v);
    /// Checks the length and the event times; sorts the events.
    void OnValidate() override;
};

}  // namespace Engine
