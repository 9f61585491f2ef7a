// Scene changes in the game's own project (the shipped project template, the recording ad SDK)
// over a content folder of its own: the shipped content with a build list of test levels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/content/Validation.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Scene.h"
#include "engine/di/Contexts.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/AdMediation.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/trace/Trace.h"
#include "game/core/AdsInstaller.h"
#include "game/core/GameInstaller.h"
#include "game/core/GameProject.h"
#include "game/entities/Player.h"
#include "game/progression/PlayerBuffing.h"
#include "game/stats/Stats.h"
#include "game/ui/SceneChanger.h"
#include "game/ui/SceneLoadProgressView.h"
#include "tests/game/ProjectFixture.h"

using namespace Velkor;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Runs what it is given in the next frame's updates, as a level's event list would.
struct Caller final : Engine::Behaviour {
    std::function<void()> next;
    void Update() override {
        // The callback is moved out and `next` emptied before it runs, so it runs once, and an
        // action that sets `next` again is kept for a later frame.
        if (next) std::exchange(next, {})();
    }
};

// Each entry begins with a comma because the text is appended after objects that are already in
// the list. A count of zero gives an empty string.
std::string Objects(int count) {
    std::string objects;
    for (int i = 0; i < count; ++i) objects += R"(,{"name": "Prop )" + std::to_string(i) + R"("})";
    return objects;
}

// The smallest level that can be wired: a scene context with its installer, and a floor. `extra`
// goes inside the object list and must start with a comma when it is not empty.
std::string Level(const std::string& extra = {}) {
    return R"({"$type": "Scene", "objects": [
        {"name": "Context", "components": [{"$type": "SceneContext", "Installers": [{"$ref": "Context", "$component": "LevelInstaller"}]}, {"$type": "LevelInstaller", "_zombieStats": "stats/Zombie.json"}]},
        {"name": "Floor", "transform": {"position": [0, -0.5, 0], "scale": [10, 1, 10]}, "components": [{"$type": "BoxCollider"}]})" +
           extra + "]}";
}

// The shipped content with six levels of its own: three that load (the third with forty props;
// none has a player, the scene changes do not need one), a yard with a player,
// one whose file is broken and one that cannot be wired (two scene contexts).
struct Content {
    // The process id keeps test processes running side by side out of each other's folder. Within
    // one process the path is the same each time, so two of these must not be alive at once.
    fs::path root = fs::path(::testing::TempDir()) / ("velkor_changer_" + std::to_string(getpid()));
    Content() {
        // Clears what an interrupted run with the same process id may have left, so the copy
        // starts from nothing.
        fs::remove_all(root);
        fs::copy(VELKOR_CONTENT_DIR, root, fs::copy_options::recursive);
        fs::remove_all(root / "quests");  // the shipped records are played in levels this build list leaves out
        Write("build.json", R"({"scenes": ["levels/boot.json", "levels/a.json", "levels/b.json", "levels/c.json",
                                           "levels/broken.json", "levels/unwirable.json", "levels/yard.json"]})");
        Write("levels/a.json", Level());
        Write("levels/b.json", Level());
        Write("levels/c.json", Level(Objects(40)));
        Write("levels/yard.json", Level(R"(,{"$template": "templates/Player.json", "name": "Player"})"));
        // Listed in the build list but naming a component type that is not registered, so a change
        // to it is accepted and then fails while loading.
        Write("levels/broken.json", R"({"$type": "Scene", "objects": [{"name": "X", "components": [{"$type": "NoSuchThing"}]}]})");
        Write("levels/unwirable.json",
              R"({"$type": "Scene", "objects": [{"name": "One", "components": [{"$type": "SceneContext"}]},
                                                {"name": "Two", "components": [{"$type": "SceneContext"}]}]})");
    }
    ~Content() { fs::remove_all(root); }
    void Write(const std::string& path, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads the file. An existing file is replaced.
        std::ofstream(root / path, std::ios::binary) << text;
    }
};

