#pragma once
/// The world's navigation: its current mesh, the agents on it, and the bake from scene objects.
///
/// Frame order: agents move in FrameSlot::Tick, after every Update. The navigation module makes
/// its hook when first used (a scene's bake or the first agent), after the project container
/// made its own at start-up, so paths that the containers' tickables hand over in a frame are
/// walked in that same frame. Agents move by the scaled frame time; at a time scale of 0 they
/// stand still.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"

namespace Engine {

class NavMeshAgent;

/// What a renderer draws for navigation: plain lists, refreshed on request.
struct NavigationDebugData {
    /// Three corners per triangle of the walkable surface.
    std::vector<Vector3> MeshTriangles;
    /// Two points per segment: every agent's path still to walk, from the agent on.
    std::vector<Vector3> PathSegments;
};

class Navigation final : public WorldModule, private FrameHook {
public:
    explicit Navigation(World& world);
    ~Navigation() override;

    /// Makes `mesh` current (null: none). Every agent is placed again where its object stands
    /// and drops its path; paths found on the previous mesh are refused from now on.
    void SetNavMesh(std::unique_ptr<NavMesh> mesh);
    const NavMesh* GetNavMesh() const { return m_mesh.get(); }

    /// Agents enabled on active objects.
    int AgentCount() const { return static_cast<int>(m_agents.size()); }

    /// Fills `out` (cleared first) with the mesh triangles and the agents' paths.
    void GetDebugData(NavigationDebugData& out) const;

private:
    friend class NavMeshAgent;

    void Add(NavMeshAgent& agent);
    void Remove(NavMeshAgent& agent);
    void RunFrameSlot(FrameSlot slot) override;
    /// Pushes overlapping agents with separation apart (after all have stepped).
    void Separate(float deltaTime);

    /// A separating agent in its grid cell; sorted by cell, then by the agent's place in the list.
    struct GridEntry {
        std::uint64_t cell;
        int x, z;
        int agent;
    };

    World& m_world;
    std::unique_ptr<NavMesh> m_mesh;
    std::vector<NavMeshAgent*> m_agents;
    struct Pair {
        int first, second;  // places in the list of agents, first < second
    };

    // Kept across frames so that a steady frame allocates nothing.
    std::vector<GridEntry> m_grid;
    std::vector<Pair> m_pairs;
    std::vector<Vector3> m_planned;
};

/// Adds the shape of every NavigationStatic on an active scene object to `input`.
void CollectNavigationStatic(const World& world, NavMeshBuildInput& input);

/// Bakes a mesh from every NavigationStatic on an active scene object. Make it current with
/// `world.Module<Navigation>().SetNavMesh(std::move(result.Mesh))`.
NavMeshBakeResult BakeFromWorld(const World& world, const NavMeshBuildSettings& settings);

}  // namespace Engine
