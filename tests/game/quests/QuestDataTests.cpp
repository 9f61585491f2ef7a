/*
 * Checks quest records on their way from JSON files to the preference store and back. The
 * fixture's tests write a small content tree to a temporary folder and load collections from it
 * through the world's content library. The list given to InitializeAllData() is shared static
 * state: LoadAllData() and SaveAllData() work on it, so it must be set before them and emptied
 * after a test. Other tests need no list and look at completion, references, equality or load
 * errors right after loading. The last one validates a whole content tree without a world or a
 * store.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/Validation.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/quests/QuestsCollection.h"

using namespace Velkor::QuestSystem;

namespace {

// A content root on disk that lives as long as the object. The path depends only on the process
// id, so one process may have just one Folder at a time: a second would wipe the first.
struct Folder {
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("velkor_quest_data_" + std::to_string(getpid()));
    Folder() {
        std::filesystem::remove_all(root);
        // The build lists both scenes that the records below name, and both exist as minimal
        // files.
        Write("build.json", R"({"scenes": ["levels/A.json", "levels/B.json"]})");
        Write("levels/A.json", R"({"$type": "Scene"})");
        Write("levels/B.json", R"({"$type": "Scene"})");
    }
    ~Folder() { std::filesystem::remove_all(root); }
    // An output stream does not create folders, so the parents are made first. The stream is a
    // temporary, closed at the end of its statement, so the text is complete on disk before a load
    // reads it.
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
};

// A chain 0 -> 1 -> 2 in quests/Story.json; 2 ends it.
constexpr const char* kStory = R"({"$type": "QuestsCollection", "_quests": [
    {"_id": 0, "_scene": "levels/A.json", "_defaultState": 4, "_nextQuest": {"QuestsCollection": "quests/Story.json", "QuestDataId": 1}},
    {"_id": 1, "_scene": "levels/B.json", "_defaultState": 1, "_nextQuest": {"QuestsCollection": "quests/Story.json", "QuestDataId": 2}},
    {"_id": 2, "_scene": "levels/A.json", "_defaultState": 2}]})";

// The member order matters. Open() needs the folder's path, so the folder is built first, and
// since members are destroyed in reverse, the store is closed before its folder is deleted.
struct QuestFixture : ::testing::Test {
    Folder folder;
    Engine::World world;
    Engine::PreferenceStore store = Open();

    // Throws because it runs as a member initializer and must return a store, which an ASSERT
    // cannot do. The test framework reports the exception as a failure.
    Engine::PreferenceStore Open() {
        auto opened = Engine::PreferenceStore::Open(folder.root / "store.sqlite");
        if (!opened) throw std::runtime_error(opened.Error());
        return std::move(opened).Value();
    }
    // Writes the file and then loads it, so a test gets exactly the text it passes in. The result
    // is null when the content is refused, and the reason goes to the status if one is given.
    QuestsCollection* Load(const std::string& path, const std::string& text, Engine::LoadStatus* status = nullptr) {
        folder.Write(path, text);
        world.Module<Engine::ContentLibrary>().SetRoot(folder.root);
        return world.Module<Engine::ContentLibrary>().LoadAsset<QuestsCollection>(path, status);
    }
    // Runs before the fixture's members are destroyed, so the static list lets go of the
    // collections while the world still exists.
    void TearDown() override { QuestsCollection::InitializeAllData({}); }
};

// Covers the three cases of loading, which are a stored state, a stored number that is not a
// state, and nothing stored. It then shows that a state set in memory reaches the store only
// through SaveAllData().
TEST_F(QuestFixture, StoredStatesRoundTripAndOnlyTheSavePointWritesThem) {
    QuestsCollection* story = Load("quests/Story.json", kStory);
    ASSERT_NE(story, nullptr);
    // "Story" comes from the file's name and the 1 from the record's _id.
    EXPECT_EQ(story->Quests()[1].PrefsKey(), "Story:QuestData:State:1");
    store.SetInt("Story:QuestData:State:1", 8);
    store.SetInt("Story:QuestData:State:2", 3);  // not one state: used unchanged
    store.Save();
    // LoadAllData() takes no collections itself, so the list has to be set first.
    QuestsCollection::InitializeAllData({story});
    QuestsCollection::LoadAllData(store);
    EXPECT_EQ(story->Quests()[0].State(), QuestState::Applied);  // nothing stored: the default
    EXPECT_EQ(story->Quests()[1].State(), QuestState::Completed);
    EXPECT_EQ(static_cast<int>(story->Quests()[2].State()), 3);

    // The record goes from 4 to 2 in memory only. The missing key also shows that loading did not
    // write the default for a record without a stored state.
    story->Quests()[0].SetState(QuestState::Opened);
    EXPECT_FALSE(store.HasKey("Story:QuestData:State:0"));
    QuestsCollection::SaveAllData(store);
    EXPECT_EQ(store.GetInt("Story:QuestData:State:0"), 2);
    EXPECT_EQ(store.GetInt("Story:QuestData:State:1"), 8);  // written even though unchanged
    EXPECT_EQ(store.GetInt("Story:QuestData:State:2"), 3);
}

// A state of the wrong type must not stop the game or be lost. Loading logs an error and uses the
// default. Saving puts the number under the key and moves the old text to the same key with
// ".damaged" added.
TEST_F(QuestFixture, TextUnderAQuestKeyIsDamagedProgressKeptAsideAtTheNextSave) {
    QuestsCollection* story = Load("quests/Story.json", kStory);
    ASSERT_NE(story, nullptr);
    store.SetString("Story:QuestData:State:0", "Completed");
    store.Save();
    std::vector<std::string> errors;
    // The lambda refers to the list above, which is declared first and so outlives the
    // subscription. The text is copied into a string of its own.
    auto connection = Engine::Log::OnLine().SubscribeScoped([&](const Engine::LogLine& line) {
        if (line.level == Engine::LogLevel::Error) errors.emplace_back(line.text);
    });
    QuestsCollection::InitializeAllData({story});
    QuestsCollection::LoadAllData(store);
    // One error for three records: the two without a stored value are normal and log nothing.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Story:QuestData:State:0\" is not a number"), std::string::npos) << errors[0];
    EXPECT_EQ(story->Quests()[0].State(), QuestState::Applied);

    QuestsCollection::SaveAllData(store);
    // SaveAllData() changes only the store object, and this call writes it out. The keys it
    // reports as written must include the one set aside.
    const Engine::PreferenceSave saved = store.Save();
    ASSERT_TRUE(saved.Ok()) << saved.error;
    EXPECT_EQ(store.GetInt("Story:QuestData:State:0"), 4);
    EXPECT_EQ(store.GetString("Story:QuestData:State:0.damaged"), "Completed");
    EXPECT_NE(std::find(saved.written.begin(), saved.written.end(), "Story:QuestData:State:0.damaged"),
              saved.written.end());
}

// Setting a record to Completed sets its successor to Applied, one link far. The states start as
// 4, 1, 2 and no list is registered, since the links come from the loaded references alone.
TEST_F(QuestFixture, CompletingAppliesOnlyTheNextRecordWhateverItWas) {
    QuestsCollection* story = Load("quests/Story.json", kStory);
    ASSERT_NE(story, nullptr);
    std::vector<QuestData>& q = story->Quests();
    q[1].SetState(QuestState::Completed);  // makes 2 Applied
    q[2].SetState(QuestState::Completed);  // the end of the chain: only itself
    EXPECT_EQ(q[2].State(), QuestState::Completed);
    q[1].SetState(QuestState::None);
    // Record 1 becomes Applied, not Completed, so it passes nothing on and record 2 keeps its 8.
    q[0].SetState(QuestState::Completed);
    EXPECT_EQ(q[1].State(), QuestState::Applied);
    EXPECT_EQ(q[2].State(), QuestState::Completed);  // not carried down the chain
    q[0].SetState(QuestState::Completed);
    EXPECT_EQ(q[1].State(), QuestState::Applied);
    q[1].SetState(QuestState::Completed);
    // Record 0 was already Completed. Setting it again still runs the step for its successor,
    // which falls from 8 back to 4.
    q[0].SetState(QuestState::Completed);
    EXPECT_EQ(q[1].State(), QuestState::Applied);  // even over a completed one
}

// A reference keeps the last record it found. An unknown number leaves that record in place, but
// taking the collection away drops it.
TEST_F(QuestFixture, ReferenceForgetsWithoutACollectionAndKeepsTheLastForAnUnknownNumber) {
    QuestsCollection* story = Load("quests/Story.json", kStory);
    ASSERT_NE(story, nullptr);
    QuestDataReference reference;
    EXPECT_EQ(reference.GetQuestData(), nullptr);
    reference.SetQuestsCollection(story);
    reference.SetQuestDataId(2);
    EXPECT_EQ(reference.GetQuestData(), &story->Quests()[2]);
    reference.SetQuestDataId(7);
    EXPECT_EQ(reference.GetQuestData(), &story->Quests()[2]);
    reference.SetQuestsCollection(nullptr);
    EXPECT_EQ(reference.GetQuestData(), nullptr);
    // The number is still 7, which the collection does not have, and no earlier record is left to
    // fall back on.
    reference.SetQuestsCollection(story);
    EXPECT_EQ(reference.GetQuestData(), nullptr);  // the cache went with the collection
}

// Two records are equal when their keys are, that is, the collection's name and the _id. Scene,
// default state and folder do not count: the first two differ in these and are equal, while the
// third copies the first one's record under another name and is not.
TEST_F(QuestFixture, CollectionsOfOneNameShareKeysAndTheirRecordsAreEqual) {
    QuestsCollection* a = Load("quests/a/Story.json", R"({"$type": "QuestsCollection", "_quests": [
        {"_id": 3, "_scene": "levels/A.json", "_defaultState": 1}]})");
    QuestsCollection* b = Load("quests/b/Story.json", R"({"$type": "QuestsCollection", "_quests": [
        {"_id": 3, "_parentName": "Story", "_scene": "levels/B.json", "_defaultState": 2}]})");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Quests()[0].PrefsKey(), b->Quests()[0].PrefsKey());
    EXPECT_TRUE(a->Quests()[0] == b->Quests()[0]);
    QuestsCollection* other = Load("quests/Other.json", R"({"$type": "QuestsCollection", "_quests": [
        {"_id": 3, "_scene": "levels/A.json", "_defaultState": 1}]})");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(a->Quests()[0] == other->Quests()[0]);
}

// Each case breaks one rule. The load must return null and its message must name the place and the
// cause.
TEST_F(QuestFixture, BrokenRecordsAreContentErrors) {
    // The records text goes between the brackets of the _quests array, so a case may hold one
    // record or several.
    struct Case {
        const char* records;
        const char* error;
    };
    // A default of 3 is refused here although a stored 3 is used unchanged: content has to name a
    // single state or 0.
    const Case cases[] = {
        {R"({"_scene": "levels/A.json", "_defaultState": 1})", "_quests/0: _id is missing"},
        {R"({"_id": 1, "_scene": "levels/A.json", "_defaultState": 1}, {"_id": 1, "_scene": "levels/A.json", "_defaultState": 1})",
         "_quests/1: _id 1 is used by an earlier record"},
        {R"({"_id": 1, "_scene": "levels/A.json", "_defaultState": 3})", "_quests/0: _defaultState 3 is not 0, 1, 2, 4 or 8"},
        {R"({"_id": 1, "_defaultState": 1})", "_quests/0: _scene is empty"},
        {R"({"_id": 1, "_parentName": "Tale", "_scene": "levels/A.json", "_defaultState": 1})",
         "_parentName \"Tale\" is not the collection's name \"Broken"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A folder per case gives every load a path of its own, while the file's name stays
        // Broken, which the last case's message quotes.
        const std::string path = "quests/" + std::to_string(n++) + "/Broken.json";
        Engine::LoadStatus status;
        EXPECT_EQ(Load(path, std::string(R"({"$type": "QuestsCollection", "_quests": [)") + c.records + "]}", &status),
                  nullptr);
        EXPECT_NE(status.Message().find(c.error), std::string::npos) << status.Message();
    }
    // The counterpart to the cases above: a record with _id 0, default 0 and no successor is
    // valid, so neither zero is taken for a missing value.
    Engine::LoadStatus status;
    EXPECT_NE(Load("quests/Fine.json", R"({"$type": "QuestsCollection", "_quests": [
        {"_id": 0, "_scene": "levels/A.json", "_defaultState": 0}]})", &status), nullptr) << status.Message();
}

}  // namespace

namespace {

// Two mistakes a single file cannot always show are found across the tree. Record 0 points to a
// record 7 that does not exist, and two files in different folders share the name QuestTest and so
// would share their keys. An empty collection clashes as well.
TEST(QuestContent, ValidateNamesAReferenceToNoRecordAndTwoCollectionsOfOneName) {
    Folder folder;
    folder.Write("quests/tests/QuestTest.json", R"({"$type": "QuestsCollection", "_quests": [
        {"_id": 0, "_scene": "levels/A.json", "_defaultState": 1, "_nextQuest": {"QuestsCollection": "quests/tests/QuestTest.json", "QuestDataId": 7}},
        {"_id": 1, "_scene": "levels/B.json", "_defaultState": 1, "_nextQuest": {"QuestsCollection": "quests/tests/QuestTest.json", "QuestDataId": 0}}]})");
    folder.Write("quests/more/QuestTest.json", R"({"$type": "QuestsCollection", "_quests": []})");
    std::vector<Engine::ContentError> errors;
    EXPECT_FALSE(Engine::ValidateContentTree(folder.root, errors));
    // Joined into one text, so the searches do not depend on the order of the errors and a failure
    // prints them together.
    std::string all;
    for (const Engine::ContentError& e : errors) all += e.ToString() + "\n";
    EXPECT_NE(all.find("quests/tests/QuestTest.json#/_quests/0/_nextQuest/QuestDataId"), std::string::npos) << all;
    EXPECT_NE(all.find("no quest record 7 in quests/tests/QuestTest.json (it has 0, 1)"), std::string::npos) << all;
    // At the later file, naming the earlier one.
    EXPECT_NE(all.find("quests/tests/QuestTest.json#/_quests: quest collection \"QuestTest\" has the name of "
                       "quests/more/QuestTest.json"),
              std::string::npos)
        << all;
    // Exactly two, so record 1's link back to record 0 is accepted: a loop in a chain is no error
    // here.
    EXPECT_EQ(errors.size(), 2u) << all;
}

}  // namespace
