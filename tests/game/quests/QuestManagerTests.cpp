// A level's quest manager in the game's project, over levels of its own with a small quest kind
// that completes when told to, so that every step of the manager is seen through real wiring.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Graphics.h"
#include "game/core/GameInstaller.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerLeveling.h"
#include "game/quests/QuestContext.h"
#include "game/quests/QuestManager.h"
#include "game/quests/QuestsCollection.h"
#include "game/ui/GameUI.h"
#include "game/ui/SceneChanger.h"
#include "tests/game/quests/QuestProject.h"

using namespace Velkor;
using namespace Velkor::QuestSystem;
using Strings = std::vector<std::string>;

namespace {

// Plays a level's quest manager from the level's start to its reward, in levels written as JSON
// into a content folder of the test's own. The JSON builders nest, quest into manager into level,
// and their results are on disk before the fixture opens the project. A test then loads a level,
// ends quests by hand and compares what followed in the call list, the analytics, the trace and
// the log. The call list and the quest collections outlive a single test, so the fixture clears
// the first in `SetUp` and forgets the second in `TearDown`.
constexpr float kFrame = 1.0f / 60.0f;

// Global because the quests are created by the content loader, which leaves a test no chance to
// hand them a place to report to. Entries stay in call order, so one comparison checks both which
// hooks ran and in what order.
Strings g_calls;

// Reached when the test says so; says what the base asks of it.
struct TestQuest final : Engine::Reflected<QuestBase> {
    void Show() override { g_calls.push_back("show " + GetGameObject().Name()); }
    void Hide() override { g_calls.push_back("hide " + GetGameObject().Name()); }
    // Completion is the quest's own report to the base; whatever follows, such as the next quest
    // being shown, is the manager's reaction.
    void Reach() { Done(); }
    void Write(std::string label) { SetLabel(std::move(label)); }

protected:
    void Initialize() override { g_calls.push_back("initialize " + GetGameObject().Name()); }
    void Dispose() override { g_calls.push_back("dispose " + GetGameObject().Name()); }
};
// Registers the type during static initialisation, before any test loads content, so that the
// `$type` "TestQuest" written by `QuestObject` can be resolved.
const auto kTestQuest = Engine::RegisterType<TestQuest>();

// What a test chooses about one quest. With the defaults it waits for the quest before it and uses
// the ordinary banner; {"Barn", false, true} begins hidden along with the level and asks for the
// big banner.
struct Quest {
    std::string name;
    bool mustPreviousComplete = true;
    bool big = false;
};

// Title and label are derived from the name, so the banner shows which quest it is on: "Well"
// gives "Title Well" and "Label Well".
nlohmann::json QuestObject(const Quest& q) {
    return {{"name", q.name},
            {"components",
             {{{"$type", "TestQuest"},
               {"Title", "Title " + q.name},
               {"_label", "Label " + q.name},
               {"MustPreviousComplete", q.mustPreviousComplete},
               {"ViewBigQuestContext", q.big}}}}};
}

// The quests become children of the manager, and `_quests` refers to them by path from the file's
// root: "Quests/Well", or "Outer/Quests/Well" when `parent` is "Outer/". A non-empty `parent` must
// therefore end with a slash.
nlohmann::json ManagerObject(const std::string& name, const std::vector<Quest>& quests, int xp,
                             const std::string& parent = "") {
    // Explicit arrays, since a default json value is null: a manager without quests must write
    // `[]` to be an empty list rather than a missing one.
    nlohmann::json refs = nlohmann::json::array(), children = nlohmann::json::array();
    for (const Quest& q : quests) {
        refs.push_back({{"$ref", parent + name + "/" + q.name}});
        children.push_back(QuestObject(q));
    }
    return {{"name", name},
            {"components",
             {{{"$type", "QuestManager"}, {"_debugLogging", true}, {"_quests", refs}, {"_beginOnAwake", true},
               {"_givenXp", xp}}}},
            {"children", children}};
}

std::string TemplateFile(const nlohmann::json& root) { return nlohmann::json{{"$type", "Template"}, {"root", root}}.dump(); }

// A level: camera, player, HUD, and a manager of its own when one is given.
std::string Level(const nlohmann::json* manager) {
    nlohmann::json installer = {{"$type", "LevelInstaller"}, {"_zombieStats", "stats/Zombie.json"}};
    // The manager stands at the level's root, so its name alone is the whole reference. Without a
    // manager the field is left out, and the level depends on the current record's template.
    if (manager) installer["_questManager"] = {{"$ref", (*manager)["name"]}};
    nlohmann::json objects = {
        {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"components", {{{"$type", "Camera"}}}}},
        {{"name", "Context"},
         {"components",
          {{{"$type", "SceneContext"}, {"Installers", {{{"$ref", "Context"}, {"$component", "LevelInstaller"}}}}},
           installer}}},
        {{"$template", "templates/Player.json"}, {"name", "Player"}},
        {{"$template", "templates/HUD.json"}, {"name", "HUD"}}};
    if (manager) objects.push_back(*manager);
    return nlohmann::json{{"$type", "Scene"}, {"objects", objects}}.dump();
}

