#pragma once
/// A quest completed by the player staying in a zone while a timeline plays to its end; the HUD's
/// timer bar shows how far it got. Leaving resets the timeline to its first frame; coming back
/// starts it over.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/routines/Routine.h"
#include "engine/timeline/TimelinePlayer.h"
#include "game/quests/QuestBase.h"

namespace Velkor::OldQuestSystem::Visuals {
class QuestPoint;
}
namespace Velkor::UI {
class GameUI;
}

namespace Velkor::QuestSystem {

class QuestFinding final : public Engine::Reflected<QuestBase> {
public:
    Engine::Ref<Engine::TimelinePlayer> _playableDirector;

    void Reflect(Engine::FieldVisitor& v);
    void Construct(UI::GameUI& ui) { _ui = &ui; }
    static inline const Engine::DI::Injectable<QuestFinding> Injection{QuestBase::Injection, &QuestFinding::Construct};

    /// A collider and a quest point on the object are required.
    void OnValidate() override;
    /// Takes the quest point; every collider of the object becomes a trigger, switched off.
    void Awake() override;
    void Show() override;
    void Hide() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

protected:
    void Initialize() override { SwitchColliders(true); }
    /// A quest ended while the player stands inside (skipped by a later one) also drops its
    /// count, which would otherwise complete it a second time.
    void Dispose() override;

private:
    void SwitchColliders(bool on);
    Engine::Routine Progress();
    void CloseBar();

    UI::GameUI* _ui = nullptr;
    Engine::RoutineHandle _routine;
    OldQuestSystem::Visuals::QuestPoint* _questPoint = nullptr;
    bool _pointWasShown = false;  // the quest point was shown when the player came in
};

}  // namespace Velkor::QuestSystem