// The game's project over `root` with level a loaded, its trace recorded.
struct Game {
    // Declared before the references below, which point into it, and before the trace stream. The
    // stream is therefore destroyed while the world still exists, which is why the destructor
    // detaches it first.
    Velkor::Testing::Project project;
    Engine::World& world = project.world;
    Engine::RecordingAdMediation& ads = project.ads;
    std::ostringstream traced;

    Game(const fs::path& root, Engine::PreferenceStore opened) : project(std::move(opened), root) {
        std::string error;
        auto axes = Engine::LoadInputAxes((root / "input/InputAxes.json").string(), error);
        if (!axes) throw std::runtime_error(error);
        world.Module<Engine::Input>().SetAxes(std::move(*axes));
        // Attached before level a is loaded, so that level's own activation is in the trace and
        // counts in the tests that total them.
        world.Module<Engine::Trace>().SetOutput(&traced);
        // The result is not used. The request comes before the first load so that the wiring
        // module is there when level a comes in.
        world.Module<Engine::SceneWiring>();
        if (!world.Module<Engine::SceneManager>().LoadSceneNow("levels/a.json")->IsDone())
            throw std::runtime_error("level a does not load");
        // Buffs work on the project's copy of the player's stats, which a player would publish.
        EntitySystem::Player::PlayerStats =
            &world.Module<Engine::DI::Contexts>().Project().Resolve<StatsSystem::Stats>("PlayerStats");
        world.Step(kFrame);  // the ads facade starts on its first frame
    }
    ~Game() {
        world.Module<Engine::Trace>().SetOutput(nullptr);
        // The static pointer refers to stats owned by this project's container and would dangle
        // once the project is destroyed.
        EntitySystem::Player::PlayerStats = nullptr;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
    }
    /// Steps one frame in which `action` runs among the updates.
    void During(std::function<void()> action) {
        // The action is run by a Caller on the ProjectContext object, which is added on first use
        // and reused later. The frame is stepped before this returns, so an action may capture the
        // test's locals by reference.
        Engine::GameObject* context = nullptr;
        for (Engine::GameObject* go : world.Objects())
            if (go && go->Name() == "ProjectContext") context = go;
        Caller* caller = context->GetComponent<Caller>();
        if (!caller) caller = &context->AddComponent<Caller>();
        caller->next = std::move(action);
        Step();
    }
    std::string Scene() { return world.ActiveScene().Name(); }
    // The loading screen must exist, since Instance is dereferenced unchecked.
    SceneLoadProgressView& View() const { return *SceneLoadProgressView::Instance; }
    // Parses the whole recorded text again at each call and leaves it in place. An empty kind
    // matches every line.
    std::vector<nlohmann::json> Traced(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        std::istringstream lines(traced.str());
        for (std::string line; std::getline(lines, line);)
            if (auto json = nlohmann::json::parse(line); kind.empty() || json["kind"] == kind) found.push_back(json);
        return found;
    }
    /// The kinds traced since the last call, among those a change writes.
    std::vector<std::string> Kinds() {
        // Reading also empties the record, so a later Traced sees just what was written after this
        // call. Several tests call it for that effect alone. Loading view lines are given with
        // their label, as in "view 90.0%".
        std::vector<std::string> kinds;
        for (const auto& line : Traced({})) {
            const std::string kind = line["kind"];
            if (kind.rfind("scene.", 0) == 0 || kind == "ads.request" || kind == "buff.end" || kind == "loading.view")
                kinds.push_back(kind == "loading.view" ? "view " + line["label"].get<std::string>() : kind);
        }
        traced.str("");
        return kinds;
    }
    void AddBuff() { world.Module<Engine::DebugCommands>().Run("AddBuff"); }
};

using Kinds = std::vector<std::string>;

Engine::PreferenceStore OpenStore(const fs::path& path) {
    // Starts from an empty store, so preferences saved by an earlier test cannot leak in.
    fs::remove(path);
    auto opened = Engine::PreferenceStore::Open(path.string());
    if (!opened) throw std::runtime_error(opened.Error());
    return std::move(opened).Value();
}

