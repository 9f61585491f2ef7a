#include "game/shell/EndScreen.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/entities/Player.h"
#include "game/shell/Shell.h"

namespace Velkor::Shell {
namespace {
const auto kRegistered = Engine::RegisterType<EndScreen>().Method("QuitToTitle", &EndScreen::QuitToTitle);
}

void EndScreen::Construct(Shell& shell) { m_shell = &shell; }

void EndScreen::OnEnable() {
    // The story is over: the player stays where he stands, and a locked cursor could not reach the button.
    if (auto* player = GetWorld().FindObjectOfType<EntitySystem::Player>()) player->DisableControl();
    Engine::Input& input = GetWorld().Module<Engine::Input>();
    input.SetCursorLockState(Engine::CursorLockMode::None);
    input.SetCursorVisible(true);
}

void EndScreen::QuitToTitle() {
    if (m_shell) m_shell->QuitToTitle();
}

}  // namespace Velkor::Shell