// Record 0 is played in the level without a manager, by its template's; record 1 follows it.
constexpr const char* kStory = R"({"$type": "QuestsCollection", "_quests": [
    {"_id": 0, "_scene": "levels/plain.json", "_questManager": {"$template": "templates/quests/Farm.json"},
     "_defaultState": 4, "_nextQuest": {"QuestsCollection": "quests/Story.json", "QuestDataId": 1}},
    {"_id": 1, "_scene": "levels/own.json", "_defaultState": 1}]})";

struct Content : Testing::ContentCopy {
    Content() : ContentCopy("velkor_quest_manager") {
        Write("build.json",
              R"({"scenes": ["levels/boot.json", "levels/own.json", "levels/plain.json", "levels/far.json"]})");
        // The tests below count on this order: Well (0) is current first, Barn (1) and Gate (2)
        // begin hidden, Road (3) waits for Gate. Finishing them all gives 30 experience.
        const nlohmann::json own =
            ManagerObject("Quests", {{"Well"}, {"Barn", false, true}, {"Gate", false}, {"Road"}}, 30);
        Write("levels/own.json", Level(&own));
        Write("levels/plain.json", Level(nullptr));
        // Its one quest lies in another file.
        Write("templates/quests/Elsewhere.json", TemplateFile(QuestObject({"Far"})));
        // Built without quests, then given a template reference as its only entry, so the quest it
        // names never becomes an object of the level.
        nlohmann::json far = ManagerObject("Quests", {}, 0);
        far["components"][0]["_quests"] = {{{"$template", "templates/quests/Elsewhere.json"}}};
        Write("levels/far.json", Level(&far));
        Write("templates/quests/Farm.json", TemplateFile(ManagerObject("Farm", {{"Field"}}, 50)));
        Write("quests/Story.json", kStory);
    }
};

// The content folder is a member and the project belongs to a base, so by C++ destruction order
// the folder would go first. `TearDown` closes the project before that happens.
struct QuestManagerTest : ::testing::Test, Testing::QuestProject {
    Content content;

    void SetUp() override {
        g_calls.clear();
        Start(content);
    }
    void TearDown() override { Stop(); }

