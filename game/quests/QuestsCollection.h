#pragma once
/// The story's quest records, their stored states and the record being played.
///
/// Each record's state is one integer in the preference store under its `PrefsKey`; from start-up
/// on the in-memory state is the truth and the store is rewritten only at the save points. A text
/// found under a quest key is damaged progress: the record starts from its default state and the
/// text is kept under "<key>.damaged" by the next save.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/content/Reflection.h"
#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "game/quests/QuestState.h"

namespace Engine {
class PreferenceStore;
class Trace;
}

namespace Velkor::QuestSystem {

class QuestData;
class QuestManager;
class QuestsCollection;

class QuestDataReference {
public:
    void Reflect(Engine::FieldVisitor& v);

    QuestsCollection* GetQuestsCollection() const;
    void SetQuestsCollection(QuestsCollection* collection);
    std::int32_t QuestDataId() const { return _questDataId; }
    void SetQuestDataId(std::int32_t id) { _questDataId = id; }
    /// The stored number itself, for content checks to find where it was read.
    const std::int32_t& QuestDataIdField() const { return _questDataId; }

    /// The record `QuestDataId` names in the collection; with no collection, none (and the last
    /// resolved one is forgotten); with a number that matches nothing, the last one resolved.
    QuestData* GetQuestData();

private:
    Engine::Ref<QuestsCollection> _questsCollection;
    std::int32_t _questDataId = 0;
    QuestData* _questData = nullptr;
};

class QuestData {
public:
    void Reflect(Engine::FieldVisitor& v);

    std::int32_t Id() const { return _id; }
    const std::string& ParentName() const { return _parentName; }
    const Engine::SceneReference& Scene() const { return _scene; }
    /// The manager that runs the record: on a template's root, or none when the level has its own.
    QuestSystem::QuestManager* QuestManager() const;
    QuestState State() const { return _state; }
    QuestState DefaultState() const { return _defaultState; }
    /// Resolved anew on every read.
    QuestData* NextQuest() { return _nextQuest.GetQuestData(); }
    QuestDataReference& NextQuestReference() { return _nextQuest; }
    /// "<collection>:QuestData:State:<id>".
    std::string PrefsKey() const;

    /// Completing a record makes the next one `Applied` (directly: the rule does not run down the chain).
    void SetState(QuestState state);
    /// The stored state, or the default when nothing (or damaged text) is stored. True when the
    /// stored value was taken.
    bool LoadData(const Engine::PreferenceStore& store);
    /// Writes the state (and damaged text found at load) without flushing the store.
    void SaveData(Engine::PreferenceStore& store);

    friend bool operator==(const QuestData& a, const QuestData& b) {
        return a._parentName == b._parentName && a._id == b._id;
    }

    // Authored fields.
    std::int32_t _id = -1;
    std::string _parentName;
    Engine::SceneReference _scene;
    Engine::Ref<QuestSystem::QuestManager> _questManager;
    QuestState _defaultState = QuestState::None;
    QuestDataReference _nextQuest;

private:
    QuestState _state = QuestState::None;
    std::optional<std::string> _damaged;  // the text found under the key, until it is saved aside
};

class QuestsCollection final : public Engine::DataAsset {
public:
    void Reflect(Engine::FieldVisitor& v) { v.Field("_quests", _quests); }
    /// Names the records' collection and checks their numbers, states and scenes.
    void OnValidate() override;

    /// The file name without its extension: the scope of the records' stored keys.
    std::string Name() const;
    std::vector<QuestData>& Quests() { return _quests; }
    const std::vector<QuestData>& Quests() const { return _quests; }
    /// The first record numbered `id`, or null.
    QuestData* Find(std::int32_t id);

    static QuestData* CurrentData() { return s_currentData; }
    /// A record's state changed (from, to); the record after a completed one is told too.
    static inline Engine::Event<const QuestData&, QuestState, QuestState> OnStateChanged;
    /// `CurrentData` became this record.
    static inline Engine::Event<const QuestData&> OnCurrentChanged;
    static const std::vector<QuestsCollection*>& Collections() { return s_collections; }

    /// The collections every later walk covers, in the order given (asset-path order). Forgets the
    /// current record.
    static void InitializeAllData(std::vector<QuestsCollection*> collections);
    /// With a trace, one `quest.states` line per record says what it started from.
    static void LoadAllData(const Engine::PreferenceStore& store, Engine::Trace* trace = nullptr);
    static void SaveAllData(Engine::PreferenceStore& store);

    /// Makes `questData` the current record and changes to its scene. While a scene change is
    /// under way nothing changes (a warning names the record): the loading level would otherwise
    /// run a manager made for another scene.
    static void LoadQuest(QuestData* questData);
    /// Moves the story on from the first `Applied` record: when it is the one being played it is
    /// completed and the record after it is loaded, otherwise it is loaded itself.
    static void LoadNextQuest();

    std::vector<QuestData> _quests;

private:
    static QuestData* s_currentData;
    static std::vector<QuestsCollection*> s_collections;
};

}  // namespace Velkor::QuestSystem
