#pragma once
// The plain Recast pipeline up to a Detour mesh, configured as the engine's bake is, so that a
// benchmark can set the engine beside the libraries alone.

#include <DetourNavMesh.h>

#include "engine/navigation/NavMeshBuild.h"

namespace Bench {

/// Null when a step fails. The caller frees the mesh with dtFreeNavMesh.
dtNavMesh* BareRecastBake(const Engine::NavMeshBuildInput& input, const Engine::NavMeshBuildSettings& s);

}  // namespace Bench
