#include "engine/scenes/BootLoader.h"

#include "engine/content/SceneManager.h"

namespace Engine {
namespace {
const auto kRegistered = RegisterType<BootLoader>();
}

void BootLoader::Update() {
    if (m_requested) return;
    m_requested = true;
    // A failure is logged and traced by the scene manager; the boot scene stays meanwhile.
    GetWorld().Module<SceneManager>().LoadScene(NextBuildIndex);
}

}  // namespace Engine
