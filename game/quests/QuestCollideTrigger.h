#pragma once
/// A quest completed by the player touching its object's collider. The collider is left as
/// authored until the quest begins, so one left enabled lets an early touch end the quest (its
/// `OnComplete` runs) before any manager hears of it.

#include "engine/content/TypeRegistry.h"
#include "game/quests/QuestBase.h"

namespace Engine {
class Collider;
}

namespace Velkor::QuestSystem {

class QuestCollideTrigger final : public Engine::Reflected<QuestBase> {
public:
    /// No collider on the object is refused.
    void OnValidate() override;
    void Show() override {}
    void Hide() override {}
    void OnTriggerEnter(Engine::Collider& other) override;

protected:
    /// Makes the collider a trigger and switches it on.
    void Initialize() override;
    /// Switches the collider off.
    void Dispose() override;
};

}  // namespace Velkor::QuestSystem
