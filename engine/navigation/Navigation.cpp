/*
 * Steps the listed agents once a frame, then pushes overlapping ones apart. Each tick runs Step on
 * the whole list before Separate, so the pushes start from where the agents ended up in this
 * frame. Separate finds close pairs through a sorted grid, relaxes them on planned positions and
 * hands each agent one capped push. Agents are held by raw pointer and store their own place in
 * the list; that place also keys the grid entries, pairs and planned positions.
 */
#include "engine/navigation/Navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationStatic.h"

namespace Engine {
namespace {

// The casts to unsigned 32-bit come first so that a negative z does not sign-extend over the half
// holding x: (1, -1) packs to 0x00000001FFFFFFFF.
std::uint64_t CellKey(int x, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

// Closer than this across, two agents count as standing on one point.
constexpr float kSamePoint = 1e-4f;
// Pairs this much farther apart than their radii may still meet while the pushes are relaxed.
constexpr float kPairMargin = 0.1f;
constexpr int kRelaxPasses = 4;

}  // namespace

Navigation::Navigation(World& world) : m_world(world) {
    m_agents.reserve(512);
    m_grid.reserve(512);
    m_pairs.reserve(2048);
    m_planned.reserve(512);
    m_world.AddFrameHook(FrameSlot::Tick, *this);
}

// Agents still listed may outlive the module, so their back pointers are cleared.
Navigation::~Navigation() {
    m_world.RemoveFrameHook(FrameSlot::Tick, *this);
    for (NavMeshAgent* agent : m_agents) agent->m_navigation = nullptr;
}

// The old mesh is gone before the agents are placed, so they must take nothing from it here.
void Navigation::SetNavMesh(std::unique_ptr<NavMesh> mesh) {
    m_mesh = std::move(mesh);
    for (NavMeshAgent* agent : m_agents) agent->PlaceAtObject();
}

void Navigation::Add(NavMeshAgent& agent) {
    agent.m_navigation = this;
    agent.m_index = static_cast<int>(m_agents.size());
    m_agents.push_back(&agent);
}

// Moves the last agent into the gap, so list order is not kept. The agent must be listed, as its
// index is used unchecked. Removing the last agent writes its own index back, which is why the
// index is reset only afterwards.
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
    // Written as a negation so that a NaN time also stops here.
    if (!(dt > 0.0f) || !m_mesh) return;
    for (NavMeshAgent* agent : m_agents) agent->Step(dt);
    Separate(dt);
}

void Navigation::Separate(float deltaTime) {
    m_grid.clear();
    float widest = 0.0f;
    for (int i = 0, n = AgentCount(); i < n; ++i) {
        const NavMeshAgent& agent = *m_agents[static_cast<std::size_t>(i)];
        // An agent on no polygon (reference 0) neither pushes nor is pushed.
        if (!agent.m_separation || agent.m_polygon == 0) continue;
        widest = std::max(widest, agent.m_radius);
        // The cell is filled in below, once the widest radius has fixed the cell size.
        m_grid.push_back({0, 0, 0, i});
    }
    if (m_grid.size() < 2 || widest <= 0.0f) return;

    // Cells as wide as the widest pair reach (with room for the pushes of this frame): partners
    // are always in the 3 x 3 cells around.
    const float cellSize = 2.0f * widest + kPairMargin;
    // With a widest radius of 0.5 a cell is 1.1 wide. Flooring puts x = -0.3 in cell -1; a plain
    // cast would put it in cell 0 and make that cell twice as wide.
    for (GridEntry& e : m_grid) {
        const Vector3& p = m_agents[static_cast<std::size_t>(e.agent)]->m_position;
        e.x = static_cast<int>(std::floor(p.x / cellSize));
        e.z = static_cast<int>(std::floor(p.z / cellSize));
        e.cell = CellKey(e.x, e.z);
    }
    // Sorting turns each cell into one contiguous run, which the binary search below relies on.
    std::sort(m_grid.begin(), m_grid.end(), [](const GridEntry& a, const GridEntry& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.agent < b.agent;
    });

    const float height = m_mesh->Settings().AgentHeight;
    m_pairs.clear();
    const auto byCell = [](const GridEntry& e, std::uint64_t cell) { return e.cell < cell; };
    for (const GridEntry& a : m_grid) {
        const NavMeshAgent& first = *m_agents[static_cast<std::size_t>(a.agent)];
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const std::uint64_t cell = CellKey(a.x + dx, a.z + dz);
                for (auto it = std::lower_bound(m_grid.begin(), m_grid.end(), cell, byCell);
                     it != m_grid.end() && it->cell == cell; ++it) {
                    if (it->agent <= a.agent) continue;  // each pair once, from its earlier agent
                    const NavMeshAgent& second = *m_agents[static_cast<std::size_t>(it->agent)];
                    // A pair with both stopped must be dropped here: the shares below would give
                    // the second agent the whole push.
                    if (first.m_isStopped && second.m_isStopped) continue;
                    const Vector3 d = first.m_position - second.m_position;
                    const float reach = first.m_radius + second.m_radius + kPairMargin;
                    if (d.x * d.x + d.z * d.z >= reach * reach || std::abs(d.y) > height) continue;
                    m_pairs.push_back({a.agent, it->agent});
                }
            }
        }
    }
    if (m_pairs.empty()) return;
    // Each push changes what the next pair sees, so pairs run in list order, whatever cells they
    // came from.
    std::sort(m_pairs.begin(), m_pairs.end(), [](const Pair& a, const Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });

    // Relax the pairs a few times on planned positions, so that a push passed along a packed crowd
    // is not undone by the next pair; the agents then move once, along the surface.
    m_planned.resize(m_agents.size());
    // Only agents in the grid are refreshed; other slots may hold old values, which no pair reads.
    for (const GridEntry& e : m_grid)
        m_planned[static_cast<std::size_t>(e.agent)] = m_agents[static_cast<std::size_t>(e.agent)]->m_position;
    for (int pass = 0; pass < kRelaxPasses; ++pass) {
        for (const Pair& pair : m_pairs) {
            const NavMeshAgent& first = *m_agents[static_cast<std::size_t>(pair.first)];
            const NavMeshAgent& second = *m_agents[static_cast<std::size_t>(pair.second)];
            Vector3& a = m_planned[static_cast<std::size_t>(pair.first)];
            Vector3& b = m_planned[static_cast<std::size_t>(pair.second)];
            const float dx = a.x - b.x, dz = a.z - b.z;
            const float reach = first.m_radius + second.m_radius;
            const float across2 = dx * dx + dz * dz;
            if (across2 >= reach * reach) continue;
            const float across = std::sqrt(across2);
            // From one point the earlier agent goes +X, so the outcome never hangs on rounding.
            const Vector3 away = across > kSamePoint ? Vector3(dx / across, 0.0f, dz / across) : Vector3(1, 0, 0);
            const float overlap = reach - across;
            // Radii of 0.5 with centres 0.8 apart overlap by 0.2: each agent moves 0.1, or one
            // moves the full 0.2 if the other is stopped.
            const float firstShare = first.m_isStopped ? 0.0f : (second.m_isStopped ? 1.0f : 0.5f);
            a += away * (overlap * firstShare);
            b -= away * (overlap * (1.0f - firstShare));
        }
    }

    for (const GridEntry& e : m_grid) {
        NavMeshAgent& agent = *m_agents[static_cast<std::size_t>(e.agent)];
        Vector3 push = m_planned[static_cast<std::size_t>(e.agent)] - agent.m_position;
        push.y = 0.0f;
        const float length = glm::length(push);
        if (length <= 0.0f) continue;
        // Caps the push at the distance the agent's speed covers in this frame: at speed 3 and
        // 0.02 s, a push of 0.1 is cut to 0.06.
        const float most = agent.m_speed * deltaTime;
        if (length > most) push *= most / length;
        agent.Push(push, deltaTime);
    }
}

void Navigation::GetDebugData(NavigationDebugData& out) const {
    out.MeshTriangles.clear();
    out.PathSegments.clear();
    if (m_mesh) m_mesh->GetTriangles(out.MeshTriangles);
    for (const NavMeshAgent* agent : m_agents) {
        if (!agent->HasPath()) continue;
        const NavMeshPath path = agent->Path();
        const auto corners = path.Corners();
        // Neighbouring corners pair up: four corners give three segments, fewer than two give
        // none.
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
