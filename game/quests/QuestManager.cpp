/*
 * Runs a list of quests as a chain, with `_current` as the index of the quest on the banner.
 * Initialize has to supply the player, HUD and services before Start, which checks the list and
 * listens to the player; StartQuest then begins the chain. Quests that need not wait are begun
 * hidden at the same time and can complete out of turn. Completions come back through
 * QuestCompleted, which moves the index and begins the next quest or, after the last, gives the XP
 * and reports the end.
 */
#include "game/quests/QuestManager.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerLeveling.h"
#include "game/quests/QuestContext.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/GameUI.h"
#include "game/vitals/Health.h"

namespace Velkor::QuestSystem {
namespace {
const auto kRegistered =
    Engine::RegisterType<QuestManager>().Method("StartQuest", &QuestManager::StartQuest);

// QuestName returns a reference, so its result for no quest must be an object that outlives the
// call.
const std::string kNoName;
}  // namespace

void QuestManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("_debugLogging", _debugLogging);
    v.Field("_quests", _quests);
    v.Field("_beginOnAwake", _beginOnAwake);
    v.Field("_givenXp", _givenXp);
}

void QuestManager::OnValidate() {
    if (_quests.empty()) throw std::invalid_argument("_quests is empty: a quest manager needs at least one quest");
    for (std::size_t i = 0; i < _quests.size(); ++i) {
        if (_quests[i].IsEmpty()) throw std::invalid_argument("_quests/" + std::to_string(i) + " is empty");
        // QuestCompleted finds a quest's place by its first match, so a quest may stand in the
        // list once only. A repeat at 2 of entry 0 is reported as "_quests/2 repeats _quests/0".
        for (std::size_t j = 0; j < i; ++j)
            if (_quests[j] == _quests[i])
                throw std::invalid_argument("_quests/" + std::to_string(i) + " repeats _quests/" + std::to_string(j));
    }
    if (_givenXp < 0) throw std::invalid_argument("_givenXp must be 0 or more, not " + std::to_string(_givenXp));
}

void QuestManager::Initialize(EntitySystem::Player& player, UI::GameUI& ui, Velkor::PlayerLeveling& playerLeveling,
                              Engine::IAnalytics& analytics, QuestSystem::QuestData* questData) {
    // Only addresses are kept, so these objects have to outlive their use by the manager.
    // `questData` alone may be null.
    _player = &player;
    _ui = &ui;
    _playerLeveling = &playerLeveling;
    _analytics = &analytics;
    _questData = questData;
    _completedHandler = [this](QuestBase& completed) { QuestCompleted(completed); };
    _labelHandler = [this] { LabelChanged(); };
}

QuestBase* QuestManager::Current() const {
    // An index outside the list gives null instead of failing. QuestCompleted relies on this to
    // see the end: with 3 quests, index 3 has no quest.
    return _current >= 0 && static_cast<std::size_t>(_current) < _quests.size()
               ? _quests[static_cast<std::size_t>(_current)].Get()
               : nullptr;
}

const std::string& QuestManager::QuestName(const QuestBase* quest) const {
    return quest ? quest->GetGameObject().Name() : kNoName;
}

const std::string& QuestManager::ActiveSceneName() const { return GetWorld().ActiveScene().Name(); }

void QuestManager::Start() {
    ENGINE_ASSERT(_analytics && _player && _ui, "the quest manager was not injected");
    CheckQuestsAreOwn();
    const Engine::SceneIdentity scene = Engine::IdentityOf(GetWorld().ActiveScene());
    // The same scene as at the last recorded start means a restart. The comparison has to come
    // before `_lastScene` is overwritten below.
    if (_lastScene && *_lastScene == scene)
        _analytics->DesignEvent("restart::(scene:" + GetGameObject().Name() + "; quest:" + QuestName(Current()) + ")");
    _analytics->ProgressionEvent(Engine::ProgressionStatus::Start, scene.name);
    _lastScene = scene;
    EntitySystem::Player& player = *_player;
    _playerDeath = player.Health().OnDeath.SubscribeScoped([this](EntitySystem::Entity* e) { OnPlayerDeath(e); });
    _playerRevived = player.OnRevive.SubscribeScoped([this] { OnPlayerRevived(); });
    // Comes last, so the death and revival handlers are in place before a quest begins.
    if (_beginOnAwake) StartQuest();
}

// Quests live in the manager's own scene: a template's record carries its goals with it, and a
// quest in another file would be begun on an object that never comes alive.
void QuestManager::CheckQuestsAreOwn() const {
    for (std::size_t i = 0; i < _quests.size(); ++i) {
        const QuestBase* quest = _quests[i].Get();
        const std::string where = "QuestManager on \"" + GetGameObject().Name() + "\": _quests/" + std::to_string(i);
        if (!quest) throw Engine::InvalidOperation(where + " has been destroyed");
        const Engine::GameObject& object = quest->GetGameObject();
        if (object.GetScene() != GetGameObject().GetScene())
            throw Engine::InvalidOperation(where + " (\"" + object.Name() + "\") is not in the manager's own scene");
    }
}