// A level component with an event list, as a trigger at the end of a road would have.
struct Exit final : Engine::Reflected<> {
    Engine::EventList<> _onReached;
    void Reflect(Engine::FieldVisitor& v) { v.Field("_onReached", _onReached); }
};
// Registered during static initialisation, so content loaded by a test can name "Exit" as a
// component type.
const auto kExit = Engine::RegisterType<Exit>();

struct SceneChangeTest : ::testing::Test {
    // Must come before the game, whose constructor reads this folder and puts its store beside it.
    Content content;
    std::unique_ptr<Game> game =
        std::make_unique<Game>(content.root, OpenStore(content.root.string() + ".sqlite"));
    void TearDown() override {
        // The game goes first, which closes the store before its file is removed and ends the
        // world before the content folder disappears.
        game.reset();
        fs::remove(content.root.string() + ".sqlite");
    }
};

TEST_F(SceneChangeTest, TheFirstChangeRequestsNoAdAndTheSecondHoldsItsSceneUntilTheAdHasEnded) {
    game->AddBuff();
    // Drops the lines written by startup and by the buff, so the next reading holds the change
    // alone.
    game->Kinds();
    game->During([] {
        SceneChanger::ChangeScene("levels/b.json");
        EXPECT_TRUE(GameInstaller::PlayerBuffing->Buffs().empty()) << "the change clears the buffs at once";
        SceneChanger::ChangeScene("levels/c.json");  // the same frame: dropped
    });
    // Built at the end of that frame, not yet active.
    EXPECT_EQ(game->Scene(), "a");
    EXPECT_TRUE(SceneChanger::IsLoading());
    // The count starts at -1 and goes up by one with each change that is taken. The dropped second
    // call has not moved it.
    EXPECT_EQ(SceneChanger::First(), 0);
    // The last "scene.change" belongs to the dropped call: it is traced, but nothing follows from
    // it.
    EXPECT_EQ(game->Kinds(), (Kinds{"scene.change", "view 0.0%", "buff.end", "view 0.0%", "scene.change"}));
    EXPECT_EQ(game->View().LabelText(), "0.0%");
    game->Step();  // seen ready; activated at its end
    EXPECT_FALSE(SceneChanger::IsLoading());
    EXPECT_EQ(game->Scene(), "b");
    EXPECT_FALSE(game->View().IsShown());
    // The change counts as ended when the scene is ready, at 90 percent. The 100 comes from hiding
    // the view, just before the new level becomes active.
    EXPECT_EQ(game->Kinds(), (Kinds{"view 90.0%", "scene.change.end", "scene.load", "view 100.0%", "scene.activate"}));

    // With the count at 1 an ad is requested. The scene is held before the request and released in
    // the same frame, so it still activates one step later.
    game->During([] { SceneChanger::ChangeScene("levels/c.json"); });
    EXPECT_EQ(SceneChanger::First(), 1);
    EXPECT_EQ(game->Kinds(), (Kinds{"scene.change", "view 0.0%", "scene.hold", "ads.request", "scene.release", "view 0.0%"}));
    game->Step();
    EXPECT_EQ(game->Scene(), "c");
    game->Kinds();

    // SDK events for the interstitial re-run the kept callback at the next frame: nothing changes.
    game->ads.DeliverInterstitialClosed();
    game->ads.DeliverInterstitialShowFailed();
    game->Step(3);
    EXPECT_EQ(game->Scene(), "c");
    EXPECT_EQ(game->Kinds(), Kinds{});
}

TEST_F(SceneChangeTest, WithoutTheAdsFacadeNoChangeHoldsItsScene) {
    Ads::MainAdsManager* facade = Installers::AdsInstaller::AdsInstance;
    Installers::AdsInstaller::AdsInstance = nullptr;
    for (const char* path : {"levels/b.json", "levels/c.json"}) {
        SceneChanger::ChangeScene(path);
        game->Step(2);
    }
    // Put back before the checks and before the fixture's teardown, so the rest of the game sees
    // its facade again.
    Installers::AdsInstaller::AdsInstance = facade;
    EXPECT_EQ(game->Scene(), "c");
    // Two changes went through without the facade and the count never left -1, so they do not use
    // up the first change that is free of ads.
    EXPECT_EQ(SceneChanger::First(), -1);
    EXPECT_TRUE(game->Traced("ads.request").empty());
    EXPECT_TRUE(game->Traced("scene.hold").empty());
}

