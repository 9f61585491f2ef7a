/*
 * Holds quest progress in memory between a load from the preference store and a save back to it,
 * and moves the story from record to record. InitializeAllData has to come first, because loading,
 * saving and advancing all walk the list of collections it sets. SetState is the path that
 * announces changes; loading writes states silently. LoadNextQuest picks the record to play and
 * hands it to LoadQuest, which starts the scene change and only then replaces the current record,
 * shared by all collections.
 */
#include "game/quests/QuestsCollection.h"

#include <filesystem>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/trace/Trace.h"
#include "game/quests/QuestManager.h"
#include "game/ui/SceneChanger.h"

namespace Velkor::QuestSystem {

namespace {
const auto kRegistered = Engine::RegisterType<QuestsCollection>();

constexpr const char* kDamagedSuffix = ".damaged";

// The store reads a text as the default integer: two defaults that disagree show it is one.
bool HoldsText(const Engine::PreferenceStore& store, std::string_view key) {
    // A stored "abc" gives back 0 and then 1, so it counts as text; a stored 0 fails the second
    // test and a stored 1 the first. HasKey is needed because a missing key would echo both
    // defaults too.
    return store.HasKey(key) && store.GetInt(key, 0) == 0 && store.GetInt(key, 1) == 1;
}

std::string Describe(const QuestData& quest) {
    return "quest record " + std::to_string(quest.Id()) + " of \"" + quest.ParentName() + "\"";
}
}  // namespace

// Points into a collection's `_quests` without owning the record, so that vector must not be
// resized while this is set.
QuestData* QuestsCollection::s_currentData = nullptr;
std::vector<QuestsCollection*> QuestsCollection::s_collections;

// ---- QuestDataReference ---------------------------------------------------------------------------

void QuestDataReference::Reflect(Engine::FieldVisitor& v) {
    v.Field("QuestsCollection", _questsCollection);
    v.Field("QuestDataId", _questDataId);
}

QuestsCollection* QuestDataReference::GetQuestsCollection() const { return _questsCollection.Get(); }

void QuestDataReference::SetQuestsCollection(QuestsCollection* collection) { _questsCollection = collection; }

QuestData* QuestDataReference::GetQuestData() {
    QuestsCollection* collection = _questsCollection.Get();
    if (!collection) {
        _questData = nullptr;
        return nullptr;
    }
    if (QuestData* found = collection->Find(_questDataId)) _questData = found;
    return _questData;
}

// ---- QuestData ----------------------------------------------------------------------------------

void QuestData::Reflect(Engine::FieldVisitor& v) {
    v.Field("_id", _id);
    v.Field("_parentName", _parentName);
    v.Field("_scene", _scene);
    v.Field("_questManager", _questManager);
    v.Field("_defaultState", _defaultState);
    v.Field("_nextQuest", _nextQuest);
}

// Record 3 of "Main" is stored under "Main:QuestData:State:3". Renaming the collection's file or
// renumbering a record therefore makes its earlier progress unreachable.
std::string QuestData::PrefsKey() const { return Engine::Format("{0}:QuestData:State:{1}", _parentName, _id); }

QuestManager* QuestData::QuestManager() const { return _questManager.Get(); }

// The new state is in place before the event fires, so listeners read it from the record itself.
// Setting the same state again fires nothing, yet a repeated Completed still pushes the next
// record to Applied, whatever state that one held. With A at 4 and B at 0, completing A reports A
// 4 to 8, then B 0 to 4.
void QuestData::SetState(QuestState state) {
    const QuestState from = std::exchange(_state, state);
    if (from != state) QuestsCollection::OnStateChanged(*this, from, state);
    if (state != QuestState::Completed) return;
    QuestData* next = NextQuest();
    if (!next) return;
    const QuestState nextFrom = std::exchange(next->_state, QuestState::Applied);
    if (nextFrom != QuestState::Applied) QuestsCollection::OnStateChanged(*next, nextFrom, QuestState::Applied);
}

bool QuestData::LoadData(const Engine::PreferenceStore& store) {
    const std::string key = PrefsKey();
    // Has to come before the plain read: GetInt would answer with its default for a text, and the
    // next save would overwrite the damaged value without a copy.
    if (HoldsText(store, key)) {
        _damaged = store.GetString(key);
        _state = _defaultState;
        Engine::Log::Error("QuestData: the saved state under \"" + key +
                           "\" is not a number; starting from the default state " +
                           std::to_string(static_cast<std::int32_t>(_defaultState)) +
                           ", the saved text is kept under \"" + key + kDamagedSuffix + "\" at the next save");
        return false;
    }
    if (!store.HasKey(key)) {
        _state = _defaultState;
        return false;
    }
    // The number is taken unchecked: a stored 3 stays 3, equals no single named state, and is
    // written back unchanged unless SetState replaces it.
    _state = static_cast<QuestState>(store.GetInt(key));
    return true;
}

void QuestData::SaveData(Engine::PreferenceStore& store) {
    const std::string key = PrefsKey();
    // Joins the same transaction as the state that replaces it, so the text is never lost.
    if (_damaged) {
        store.SetString(key + kDamagedSuffix, *_damaged);
        _damaged.reset();
    }
    store.SetInt(key, static_cast<std::int32_t>(_state));
}

// ---- QuestsCollection ---------------------------------------------------------------------------

std::string QuestsCollection::Name() const { return std::filesystem::path(AssetPath()).stem().string(); }

QuestData* QuestsCollection::Find(std::int32_t id) {
    for (QuestData& quest : _quests)
        if (quest.Id() == id) return &quest;
    return nullptr;
}

// Throws at the first bad record. Numbers need to be unique only within one collection, since both
// the stored key and record equality include the parent name.
void QuestsCollection::OnValidate() {
    const std::string name = Name();
    std::unordered_set<std::int32_t> ids;
    for (std::size_t i = 0; i < _quests.size(); ++i) {
        QuestData& quest = _quests[i];
        const std::string where = "_quests/" + std::to_string(i) + ": ";
        if (quest._id < 0) throw std::invalid_argument(where + "_id is missing (a record needs a number of 0 or more)");
        if (!ids.insert(quest._id).second)
            throw std::invalid_argument(where + "_id " + std::to_string(quest._id) + " is used by an earlier record");
        if (!IsNamedState(quest._defaultState))
            throw std::invalid_argument(where + "_defaultState " +
                                        std::to_string(static_cast<std::int32_t>(quest._defaultState)) +
                                        " is not 0, 1, 2, 4 or 8");
        if (quest._scene.IsEmpty()) throw std::invalid_argument(where + "_scene is empty");
        // An asset made in code has no file to name it.
        if (name.empty()) continue;
        if (!quest._parentName.empty() && quest._parentName != name)
            throw std::invalid_argument(where + "_parentName \"" + quest._parentName +
                                        "\" is not the collection's name \"" + name + "\"");
        // An empty parent name is filled in here, which has to happen before any state is loaded
        // or saved, because PrefsKey is built from it.
        quest._parentName = name;
    }
}

void QuestsCollection::InitializeAllData(std::vector<QuestsCollection*> collections) {
    s_collections = std::move(collections);
    // The old pointer may lead into a collection that is no longer in the list.
    s_currentData = nullptr;
}

void QuestsCollection::LoadAllData(const Engine::PreferenceStore& store, Engine::Trace* trace) {
    for (QuestsCollection* collection : s_collections)
        for (QuestData& quest : collection->_quests) {
            const bool stored = quest.LoadData(store);
            if (trace)
                trace->Write("quest.states", nlohmann::json{{"key", quest.PrefsKey()},
                                                            {"state", static_cast<std::int32_t>(quest.State())},
                                                            {"stored", stored}});
        }
}

void QuestsCollection::SaveAllData(Engine::PreferenceStore& store) {
    for (QuestsCollection* collection : s_collections)
        for (QuestData& quest : collection->_quests) quest.SaveData(store);
}

void QuestsCollection::LoadQuest(QuestData* questData) {
    if (!questData) {
        Engine::Log::Error("QuestsCollection.LoadQuest: no quest record was given; nothing loads");
        return;
    }
    // This check also gives the one after ChangeScene its meaning: with no change under way before
    // the call, IsLoading afterwards shows that this request was accepted.
    if (SceneChanger::IsLoading()) {
        Engine::Log::Warning("QuestsCollection.LoadQuest: a scene change is under way; " + Describe(*questData) +
                             " is not loaded");
        return;
    }
    SceneChanger::ChangeScene(questData->Scene().path);
    // A refused change leaves the record being played as it was.
    if (!SceneChanger::IsLoading()) return;
    // Set before the event, so a listener that asks for CurrentData gets the new record.
    s_currentData = questData;
    OnCurrentChanged(*questData);
}

// Searches in collection order, then record order, and the first Applied record wins. If record 1
// is both Applied and current, it becomes Completed, record 2 becomes Applied and record 2 is
// loaded. If record 1 was already completed during play, record 2 is the Applied one found and is
// loaded directly.
void QuestsCollection::LoadNextQuest() {
    QuestData* applied = nullptr;
    for (QuestsCollection* collection : s_collections) {
        for (QuestData& quest : collection->_quests)
            if (quest.State() == QuestState::Applied) {
                applied = &quest;
                break;
            }
        if (applied) break;
    }
    if (!applied) return;
    // Tested here as well as in LoadQuest, because by then the record could already be completed,
    // and the story would have advanced with no level loaded.
    if (SceneChanger::IsLoading()) {
        Engine::Log::Warning("QuestsCollection.LoadNextQuest: a scene change is under way; " + Describe(*applied) +
                             " stays as it is");
        return;
    }
    QuestData* taken = applied;
    if (s_currentData && *applied == *s_currentData) {
        // SetState also makes the next record Applied, so if its scene change is refused, a later
        // call finds that record and tries again.
        applied->SetState(QuestState::Completed);
        taken = applied->NextQuest();
        if (!taken) return;  // the end of the chain
    }
    LoadQuest(taken);
}

}  // namespace Velkor::QuestSystem
