#pragma once
/// Curves in content: {"keys": [[time, value, inTangent, outTangent], ...], "preWrap": 0,
/// "postWrap": 0}, tangents optional ([time, value] is a key with flat tangents); wraps are
/// CurveWrap numbers (0 clamp, 1 loop, 2 ping-pong), clamp when absent.

#include "engine/content/CustomField.h"
#include "engine/core/AnimationCurve.h"

namespace Engine {

namespace Internal {
class CurveField final : public CustomFieldType {
public:
    CurveField() : CustomFieldType("a curve {\"keys\": [[time, value, in, out], ...]}", sizeof(AnimationCurve), typeid(AnimationCurve)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override {
        *static_cast<AnimationCurve*>(to) = *static_cast<const AnimationCurve*>(from);
    }
};
}  // namespace Internal

template <>
struct FieldTypeFor<AnimationCurve> {
    static const FieldType& Get() {
        static const Internal::CurveField type;
        return type;
    }
};

}  // namespace Engine
