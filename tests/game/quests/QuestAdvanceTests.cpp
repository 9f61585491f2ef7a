// Moving the story on through real scene changes, in the game's project over a content folder
// of its own: the shipped content with a build list of small levels and a three-record chain.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/EventListField.h"
#include "engine/content/SceneManager.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/SceneChanger.h"
#include "tests/game/quests/QuestProject.h"

using namespace Velkor;
using namespace Velkor::QuestSystem;

namespace {

// The step handed to the world for a frame.
constexpr float kFrame = 1.0f / 60.0f;

// One text serves levels a, b and c, so a test tells them apart by the active scene's name and the
// traced path. The road's event list is wired to NextScene on the same object, which is the call
// under test.
constexpr const char* kLevel = R"({"$type": "Scene", "objects": [
    {"name": "Context", "components": [{"$type": "SceneContext", "Installers": [{"$ref": "Context", "$component": "LevelInstaller"}]}, {"$type": "LevelInstaller", "_zombieStats": "stats/Zombie.json"}]},
    {"name": "Road", "components": [{"$type": "SceneChangerBehaviour"}, {"$type": "RoadEnd", "_onReached": [
        {"target": {"$ref": "Road", "$component": "SceneChangerBehaviour"}, "method": "NextScene"}]}]}]})";

// The end of a level's road, as a trigger's event list would call it.
struct RoadEnd final : Engine::Reflected<> {
    Engine::EventList<> _onReached;
    // The name given here has to match the "_onReached" key in the level text above.
    void Reflect(Engine::FieldVisitor& v) { v.Field("_onReached", _onReached); }
};
// Registers the type during static initialization, before a test loads a level that names
// "RoadEnd" as a component type.
const auto kRoadEnd = Engine::RegisterType<RoadEnd>();

// 0 (in b) -> 1 (in c) -> 2 (in b), which ends the chain.
constexpr const char* kStory = R"({"$type": "QuestsCollection", "_quests": [
    {"_id": 0, "_scene": "levels/b.json", "_defaultState": 1, "_nextQuest": {"QuestsCollection": "quests/Story.json", "QuestDataId": 1}},
    {"_id": 1, "_scene": "levels/c.json", "_defaultState": 1, "_nextQuest": {"QuestsCollection": "quests/Story.json", "QuestDataId": 2}},
    {"_id": 2, "_scene": "levels/b.json", "_defaultState": 1}]})";

struct Content : Testing::ContentCopy {
    Content() : ContentCopy("velkor_quest_advance") {
        // Both scenes that the story's records point to are in this list, along with level a,
        // where the tests start.
        Write("build.json", R"({"scenes": ["levels/boot.json", "levels/a.json", "levels/b.json", "levels/c.json"]})");
        for (const char* level : {"levels/a.json", "levels/b.json", "levels/c.json"}) Write(level, kLevel);
        Write("quests/Story.json", kStory);
    }
};

// Starts a fresh project for a test, standing in level a, which no record of the story uses. A
// change to b or c therefore comes from the story.
struct QuestAdvanceTest : ::testing::Test, Testing::QuestProject {
    Content content;
    QuestsCollection* story = nullptr;

    void SetUp() override {
        Start(content);
        Engine::World& world = project->world;
        ASSERT_TRUE(world.Module<Engine::SceneManager>().LoadSceneNow("levels/a.json")->IsDone());
        world.Step(kFrame);
        story = world.Module<Engine::ContentLibrary>().LoadAsset<QuestsCollection>("quests/Story.json");
        ASSERT_TRUE(story);
        // Gives the collection functions, which are static, this story to work on. It comes after
        // the load, as it needs the collection itself.
        QuestsCollection::InitializeAllData({story});
    }
    void TearDown() override { Stop(); }

    // Invokes the road's event list as a trigger would. The scene is compared as well as the name,
    // because all three levels have an object called "Road"; empty slots in the object list are
    // skipped.
    void WalkTheRoad() {
        for (Engine::GameObject* go : project->world.Objects())
            if (go && go->Name() == "Road" && go->GetScene() == &project->world.ActiveScene())
                return go->GetComponent<RoadEnd>()->_onReached.Invoke();
        FAIL() << "the active scene has no road";
    }
    // The id must exist in the story, since the result of Find() is dereferenced unchecked.
    QuestData& Record(int id) { return *story->Find(id); }
    std::vector<int> States() {
        std::vector<int> states;
        for (const QuestData& quest : story->Quests()) states.push_back(static_cast<int>(quest.State()));
        return states;
    }
    // Takes at most as many states as the story has records; the index isn't checked.
    void SetStates(const std::vector<int>& states) {
        // In record order: a later record's own state wins over what completing an earlier one set.
        for (std::size_t i = 0; i < states.size(); ++i) story->Quests()[i].SetState(static_cast<QuestState>(states[i]));
    }
    // Ten frames are the limit, so a change that never finishes fails the test instead of hanging
    // it.
    void FinishChange() {
        for (int i = 0; i < 10 && SceneChanger::IsLoading(); ++i) project->world.Step(kFrame);
        ASSERT_FALSE(SceneChanger::IsLoading());
    }
    /// The paths of the accepted scene changes traced since the last call.
    std::vector<std::string> Changes() {
        std::vector<std::string> paths;
        std::istringstream lines(traced.str());
        for (std::string line; std::getline(lines, line);)
            if (auto json = nlohmann::json::parse(line); json["kind"] == "scene.change" && json["accepted"] == true)
                paths.push_back(json["path"]);
        // Emptying the buffer is what limits the next call to new changes. Tests also call this
        // just to throw away what their setup traced.
        traced.str("");
        return paths;
    }
};

