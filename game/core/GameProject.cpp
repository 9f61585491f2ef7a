/*
 * Merges the project template into the live context object in passes: clone the components while
 * pairing originals with copies, redirect references through those pairs, then register the
 * installers. The settings asset goes into a list of its own, apart from the component installers.
 */
#include "game/core/GameProject.h"

#include <stdexcept>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<GameProject>();
}  // namespace

void InstallGameProject(Engine::DI::ProjectContext& context) {
    Engine::World& world = context.GetWorld();
    Engine::LoadStatus status;
    const Engine::GameObject* original = world.Module<Engine::ContentLibrary>().LoadTemplate(kProjectTemplatePath, &status);
    if (!original) throw std::invalid_argument(status.Message());

    // The components join the context object itself, so that they live (and are wired) with it.
    Engine::GameObject& target = context.GetGameObject();
    Engine::CloneMap map;
    map.Add(original, &target);
    map.Add(&original->GetTransform(), &target.GetTransform());
    std::vector<Engine::Component*> copies;
    // Index 0 is left out because the target already has its own transform, paired by hand above.
    for (std::size_t i = 1; i < original->Components().size(); ++i) {
        const Engine::Component& component = *original->Components()[i];
        Engine::Component& copy = target.AddComponent(component.Clone());
        map.Add(&component, &copy);
        copies.push_back(&copy);
    }
    // Needs the finished map, since a component may refer to one that was cloned after it.
    for (Engine::Component* copy : copies) copy->RemapReferences(map);

    for (Engine::Component* copy : copies)
        if (auto* project = dynamic_cast<GameProject*>(copy)) {
            if (Installers::GameSettingsInstaller* settings = project->_settingsInstaller.Get())
                context.AssetInstallers.push_back(settings);
        }
    for (Engine::Component* copy : copies)
        if (dynamic_cast<Engine::DI::Installer*>(copy)) context.Installers.emplace_back(copy);
}

}  // namespace Velkor