    Engine::World& World() { return project->world; }
    // Steps one frame after loading, so a test starts from a level that has already run. A failed
    // assertion here leaves only this helper, not the test that called it.
    void Load(const char* path) {
        ASSERT_TRUE(World().Module<Engine::SceneManager>().LoadSceneNow(path)->IsDone()) << path;
        World().Step(kFrame);
    }
    // Steps whole frames until their summed time reaches `seconds`; two seconds are about 120
    // steps.
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) World().Step(kFrame);
    }
    // Looked up anew on each call, because loading a level brings another manager: a reference
    // kept from before `Load` must not be used after it.
    QuestManager& Manager() {
        QuestManager* manager = World().FindObjectOfType<QuestManager>();
        EXPECT_TRUE(manager);
        return *manager;
    }
    // Throws for an unknown name, which gtest reports as a failure of the running test. Inside the
    // fixture this name hides the struct `Quest`, so tests write their quest lists with braces.
    TestQuest& Quest(const std::string& name) {
        std::vector<TestQuest*> quests;
        World().FindObjectsOfType(quests, true);
        for (TestQuest* q : quests)
            if (q->GetGameObject().Name() == name) return *q;
        throw std::runtime_error("no quest " + name);
    }
    UI::GameUI& HUD() { return *World().FindObjectOfType<UI::GameUI>(true); }
    std::string Banner() {
        UI::QuestContext& banner = *HUD().QuestContext();
        return banner.Title()->GetText() + " / " + banner.Label()->GetText();
    }
    // Drains the events: each call returns what was sent since the one before, and a call whose
    // result is dropped just discards the setup's events. A progression event becomes its status
    // and names, as in "Complete own Well"; a design event starts with "design".
    Strings Analytics() {
        Strings out;
        for (const Engine::AnalyticsEvent& e : project->analytics.Events()) {
            if (e.kind == Engine::AnalyticsEvent::Kind::Initialize) continue;
            std::string line = e.kind == Engine::AnalyticsEvent::Kind::Design
                                   ? "design"
                                   : std::string(Engine::ProgressionStatusName(e.status));
            for (const std::string& name : e.names) line += " " + name;
            out.push_back(line);
        }
        project->analytics.Clear();
        return out;
    }
};

TEST_F(QuestManagerTest, PlaysTheQuestsInOrderAndCompletesTheLevelOnce) {
    Load("levels/own.json");
    QuestManager& manager = Manager();
    EXPECT_EQ(manager.QuestData(), nullptr) << "a level with its own manager is played for no record";
    EXPECT_EQ(Analytics(), (Strings{"Start own"})) << "the first manager of a run sends no restart";
    EXPECT_EQ(g_calls, (Strings{"initialize Barn", "initialize Gate", "initialize Well", "show Well"}))
        << "quests that need not wait begin hidden, before the first";
    EXPECT_FALSE(Quest("Road").Enabled());
    EXPECT_EQ(Traced("quest.begin"), (std::vector<nlohmann::json>{{{"quest", "Barn"}, {"index", 1}, {"hidden", true}},
                                                                   {{"quest", "Gate"}, {"index", 2}, {"hidden", true}},
                                                                   {{"quest", "Well"}, {"index", 0}, {"hidden", false}}}));
    Run(2.0f);
    EXPECT_EQ(Banner(), "Title Well / Label Well");

    // The label of the current quest goes to the banner at once; another quest's does not.
    Quest("Well").Write("Kill 3 zombies.");
    // The text is kept although it is not shown: it appears further down, once Barn is the current
    // quest.
    Quest("Barn").Write("not shown");
    EXPECT_EQ(Banner(), "Title Well / Kill 3 zombies.");

    g_calls.clear();
    // Captured from just before the completion, because the comparison below is with the complete
    // list of logged texts.
    const Engine::LogCapture log;
    Quest("Well").Reach();
    EXPECT_EQ(log.Texts(), (Strings{"QUESTMANAGER: COMPLETED::Well"}));
    EXPECT_EQ(g_calls, (Strings{"hide Well", "dispose Well", "show Barn"})) << "Barn, begun hidden, is only shown";
    EXPECT_EQ(manager.CurrentStep(), 1);
    Run(0.05f);
    EXPECT_TRUE(HUD().BigQuestContext()->GetGameObject().ActiveSelf()) << "Barn asks for the big banner";
    Run(3.0f);
    EXPECT_EQ(Banner(), "Title Barn / not shown");

    // Read before the last three completions, so the difference of 30 shows that the reward comes
    // once for the level and not once per quest.
    const std::int32_t xp = GameInstaller::PlayerLeveling->AllLevelsXp();
    Quest("Barn").Reach();
    EXPECT_FALSE(HUD().BigQuestContext()->GetGameObject().ActiveSelf()) << "a completion closes the big banner";
    Quest("Gate").Reach();
    Quest("Road").Reach();
    EXPECT_EQ(GameInstaller::PlayerLeveling->AllLevelsXp(), xp + 30);
    // The last quest stays current after the level is complete; the manager does not step past the
    // end of its list.
    EXPECT_EQ(manager.Current(), &Quest("Road"));
    // Nothing was drained since the level's start, so Well's event from earlier is here too. The
    // last line has no quest name: it is the level's own completion.
    EXPECT_EQ(Analytics(), (Strings{"Complete own Well", "Complete own Barn", "Complete own Gate",
                                    "Complete own Road", "Complete own"}));
}

