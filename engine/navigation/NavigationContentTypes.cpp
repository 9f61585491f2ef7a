// Navigation as content: static geometry, agents and bake settings.

#include "engine/content/TypeRegistry.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuild.h"
#include "engine/navigation/NavigationStatic.h"

namespace Engine {
namespace {
// These initialisers run for their side effect, registering the types during static
// initialisation; the constants are not read again here.
const auto kStatic = RegisterType<NavigationStatic>();
const auto kAgent = RegisterType<NavMeshAgent>();
const auto kSettings = RegisterType<NavMeshBuildSettings>();
}  // namespace

void NavigationStatic::Reflect(FieldVisitor& v) {
    v.Field("Shape", Shape);
    v.Field("Center", Center);
    v.Field("Size", Size);
}

// The visitor is given the members themselves, not the setters; OnValidate is what takes the
// numbers through those.
void NavMeshAgent::Reflect(FieldVisitor& v) {
    v.Field("Speed", m_speed);
    v.Field("Acceleration", m_acceleration);
    v.Field("AngularSpeed", m_angularSpeed);
    v.Field("StoppingDistance", m_stoppingDistance);
    v.Field("Radius", m_radius);
    v.Field("Separation", m_separation);
}

// Feeds each numeric field back through its setter, so authored values get the same treatment as
// values set from code.
void NavMeshAgent::OnValidate() {
    SetSpeed(m_speed);
    SetAcceleration(m_acceleration);
    SetAngularSpeed(m_angularSpeed);
    SetStoppingDistance(m_stoppingDistance);
    SetRadius(m_radius);
}

// AgentHeight matters after the bake too: Navigation::Separate reads it to keep agents on
// different floors from pushing each other.
void NavMeshBuildSettings::Reflect(FieldVisitor& v) {
    v.Field("AgentRadius", AgentRadius);
    v.Field("AgentHeight", AgentHeight);
    v.Field("AgentClimb", AgentClimb);
    v.Field("AgentSlope", AgentSlope);
    v.Field("CellSize", CellSize);
    v.Field("CellHeight", CellHeight);
    v.Field("MinRegionArea", MinRegionArea);
    v.Field("MaxEdgeLength", MaxEdgeLength);
}

}  // namespace Engine
