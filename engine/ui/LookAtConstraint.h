#pragma once
/// Turns its object every frame, at the end of the late tick, so that its forward points from the
/// weighted mean of its sources to it, world up kept: a world canvas faces the camera that is its
/// source. No source, or no weight, changes nothing.

#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Transform.h"

namespace Engine {

struct ConstraintSource {
    Ref<Transform> Source;
    float Weight = 1.0f;
    void Reflect(FieldVisitor& v);
};

class LookAtConstraint final : public Reflected<> {
public:
    void Reflect(FieldVisitor& v);

    std::vector<ConstraintSource> Sources;
    /// Returns the index of the new source.
    int AddSource(const ConstraintSource& source);

    void OnEnable() override;
    void OnDisable() override;
    /// Applies the constraint now (the UI system calls it at the end of the late tick).
    void Apply();
};

}  // namespace Engine
