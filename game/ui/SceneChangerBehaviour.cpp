#include "game/ui/SceneChangerBehaviour.h"

#include "game/ui/SceneChanger.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<SceneChangerBehaviour>()
                             .Method("ChangeScene", &SceneChangerBehaviour::ChangeScene)
                             .Method("LoadFirstScene", &SceneChangerBehaviour::LoadFirstScene)
                             .Method("ReloadScene", &SceneChangerBehaviour::ReloadScene);
}  // namespace

void SceneChangerBehaviour::ChangeScene(const std::string& path) { SceneChanger::ChangeScene(path); }
void SceneChangerBehaviour::LoadFirstScene() { SceneChanger::LoadFirstScene(); }
void SceneChangerBehaviour::ReloadScene() { SceneChanger::ReloadScene(); }

}  // namespace Velkor
