/*
 * Turns a component's authored shape into world-space geometry for the bake input.
 */
#include "engine/navigation/NavigationStatic.h"

#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshBuild.h"

namespace Engine {

void NavigationStatic::AddTo(NavMeshBuildInput& input) const {
    const Transform& t = GetTransform();
    // A mirrored axis has negative scale: size 2 at scale -3 becomes 6.
    const Vector3 scaled = glm::abs(Size * t.LossyScale());
    const Vector3 center = t.TransformPoint(Center);
    switch (Shape) {
        // The box is passed half extents, the plane its full size.
        case NavigationShape::Box: input.AddBox(center, scaled * 0.5f, t.Rotation()); break;
        case NavigationShape::Plane: input.AddPlane(center, Vector2(scaled.x, scaled.z), t.Rotation()); break;
    }
}

}  // namespace Engine
