#pragma once
/// A quest completed by the player reaching its object: its collider, switched on only while the
/// quest runs, and its quest point, shown while the quest is visible.

#include "engine/content/TypeRegistry.h"
#include "game/quests/QuestBase.h"

namespace Engine {
class Collider;
}
namespace Velkor::OldQuestSystem::Visuals {
class QuestPoint;
}

namespace Velkor::QuestSystem {

class QuestGoTo final : public Engine::Reflected<QuestBase> {
public:
    /// A collider and a quest point on the object are required.
    void OnValidate() override;
    /// Takes the quest point and switches the collider off.
    void Awake() override;
    void Show() override;
    void Hide() override;
    void OnTriggerEnter(Engine::Collider& other) override;

protected:
    void Initialize() override;
    void Dispose() override;

private:
    OldQuestSystem::Visuals::QuestPoint* _questPoint = nullptr;
};

}  // namespace Velkor::QuestSystem
