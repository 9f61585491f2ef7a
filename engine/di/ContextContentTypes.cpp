// The contexts as content: a scene or template names its installers, components of its own objects
// (`{"$ref": "Installers", "$component": "LevelInstaller"}`). Asset installers are code's business.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Contexts.h"

namespace Engine::DI {
namespace {
const auto kProject = RegisterType<ProjectContext>();
const auto kScene = RegisterType<SceneContext>();
const auto kObject = RegisterType<ObjectContext>();
}  // namespace

void ProjectContext::Reflect(FieldVisitor& v) { v.Field("Installers", Installers); }
void SceneContext::Reflect(FieldVisitor& v) { v.Field("Installers", Installers); }
void ObjectContext::Reflect(FieldVisitor& v) { v.Field("Installers", Installers); }

}  // namespace Engine::DI
