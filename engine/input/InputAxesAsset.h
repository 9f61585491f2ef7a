#pragma once
/// The input axes as a content asset ("$type": "InputAxes"), so that the axes file is checked
/// with the rest of the content. Its "axes" array has the form that `ParseInputAxes` reads.

#include <vector>

#include "engine/content/CustomField.h"
#include "engine/content/DataAsset.h"
#include "engine/input/InputAxis.h"

namespace Engine {

namespace Internal {
class InputAxesField final : public CustomFieldType {
public:
    InputAxesField() : CustomFieldType("an array of input axes", sizeof(std::vector<InputAxis>), typeid(std::vector<InputAxis>)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override {
        *static_cast<std::vector<InputAxis>*>(to) = *static_cast<const std::vector<InputAxis>*>(from);
    }
};
}  // namespace Internal

template <>
struct FieldTypeFor<std::vector<InputAxis>> {
    static const FieldType& Get() {
        static const Internal::InputAxesField type;
        return type;
    }
};

class InputAxes final : public DataAsset {
public:
    std::vector<InputAxis> axes;
    void Reflect(FieldVisitor& v) { v.Field("axes", axes); }
};

}  // namespace Engine
