#pragma once
/// The tags content may give objects besides "Untagged". When the content folder holds any tag set,
/// validation reports every object whose tag none of them lists, since a misspelt tag silently
/// matches nothing.

#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"

namespace Engine {

class TagSet final : public DataAsset {
public:
    std::vector<std::string> Tags;

    void Reflect(FieldVisitor& v) { v.Field("Tags", Tags); }
    /// An empty tag or one listed twice is an error.
    void OnValidate() override;
};

}  // namespace Engine
