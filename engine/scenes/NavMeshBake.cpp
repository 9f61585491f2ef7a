/*
 * Rejects unusable settings at validation, and in Start bakes the world's navigation mesh and
 * gives it to Navigation.
 */
#include "engine/scenes/NavMeshBake.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/Navigation.h"
#include "engine/services/Log.h"

namespace Engine {

namespace {
const auto kRegistered = RegisterType<NavMeshBake>();
}

void NavMeshBake::OnValidate() {
    if (std::string error = Settings.Validate(); !error.empty())
        throw std::invalid_argument("NavMeshBake on " + GetGameObject().Name() + ": " + error);
}

void NavMeshBake::Start() {
    NavMeshBakeResult result = BakeFromWorld(GetWorld(), Settings);
    if (!result) Log::Error("NavMeshBake on " + GetGameObject().Name() + ": " + result.Error);
    // Reached after a failed bake too, so the result's mesh replaces the current one either way.
    GetWorld().Module<Navigation>().SetNavMesh(std::move(result.Mesh));
}

}  // namespace Engine