// Walks the road from different story states. In the second case record 0 is current and applied
// (4): it becomes completed (8), record 1 goes from 1 to 4 and its level c is loaded. In the
// third, record 0 is already 8, so record 1 is simply taken up and no state changes.
TEST_F(QuestAdvanceTest, NextSceneMovesOnFromTheFirstAppliedRecord) {
    struct Case {
        const char* name;
        std::vector<int> states;
        int current;  // -1: nothing played yet
        std::vector<int> states_after;
        int current_after;
        std::vector<std::string> changes;
    };
    const std::vector<Case> cases = {
        {"two applied: the first", {4, 1, 4}, -1, {4, 1, 4}, 0, {"levels/b.json"}},
        {"the current one applied: completed, the next loaded", {4, 1, 1}, 0, {8, 4, 1}, 1, {"levels/c.json"}},
        {"completed by its level: the record made applied", {8, 4, 1}, 0, {8, 4, 1}, 1, {"levels/c.json"}},
        {"none applied: nothing", {8, 8, 2}, 1, {8, 8, 2}, 1, {}},
        {"end of the chain: completed, nothing loaded", {8, 8, 4}, 2, {8, 8, 8}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one project and one story, so the data is initialized again for each.
        QuestsCollection::InitializeAllData({story});
        if (c.current >= 0) {
            // Makes the record current by really loading its level. The states are written
            // afterwards, so whatever the load did to them is replaced by the case's own.
            QuestsCollection::LoadQuest(&Record(c.current));
            FinishChange();
        }
        SetStates(c.states);
        // Drops the change made by the setup above, leaving the road's own to be compared.
        Changes();

        WalkTheRoad();
        EXPECT_EQ(States(), c.states_after);
        ASSERT_TRUE(QuestsCollection::CurrentData());
        EXPECT_EQ(QuestsCollection::CurrentData()->Id(), c.current_after);
        EXPECT_EQ(Changes(), c.changes);
        // Lets a started change finish, since the next case's LoadQuest() would be refused while
        // one is under way.
        FinishChange();
    }
}

// Both calls would otherwise have an effect: record 0 is current and applied, so moving on would
// complete it, and record 2 could be loaded.
TEST_F(QuestAdvanceTest, WhileASceneChangeIsUnderWayNeitherCallChangesAnythingAndBothWarn) {
    QuestsCollection::LoadQuest(&Record(0));
    FinishChange();
    SetStates({4, 1, 1});
    // The change is under way as soon as this returns, and no frame is stepped until the checks
    // are done, so it can't finish in between.
    SceneChanger::ChangeScene("levels/a.json");
    ASSERT_TRUE(SceneChanger::IsLoading());
    Changes();

    const Engine::LogCapture log;
    QuestsCollection::LoadNextQuest();
    QuestsCollection::LoadQuest(&Record(2));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "QuestsCollection.LoadNextQuest: a scene change is under way; quest record 0 of "
                               "\"Story\" stays as it is",
                               "QuestsCollection.LoadQuest: a scene change is under way; quest record 2 of "
                               "\"Story\" is not loaded"}));
    EXPECT_EQ(States(), (std::vector<int>{4, 1, 1})) << "the loading record is not completed before its level exists";
    EXPECT_EQ(QuestsCollection::CurrentData(), &Record(0));
    EXPECT_EQ(Changes(), std::vector<std::string>{});
    // The change that was running is carried through untouched, so the world ends up in level a
    // and not in a level of the story.
    FinishChange();
    EXPECT_EQ(project->world.ActiveScene().Name(), "a");
}

// Loading a record makes it current and brings up its scene. A null record is logged as an error
// and the current one stays.
TEST_F(QuestAdvanceTest, ALoadedRecordIsPlayedInItsScene) {
    QuestsCollection::LoadQuest(&Record(1));
    FinishChange();
    EXPECT_EQ(project->world.ActiveScene().Name(), "c");
    EXPECT_EQ(QuestsCollection::CurrentData(), &Record(1));

    const Engine::LogCapture log;
    QuestsCollection::LoadQuest(nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "QuestsCollection.LoadQuest: no quest record was given"));
    EXPECT_EQ(QuestsCollection::CurrentData(), &Record(1));
}

}  // namespace