TEST_F(QuestManagerTest, AQuestFurtherOnCompletingEarlyEndsTheOnesBeforeItAndBecomesCurrent) {
    Load("levels/own.json");
    int wellCompleted = 0, barnCompleted = 0;
    Quest("Well").OnComplete.AddListener([&] { ++wellCompleted; });
    Quest("Barn").OnComplete.AddListener([&] { ++barnCompleted; });
    // Discards "Start own", so that only events caused by the early completion are compared.
    Analytics();
    g_calls.clear();

    // Gate is index 2 while Well, index 0, is current. The manager ends Well and Barn, and since
    // Gate is already complete it moves on to Road, index 3. Gate's event is sent before those of
    // the quests it skipped.
    Quest("Gate").Reach();
    EXPECT_EQ(wellCompleted, 1) << "the current quest ends with its OnComplete";
    EXPECT_EQ(barnCompleted, 0) << "a skipped active quest ends silently";
    EXPECT_FALSE(Quest("Barn").IsActive());
    EXPECT_EQ(Manager().Current(), &Quest("Road"));
    EXPECT_TRUE(Quest("Road").IsActive());
    EXPECT_EQ(Analytics(), (Strings{"Complete own Gate", "Complete own Well", "Complete own Barn"}))
        << "every skipped quest sends its own Complete";
    EXPECT_EQ(Traced("quest.end").back(), (nlohmann::json{{"quest", "Barn"}, {"silent", true}}));
}

TEST_F(QuestManagerTest, DeathReviveAndARestartAreReportedWithTheCurrentQuest) {
    Load("levels/own.json");
    // Moves on to Barn, so that the events below can be told from ones that always name the first
    // quest.
    Quest("Well").Reach();
    Analytics();
    EntitySystem::Player& player = *World().FindObjectOfType<EntitySystem::Player>();
    player.Death();
    player.Revive();
    EXPECT_EQ(Analytics(), (Strings{"Fail own Barn", "design revive::(scene:own; quest:Barn)"}));
    EXPECT_EQ(Manager().CurrentStep(), 1) << "death and revive change no quest";

    // The second load in one run sends a restart before its start. It names Well, not Barn,
    // because the new manager begins at its first quest.
    Load("levels/own.json");
    EXPECT_EQ(Analytics(), (Strings{"design restart::(scene:Quests; quest:Well)", "Start own"}));
}

TEST_F(QuestManagerTest, ALevelWithoutAManagerPlaysTheCurrentRecordsTemplateAndCompletesIt) {
    Load("levels/plain.json");
    QuestsCollection* story = World().Module<Engine::ContentLibrary>().LoadAsset<QuestsCollection>("quests/Story.json");
    ASSERT_TRUE(story);
    // Makes the story known to the static quest functions used below; `Stop` undoes this with an
    // empty list, so the next test does not find these records.
    QuestsCollection::InitializeAllData({story});
    story->Quests()[0].SetState(QuestState::Applied);
    story->Quests()[1].SetState(QuestState::Closed);
    QuestsCollection::LoadNextQuest();
    // The level change takes a number of frames. The limit of 30 turns a load that never ends into
    // a failed assertion below instead of a hang.
    for (int i = 0; i < 30 && SceneChanger::IsLoading(); ++i) World().Step(kFrame);
    World().Step(kFrame);
    ASSERT_EQ(World().ActiveScene().Name(), "plain");

    QuestManager& manager = Manager();
    EXPECT_EQ(manager.GetGameObject().Name(), "Farm");
    // The manager played is an instance in the level, not the template object itself.
    EXPECT_EQ(manager.GetGameObject().GetScene(), &World().ActiveScene());
    EXPECT_EQ(manager.QuestData(), &story->Quests()[0]);
    EXPECT_EQ(Traced("quest.current"),
              (std::vector<nlohmann::json>{{{"key", "Story:QuestData:State:0"}, {"scene", "levels/plain.json"}}}));

    const std::int32_t xp = GameInstaller::PlayerLeveling->AllLevelsXp();
    // Field is Farm's only quest, so this one call completes the level, its record and the reward
    // of 50, and opens record 1.
    Quest("Field").Reach();
    EXPECT_EQ(story->Quests()[0].State(), QuestState::Completed);
    EXPECT_EQ(story->Quests()[1].State(), QuestState::Applied);
    EXPECT_EQ(GameInstaller::PlayerLeveling->AllLevelsXp(), xp + 50);
    // The trace covers the whole test, so these two lines also show that setting the states above
    // to the values they already had traced nothing. Applied is 4, Completed 8 and Closed 1.
    EXPECT_EQ(Traced("quest.state"),
              (std::vector<nlohmann::json>{{{"key", "Story:QuestData:State:0"}, {"from", 4}, {"to", 8}},
                                           {{"key", "Story:QuestData:State:1"}, {"from", 1}, {"to", 4}}}));

    // A level with a manager of its own plays it for no record, whatever is current.
    Load("levels/own.json");
    ASSERT_EQ(QuestsCollection::CurrentData(), &story->Quests()[0]);
    EXPECT_EQ(Manager().GetGameObject().Name(), "Quests");
    EXPECT_EQ(Manager().QuestData(), nullptr);
}

