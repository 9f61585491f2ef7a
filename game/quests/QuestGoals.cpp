/*
 * Gives the quest kinds one way to open, close and test a trigger goal. No state is kept here: the
 * collider is looked up on each call, and its enabled flag says whether the goal is open. Without
 * a collider, opening and closing do nothing and the entry test is false.
 */
#include "game/quests/QuestGoals.h"

#include <stdexcept>

#include "engine/physics/Collider.h"
#include "game/entities/Player.h"
#include "engine/ui/Canvas.h"  // complete for the quest point's accessors
#include "engine/ui/RectTransform.h"
#include "game/quests/OldQuestSystem/QuestPoint.h"
#include "game/signals/Interaction.h"

namespace Velkor::QuestSystem {

bool IsPlayer(const Engine::Collider& other) {
    // Looks only at the collider's own object, so a collider on a child object without a `Player`
    // does not count.
    return other.GetGameObject().GetComponent<EntitySystem::Player>() != nullptr;
}

void OpenTrigger(const Engine::Component& quest) {
    if (Engine::Collider* collider = FirstCollider(quest.GetGameObject())) {
        // Set before enabling, so a collider that was off does not come on as a solid one.
        collider->SetIsTrigger(true);
        collider->SetEnabled(true);
    }
}

void CloseTrigger(const Engine::Component& quest) {
    if (Engine::Collider* collider = FirstCollider(quest.GetGameObject())) collider->SetEnabled(false);
}

bool PlayerEnteredOpenTrigger(const Engine::Component& quest, const Engine::Collider& other) {
    const Engine::Collider* collider = FirstCollider(quest.GetGameObject());
    return collider && collider->Enabled() && IsPlayer(other);
}

void RequireQuestPoint(const Engine::Component& quest) {
    if (!quest.GetGameObject().GetComponent<OldQuestSystem::Visuals::QuestPoint>())
        throw std::invalid_argument(quest.TypeName() + " needs a QuestPoint on its object \"" + quest.GetGameObject().Name() +
                                    "\"");
}

}  // namespace Velkor::QuestSystem
