#include "game/combat/CombatAnimationObserver.h"

namespace Velkor::CombatSystem {
namespace {
const auto kRegistered = Engine::RegisterType<CombatAnimationObserver>();
}  // namespace
}  // namespace Velkor::CombatSystem
