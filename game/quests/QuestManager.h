#pragma once
/// The quest manager of a level: plays the level's quests in order. It begins the first one
/// (those that need not wait for their predecessor are begun hidden beside it, and may complete
/// early to skip ahead), keeps the HUD's quest banner on the current quest, and when the last one
/// is done completes the level's quest record and grants the level's experience. It also reports
/// the level's start, restarts, the player's deaths and revives to analytics.
///
/// One per level, bound in the level container: placed in the scene, or copied from the template
/// of the quest record the level was loaded for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/SceneManager.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Object.h"
#include "engine/di/Injection.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"
#include "engine/services/Analytics.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerLeveling.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestContext.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/GameUI.h"

namespace Velkor::QuestSystem {

class QuestManager final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v);
    /// At least one quest, each set and listed once; `_givenXp` 0 or more.
    void OnValidate() override;

    /// Injection: the player whose death and revive are reported, the HUD, the leveling record,
    /// analytics, and the level's quest record when the level was loaded for one.
    void Initialize(EntitySystem::Player& player, UI::GameUI& ui, Velkor::PlayerLeveling& playerLeveling,
                    Engine::IAnalytics& analytics, QuestSystem::QuestData* questData);
    static inline const Engine::DI::Injectable<QuestManager> Injection{&QuestManager::Initialize};

    /// Takes the banners, puts every later quest to wait (or begins it hidden) and begins the first.
    void StartQuest();

    /// The level's quest record, or null when the level was not loaded for one.
    QuestSystem::QuestData* QuestData() const { return _questData; }
    /// The current quest.
    QuestBase* Current() const;
    /// The index of the current quest in `_quests`.
    std::int32_t CurrentStep() const { return _current; }

    /// A new run remembers no scene, so its first manager sends no restart event.
    static void ForgetLastScene() { _lastScene.reset(); }

    void Start() override;

    bool _debugLogging = false;
    std::vector<Engine::Ref<QuestBase>> _quests;
    bool _beginOnAwake = false;
    std::int32_t _givenXp = 0;

private:
    void BeginQuest(QuestBase& quest);
    void QuestCompleted(QuestBase& completed);
    void LabelChanged();
    void OnPlayerDeath(EntitySystem::Entity* entity);
    void OnPlayerRevived();
    Engine::Routine ShowBigQuestContext(Engine::Ref<QuestBase> quest);
    void CheckQuestsAreOwn() const;
    void TraceBegin(const QuestBase& quest, std::int32_t index, bool hidden);
    const std::string& QuestName(const QuestBase* quest) const;
    const std::string& ActiveSceneName() const;

    UI::GameUI* _ui = nullptr;
    Velkor::PlayerLeveling* _playerLeveling = nullptr;
    Engine::Ref<EntitySystem::Player> _player;
    Engine::IAnalytics* _analytics = nullptr;
    QuestSystem::QuestData* _questData = nullptr;
    Engine::Ref<UI::QuestContext> _questContext;
    Engine::Ref<UI::QuestContext> _bigQuestContext;
    std::int32_t _current = 0;
    QuestBase::Completed _completedHandler;
    QuestBase::LabelChanged _labelHandler;
    Engine::ScopedConnection _playerDeath;
    Engine::ScopedConnection _playerRevived;

    static inline std::optional<Engine::SceneIdentity> _lastScene;
};

}  // namespace Velkor::QuestSystem