void QuestManager::StartQuest() {
    UI::QuestContext* banner = _ui->QuestContext();
    UI::QuestContext* bigBanner = _ui->BigQuestContext();
    // Tested before any quest or index is touched, so a HUD without banners leaves the chain
    // unstarted.
    if (!banner || !bigBanner)
        throw Engine::InvalidOperation("QuestManager on \"" + GetGameObject().Name() +
                                       "\": the HUD has no QuestContext or BigQuestContext to show the quests on");
    _questContext = banner;
    _bigQuestContext = bigBanner;
    // Deactivates the big banner, so it must come before BeginQuest, which may activate it for the
    // first quest.
    bigBanner->Initialize();
    // Set before the hidden quests begin, because QuestCompleted reads the index and can be called
    // from then on.
    _current = 0;
    // Starts at 1 because quest 0 begins below with the banner, whatever its own setting for
    // waiting says.
    for (std::size_t i = 1; i < _quests.size(); ++i) {
        QuestBase* quest = _quests[i].Get();
        if (!quest) continue;
        if (quest->MustPreviousComplete()) {
            quest->SetEnabled(false);
        } else {
            TraceBegin(*quest, static_cast<std::int32_t>(i), true);
            // A hidden quest gets no label handler, so its changes do not prompt a rewrite of the
            // banner, which belongs to the current quest.
            quest->BeginHidden(_completedHandler);
        }
    }
    if (QuestBase* first = Current()) BeginQuest(*first);
}

void QuestManager::TraceBegin(const QuestBase& quest, std::int32_t index, bool hidden) {
    // The JSON record is built only while a trace is recording.
    if (Engine::Trace& trace = GetWorld().Module<Engine::Trace>(); trace.IsRecording())
        trace.Write("quest.begin", nlohmann::json{{"quest", QuestName(&quest)}, {"index", index}, {"hidden", hidden}});
}

void QuestManager::BeginQuest(QuestBase& quest) {
    TraceBegin(quest, _current, false);
    // Begun before its texts are read, so a label that the quest writes while beginning is the one
    // the banner gets.
    quest.Begin(_completedHandler, _labelHandler);
    if (UI::QuestContext* banner = _questContext.Get()) banner->HideAndShow(quest.Title(), quest.Label());
    if (quest.ViewBigQuestContext()) Engine::StartRoutine(*this, ShowBigQuestContext(&quest));
}

// Takes a `Ref` because the quest may be destroyed during the two frames; both it and the banner
// are looked up again after them.
Engine::Routine QuestManager::ShowBigQuestContext(Engine::Ref<QuestBase> quest) {
    // ShowAndHide starts its pop-up only on an active banner and otherwise just hides, so the
    // object is activated ahead of the call.
    if (UI::QuestContext* bigBanner = _bigQuestContext.Get()) bigBanner->GetGameObject().SetActive(true);
    co_await Engine::NextFrame{};
    co_await Engine::NextFrame{};
    UI::QuestContext* bigBanner = _bigQuestContext.Get();
    const QuestBase* shown = quest.Get();
    if (bigBanner && shown) bigBanner->ShowAndHide(shown->Title(), shown->Label());
}

void QuestManager::LabelChanged() {
    UI::QuestContext* banner = _questContext.Get();
    const QuestBase* current = Current();
    if (banner && current) banner->SetLabelText(current->Label());
}

// Handles both the current quest and one further on. With four quests and 0 current, a completion
// of 2 ends 0 with End and 1, if active, with SilentEnd; the index goes to 2, then to 3, and quest
// 3 begins.
void QuestManager::QuestCompleted(QuestBase& completed) {
    if (_debugLogging) Engine::Log::Info("QUESTMANAGER: COMPLETED::" + QuestName(Current()));
    if (UI::QuestContext* bigBanner = _bigQuestContext.Get()) bigBanner->GetGameObject().SetActive(false);
    if (&completed != Current()) {
        // A quest further on completed early: it becomes current, and the ones before it end.
        std::size_t at = 0;
        while (at < _quests.size() && _quests[at].Get() != &completed) ++at;
        if (at == _quests.size()) {
            Engine::Log::Error("QuestManager on \"" + GetGameObject().Name() + "\": \"" + QuestName(&completed) +
                               "\" completed but is not one of its quests");
            // The index is left alone, so the current quest goes on.
            return;
        }
        // Kept from before the jump: the quest on the banner gets the full End, the hidden ones
        // only SilentEnd.
        const std::size_t previous = static_cast<std::size_t>(_current);
        for (std::size_t i = 0; i < at; ++i) {
            QuestBase* quest = _quests[i].Get();
            if (!quest) continue;
            if (i == previous)
                quest->End();
            else if (quest->IsActive())
                quest->SilentEnd();
        }
        // Points at the completed quest itself, so the increment below serves both cases.
        _current = static_cast<std::int32_t>(at);
    }
    ++_current;
    if (QuestBase* next = Current()) {
        BeginQuest(*next);
        return;
    }
    if (_questData) _questData->SetState(QuestState::Completed);
    _playerLeveling->ApplyXp(_givenXp);
    // Steps back from past the end to the last quest, 3 to 2 in a list of three, so that later
    // death and revival events still name a quest.
    _current = static_cast<std::int32_t>(_quests.size()) - 1;
    _analytics->ProgressionEvent(Engine::ProgressionStatus::Complete, ActiveSceneName());
}

void QuestManager::OnPlayerDeath(EntitySystem::Entity* /*entity*/) {
    // Without a current quest the name passed is `kNoName`, so the event is sent either way.
    _analytics->ProgressionEvent(Engine::ProgressionStatus::Fail, ActiveSceneName(), QuestName(Current()));
}

void QuestManager::OnPlayerRevived() {
    _analytics->DesignEvent("revive::(scene:" + ActiveSceneName() + "; quest:" + QuestName(Current()) + ")");
}

}  // namespace Velkor::QuestSystem
