/*
 * Registers the observer type and exposes its two methods by name, which is how animation events
 * reach them.
 */
#include "game/combat/CombatAnimationObserver.h"

namespace Velkor::CombatSystem {
namespace {
const auto kRegistered = Engine::RegisterType<CombatAnimationObserver>()
                             .Method("HitAttack", &CombatAnimationObserver::HitAttack)
                             .Method("EndAttack", &CombatAnimationObserver::EndAttack);
}  // namespace
}  // namespace Velkor::CombatSystem