TEST_F(SceneChangeTest, ReloadingAndLoadingTheFirstSceneKeepBuffsAndTheChangeState) {
    SceneChanger::ChangeScene("levels/b.json");
    game->Step(2);
    // Added after the change, because a change clears buffs. What is tested is that the reload and
    // the return to the first scene leave this one alone.
    game->AddBuff();
    SceneChanger::ReloadScene();
    EXPECT_EQ(game->Scene(), "b") << "nothing loads inside the call";
    game->Step();
    EXPECT_EQ(game->Scene(), "b");
    SceneChanger::LoadFirstScene();
    game->Step();
    EXPECT_EQ(game->Scene(), "a");
    // The first activation is level a's own load in the Game constructor.
    EXPECT_EQ(game->Traced("scene.activate").size(), 4u);  // a, b, b again, a
    EXPECT_EQ(GameInstaller::PlayerBuffing->Buffs().size(), 1u);
    EXPECT_EQ(SceneChanger::First(), 0);
    EXPECT_FALSE(SceneChanger::IsLoading());
    EXPECT_EQ(game->Traced("scene.change").size(), 1u);

    // A scene outside the build list cannot be reloaded.
    Engine::Scene& loose = game->world.CreateScene("Loose", "", -1);
    game->world.SetActiveScene(loose);
    const Engine::LogCapture log;
    SceneChanger::ReloadScene();
    game->Step();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "\"Loose\" is not in the build list"));
    EXPECT_EQ(game->world.ActiveScene().Name(), "Loose");
}

TEST_F(SceneChangeTest, ALoadSpreadOverFramesShowsItsProgressRisingToNinetyPercent) {
    // Level c has 42 objects, the context, the floor and forty props, so ten a frame spread the
    // load over about five frames.
    game->world.Module<Engine::SceneManager>().SetObjectsPerFrame(10);
    SceneChanger::ChangeScene("levels/c.json");
    game->Kinds();
    std::vector<std::string> labels;
    // The limit of 20 frames stops a load that never finishes from hanging the test; the assertion
    // after the loop then reports it.
    while (game->Scene() != "c" && labels.size() < 20) {
        game->Step();
        labels.push_back(game->View().LabelText());
    }
    ASSERT_EQ(game->Scene(), "c");
    ASSERT_GE(labels.size(), 4u) << "forty props take several frames";
    std::vector<float> shown;
    // Lines for hiding the view are left out, since they are no progress updates.
    for (const auto& line : game->Traced("loading.view"))
        if (line["op"] == "progress") shown.push_back(line["progress"]);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](float p) { return p > 0.0f && p < 0.9f; }), 3)
        << "a share of the props every frame";
    // Progress updates stop at 0.9. The label's final "100.0%" is written when the view is hidden.
    EXPECT_EQ(shown.back(), 0.9f) << "the last update, in the frame the level activated";
    EXPECT_EQ(labels.back(), "100.0%");
}

