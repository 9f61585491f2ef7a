#include "engine/navigation/Navigation.h"

#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationStatic.h"

namespace Engine {

Navigation::Navigation(World& world) : m_world(world) {
    m_agents.reserve(512);
    m_world.AddFrameHook(FrameSlot::Tick, *this);
}

Navigation::~Navigation() {
    m_world.RemoveFrameHook(FrameSlot::Tick, *this);
    for (NavMeshAgent* agent : m_agents) agent->m_navigation = nullptr;
}

void Navigation::SetNavMesh(std::unique_ptr<NavMesh> mesh) {
    m_mesh = std::move(mesh);
    for (NavMeshAgent* agent : m_agents) agent->PlaceAtObject();
}

void Navigation::Add(NavMeshAgent& agent) {
    agent.m_navigation = this;
    agent.m_index = static_cast<int>(m_agents.size());
    m_agents.push_back(&agent);
}

void Navigation::Remove(NavMeshAgent& agent) {
    const auto index = static_cast<std::size_t>(agent.m_index);
    m_agents[index] = m_agents.back();
    m_agents[index]->m_index = static_cast<int>(index);
    m_agents.pop_back();
    agent.m_index = -1;
    agent.m_navigation = nullptr;
}

void Navigation::RunFrameSlot(FrameSlot /*slot*/) {
    const float dt = m_world.GetTime().DeltaTime();
    if (!(dt > 0.0f) || !m_mesh) return;
    for (NavMeshAgent* agent : m_agents) agent->Step(dt);
}

void Navigation::GetDebugData(NavigationDebugData& out) const {
    out.MeshTriangles.clear();
    out.PathSegments.clear();
    if (m_mesh) m_mesh->GetTriangles(out.MeshTriangles);
    for (const NavMeshAgent* agent : m_agents) {
        if (!agent->HasPath()) continue;
        const NavMeshPath path = agent->Path();
        const auto corners = path.Corners();
        for (std::size_t i = 1; i < corners.size(); ++i) {
            out.PathSegments.push_back(corners[i - 1]);
            out.PathSegments.push_back(corners[i]);
        }
    }
}

void CollectNavigationStatic(const World& world, NavMeshBuildInput& input) {
    std::vector<NavigationStatic*> found;
    world.FindObjectsOfType(found);
    for (const NavigationStatic* shape : found) shape->AddTo(input);
}

NavMeshBakeResult BakeFromWorld(const World& world, const NavMeshBuildSettings& settings) {
    NavMeshBuildInput input;
    CollectNavigationStatic(world, input);
    return NavMesh::Bake(input, settings);
}

}  // namespace Engine
