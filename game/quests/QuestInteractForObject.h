#pragma once
/// A quest completed by using an interactable. The interactable follows the quest's enabled
/// state, so the object cannot be used while the quest waits for its predecessor or after it ends.

#include "engine/content/TypeRegistry.h"
#include "engine/events/Event.h"
#include "game/quests/QuestBase.h"
#include "game/signals/Interaction.h"

namespace Velkor::OldQuestSystem::Visuals {
class QuestPoint;
}

namespace Velkor::QuestSystem {

class QuestInteractForObject final : public Engine::Reflected<QuestBase> {
public:
    Engine::Ref<Interactable> _interactable;

    void Reflect(Engine::FieldVisitor& v);
    /// A quest point on the object is required.
    void OnValidate() override;
    /// Takes the quest point and switches it off; a quest that wakes disabled switches its
    /// interactable off too.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Show() override;
    void Hide() override;

protected:
    void Initialize() override;
    void Dispose() override;

private:
    void SwitchInteractable(bool on);
    void Interacted() {
        if (IsActive()) Done();
    }

    OldQuestSystem::Visuals::QuestPoint* _questPoint = nullptr;
    Engine::ScopedConnection _interacted;
};

}  // namespace Velkor::QuestSystem