TEST_F(SceneChangeTest, ChangesThatCannotLoadLeaveTheLevelPlayableAndLaterChangesWork) {
    game->AddBuff();
    {
        const Engine::LogCapture log;
        // Refused before anything starts: the error is logged, the buff survives and the count is
        // untouched.
        SceneChanger::ChangeScene("levels/nowhere.json");
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "\"levels/nowhere.json\" is not a scene of the build list"));
    }
    EXPECT_FALSE(SceneChanger::IsLoading());
    EXPECT_FALSE(game->View().IsShown());
    EXPECT_EQ(GameInstaller::PlayerBuffing->Buffs().size(), 1u) << "a refused change does nothing else";
    EXPECT_EQ(game->Traced("scene.change").back()["reason"], "not in the build list");

    const Engine::LogCapture quiet;
    SceneChanger::ChangeScene("levels/broken.json");
    game->Step(2);
    EXPECT_FALSE(SceneChanger::IsLoading());
    EXPECT_FALSE(game->View().IsShown());
    EXPECT_EQ(game->View().LabelText(), "100.0%");
    EXPECT_EQ(game->Scene(), "a");
    EXPECT_TRUE(GameInstaller::PlayerBuffing->Buffs().empty()) << "removed buffs stay removed";
    // The refused change was not counted and the broken one was, so the count has moved once, from
    // -1 to 0.
    EXPECT_EQ(SceneChanger::First(), 0) << "and the change was counted";
    EXPECT_EQ(game->Traced("scene.change.end").back()["outcome"], "failed");

    SceneChanger::ChangeScene("levels/unwirable.json");
    game->Step(3);
    EXPECT_FALSE(SceneChanger::IsLoading());
    EXPECT_FALSE(game->View().IsShown()) << "hidden when the ready scene failed to activate";
    // Loading itself succeeded, so the outcome reads "ready" although activation failed
    // afterwards. The outcome describes the load, not the switch of level.
    EXPECT_EQ(game->Traced("scene.change.end").back()["outcome"], "ready");

    SceneChanger::ChangeScene("levels/b.json");
    game->Step(2);
    EXPECT_EQ(game->Scene(), "b");
    // The broken level made it 0, the one that cannot be wired 1 and this one 2. Failed loads
    // count like any other change that was taken.
    EXPECT_EQ(SceneChanger::First(), 2);
}

TEST_F(SceneChangeTest, ABuffAfterAChangeReachesOnlyTheNewPlayersHealth) {
    for (int i = 0; i < 2; ++i) {  // into the yard, then into it again: a new player each time
        SceneChanger::ChangeScene("levels/yard.json");
        game->Step(3);
        ASSERT_EQ(game->Scene(), "yard");
    }
    // Empties the record, so the health lines below come from the buff alone and not from the two
    // loads.
    game->Kinds();
    game->AddBuff();
    const auto health = game->Traced("player.health");
    // The stats belong to the project and outlive both levels. A listener left behind by the first
    // player would write a second line here.
    ASSERT_EQ(health.size(), 1u) << "the first player's health has gone with its level";
    EXPECT_EQ(health[0]["value"], 120.0);
    // The buff's own trace line has to agree with the value the player's health reports.
    EXPECT_EQ(game->Traced("buff.start").at(0)["stats"][2], 120.0);
}

TEST_F(SceneChangeTest, TheLoadingScreenCountsUpOnItsLabelAndBar) {
    SceneLoadProgressView& view = game->View();
    const Engine::Text& label = *view._optionsProgressLabel;
    const Engine::Slider& bar = *view._optionsProgressBar;
    game->Kinds();
    game->During([] { SceneChanger::ChangeScene("levels/b.json"); });
    EXPECT_TRUE(view.IsShown());
    EXPECT_EQ(game->Traced("loading.view").front()["label"], "0.0%");
    EXPECT_EQ(game->Traced("loading.view").front()["bar"], 0.0);
    // The bar runs from 0 to 1 and takes the fraction, while the label shows the same number as a
    // percentage: 0.45 reads "45.0%".
    EXPECT_EQ(bar.MaxValue(), 1.0f);
    view.UpdateProgress(0.45f);
    EXPECT_EQ(label.GetText(), "45.0%");
    EXPECT_FLOAT_EQ(bar.Value(), 0.45f);
    // Cleared so that the two lines counted below are those of the next frame: the update to 90
    // percent and the hiding.
    game->Kinds();
    game->Step();
    const auto lines = game->Traced("loading.view");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["label"], "90.0%");
    EXPECT_EQ(lines[1]["op"], "disable");
    EXPECT_EQ(label.GetText(), "100.0%");
    EXPECT_EQ(bar.Value(), 1.0f);
    EXPECT_EQ(bar.MaxValue(), 1.0f);
    EXPECT_FALSE(view.IsShown());
}

