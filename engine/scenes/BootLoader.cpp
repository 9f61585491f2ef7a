#include "engine/scenes/BootLoader.h"

#include "engine/content/SceneManager.h"
#include "engine/services/Log.h"

namespace Engine {
namespace {
const auto kRegistered = RegisterType<BootLoader>();
}

void BootLoader::Update() {
    if (m_requested) return;
    m_requested = true;
    auto operation = GetWorld().Module<SceneManager>().LoadScene(NextBuildIndex);
    // A bad index fails at once; said here, since nobody else holds the operation.
    for (const ContentError& error : operation->Errors()) Log::Error(error.ToString());
}

}  // namespace Engine
