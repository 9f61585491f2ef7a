// The contexts as content: a scene or template names its installers, components of its own objects
// (`{"$ref": "Installers", "$component": "LevelInstaller"}`). Asset installers are code's business.

#include <stdexcept>
#include <string>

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

namespace {
void CheckInstallers(const std::vector<Ref<Component>>& installers) {
    for (std::size_t i = 0; i < installers.size(); ++i) {
        const Component* component = installers[i].Get();
        const std::string which = "Installers/" + std::to_string(i);
        if (!component) throw std::invalid_argument(which + " is none; every entry must name an installer");
        if (!dynamic_cast<const Installer*>(component))
            throw std::invalid_argument(which + " (" + component->TypeName() + ") is not an installer");
    }
}
}  // namespace

void ProjectContext::OnValidate() { CheckInstallers(Installers); }
void SceneContext::OnValidate() { CheckInstallers(Installers); }
void ObjectContext::OnValidate() { CheckInstallers(Installers); }

}  // namespace Engine::DI