TEST_F(SceneChangeTest, HidingTheViewMidChangeEndsTheChange) {
    SceneChanger::ChangeScene("levels/b.json");
    // The view is hidden among the updates of the frame after the request, while the load is still
    // under way.
    game->During([&] { game->View().Disable(); });  // as a reload meanwhile would, from the new level
    EXPECT_FALSE(SceneChanger::IsLoading());
    EXPECT_EQ(game->Traced("scene.change.end").back()["outcome"], "stopped");
    // Were the stopped change still marked as loading, this one would be dropped. Being accepted
    // shows that the state was released.
    SceneChanger::ChangeScene("levels/c.json");
    EXPECT_TRUE(SceneChanger::IsLoading());
    EXPECT_EQ(game->Traced("scene.change").back()["accepted"], true);
}

TEST(SceneChanger, WithoutALoadingScreenAChangeIsRefusedBeforeAnythingChanges) {
    // No game is built here, so there must be no view left over from another test, or the refusal
    // would not happen.
    ASSERT_EQ(SceneLoadProgressView::Instance, nullptr);
    EXPECT_THROW(SceneChanger::ChangeScene("levels/a.json"), Engine::InvalidOperation);
    EXPECT_FALSE(SceneChanger::IsLoading());
    // The exception comes before the change is counted or marked as loading.
    EXPECT_EQ(SceneChanger::First(), -1);
}

TEST(SceneLoadProgressView, ABadLabelFormatIsAContentErrorNamingTheField) {
    Content content;
    // The placeholder index 1 is what the load must reject. The template comes back null, and the
    // status names the field at fault.
    content.Write("templates/bad.json", R"({"$type": "Template", "root": {"name": "Screen",
        "components": [{"$type": "SceneLoadProgressView", "_optionsProgressFormat": "{1}%"}]}})");
    Engine::World world;
    world.Module<Engine::ContentLibrary>().SetRoot(content.root);
    Engine::LoadStatus status;
    EXPECT_EQ(world.Module<Engine::ContentLibrary>().LoadTemplate("templates/bad.json", &status), nullptr);
    EXPECT_NE(status.Message().find("_optionsProgressFormat"), std::string::npos) << status.Message();
    // The shipped loading screen passes the same load, so the check does not refuse a good format.
    EXPECT_NE(world.Module<Engine::ContentLibrary>().LoadTemplate("templates/ui/LoadingScreen.json"), nullptr);
}

TEST(SceneChangerBehaviour, ValidationRefusesAChangeToASceneOutsideTheBuildList) {
    const fs::path root = fs::path(::testing::TempDir()) / ("velkor_exit_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    std::ofstream(root / "build.json") << R"({"scenes": ["levels/road.json"]})";
    // Three listeners on one event: a listed scene, a reload that needs no argument, and a scene
    // missing from the build list. Just the third is wrong, so exactly one error is expected.
    std::ofstream(root / "levels/road.json") << R"({"$type": "Scene", "objects": [
        {"name": "Exit", "components": [{"$type": "SceneChangerBehaviour"}, {"$type": "Exit", "_onReached": [
            {"target": {"$ref": "Exit", "$component": "SceneChangerBehaviour"}, "method": "ChangeScene", "argument": "levels/road.json"},
            {"target": {"$ref": "Exit", "$component": "SceneChangerBehaviour"}, "method": "ReloadScene"},
            {"target": {"$ref": "Exit", "$component": "SceneChangerBehaviour"}, "method": "ChangeScene", "argument": "levels/gone.json"}]}]}]})";
    std::vector<Engine::ContentError> errors;
    // Works from the folder alone, so the bad argument is found without a world or a running
    // level.
    EXPECT_FALSE(Engine::ValidateContentTree(root, errors));
    ASSERT_EQ(errors.size(), 1u);
    // The pointer leads to the exact value: object 0, component 1 (the Exit, after the behaviour),
    // listener 2, its argument.
    EXPECT_EQ(errors[0].pointer, "/objects/0/components/1/_onReached/2/argument");
    EXPECT_NE(errors[0].message.find("\"levels/gone.json\" is not a scene of the build list"), std::string::npos)
        << errors[0].message;
    fs::remove_all(root);
}

}  // namespace
