#pragma once
/// Marks an object as static geometry that the navigation mesh is baked from.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class NavMeshBuildInput;
class FieldVisitor;

enum class NavigationShape : int {
    /// A solid box of `Size`.
    Box = 0,
    /// A rectangle of `Size.x` by `Size.z` in the object's XZ plane, walkable on its +Y side.
    Plane = 1,
};

/// The shape is placed by the object's transform (position, rotation and scale) when baked.
class NavigationStatic final : public Cloneable<NavigationStatic, Component> {
public:
    std::string TypeName() const override { return "NavigationStatic"; }

    NavigationShape Shape = NavigationShape::Box;
    /// Centre of the shape in the object's local space, metres.
    Vector3 Center{0.0f};
    /// Full size along the object's local axes, metres.
    Vector3 Size{1.0f};

    /// Its authored fields (content); the shape by number (0 box, 1 plane).
    void Reflect(FieldVisitor& v);

    /// Adds the shape, in world space, to `input`.
    void AddTo(NavMeshBuildInput& input) const;
};

}  // namespace Engine