TEST_F(QuestManagerTest, ABrokenManagerIsAContentError) {
    struct Case {
        const char* what;
        nlohmann::json manager;
        std::string error;
    };
    nlohmann::json repeated = ManagerObject("Quests", {{"Well"}}, 0);
    // The reference itself is valid; the only mistake is that it names the same quest as entry 0.
    repeated["components"][0]["_quests"].push_back({{"$ref", "Quests/Well"}});
    nlohmann::json empty = ManagerObject("Quests", {{"Well"}}, 0);
    empty["components"][0]["_quests"].push_back(nullptr);
    const Case cases[] = {
        {"no quests", ManagerObject("Quests", {}, 0), "_quests is empty"},
        {"an empty entry", empty, "_quests/1 is empty"},
        {"a repeated entry", repeated, "_quests/1 repeats _quests/0"},
        {"negative experience", ManagerObject("Quests", {{"Well"}}, -1), "_givenXp must be 0 or more, not -1"},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new path per case, Broken0 to Broken3, so that no case can meet a template loaded for
        // an earlier one.
        const std::string path = "templates/quests/Broken" + std::to_string(file++) + ".json";
        content.Write(path, TemplateFile(c.manager));
        Engine::LoadStatus status;
        EXPECT_EQ(World().Module<Engine::ContentLibrary>().LoadTemplate(path, &status), nullptr);
        EXPECT_NE(status.Message().find(c.error), std::string::npos) << status.Message();
    }
    {
        SCOPED_TRACE("a quest in another file");
        const Engine::LogCapture log;
        // Unlike the cases above, this one does not stop the load: `Load` still requires the scene
        // to be done, and the error is found in the log.
        Load("levels/far.json");
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error,
                                 "QuestManager on \"Quests\": _quests/0 (\"Far\") is not in the manager's own scene"));
    }
    // A record's manager must be a template's root.
    nlohmann::json outer = {{"name", "Outer"}, {"children", nlohmann::json::array()}};
    // The parent path keeps the quest reference correct, so the manager's place below the root is
    // the only thing wrong.
    outer["children"].push_back(ManagerObject("Quests", {{"Well"}}, 0, "Outer/"));
    content.Write("templates/quests/Deep.json", TemplateFile(outer));
    content.Write("quests/Deep.json", R"({"$type": "QuestsCollection", "_quests": [
        {"_id": 0, "_scene": "levels/plain.json", "_questManager": {"$template": "templates/quests/Deep.json"}}]})");
    Engine::LoadStatus status;
    EXPECT_EQ(World().Module<Engine::ContentLibrary>().LoadAsset<QuestsCollection>("quests/Deep.json", &status), nullptr);
    EXPECT_NE(status.Message().find("has no QuestManager"), std::string::npos) << status.Message();
}

}  // namespace
