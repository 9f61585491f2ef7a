#pragma once
/// Scene settings for navigation: the scene's mesh is baked with these settings from its
/// NavigationStatic objects once the scene is active (in `Start`, after every object woke), and
/// made the world's current mesh. A bake that fails is logged as an error; the world then has no
/// mesh.

#include "engine/content/TypeRegistry.h"
#include "engine/navigation/NavMeshBuild.h"

namespace Engine {

class NavMeshBake final : public Reflected<> {
public:
    NavMeshBuildSettings Settings;

    void Reflect(FieldVisitor& v) { v.Field("Settings", Settings); }
    void OnValidate() override;
    void Start() override;
};

}  // namespace Engine
