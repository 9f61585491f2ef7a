/*
 * Follows scene loads through SceneManager frame by frame. A test requests a load, advances the
 * world with Step and then looks at the operation, the active scene and the surviving objects.
 * Requests made with LoadScene or LoadSceneAsync need a Step before the new scene can take over,
 * while LoadSceneNow has finished when it returns and so sets up the starting scene.
 * RecordingWiring logs when scenes are wired and unwired, which reveals the order in which the old
 * and new scene change places.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "TestTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"

using namespace ContentTests;

namespace {

// Runs a test's function from inside the frame's Update, to request a load or observe one at that
// moment.
struct Caller final : Behaviour {
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

// Stands in for the dependency container: injects every probe and says what it saw.
struct RecordingWiring final : ISceneWiring {
    // Must be set before the first wiring call, which walks this world's objects; the fixture does
    // so.
    World* world = nullptr;
    std::vector<std::string> log;
    int injectedObjects = 0;
    bool sawActiveObject = false;
    bool sawAwakeProbe = false;
    // Stays in force until cleared, so each later WireScene throws as well.
    bool failNext = false;

    void WireScene(Scene& scene) override {
        log.push_back("wire " + scene.Name());
        for (GameObject* go : world->Objects()) {
            if (!go || go->GetScene() != &scene) continue;
            ++injectedObjects;
            // Sticky: one active object in any wired scene keeps the flag set.
            sawActiveObject = sawActiveObject || go->ActiveInHierarchy();
            if (auto* probe = go->GetComponent<Probe>()) {
                sawAwakeProbe = sawAwakeProbe || probe->awake;
                // A marker value that the probe's injectedAtAwake is later compared with, to show
                // that injection came before Awake.
                probe->injected = 42;
            }
        }
        // Thrown after the scene was logged and its probes injected, so the manager has to undo a
        // scene that is already wired.
        if (failNext) throw std::runtime_error("no binding for Player");
    }
    void UnwireScene(Scene& scene) override {
        int left = 0;
        // Counts the scene's objects that still exist at this moment. A count above zero in the
        // log shows that unwiring comes before the objects are destroyed.
        for (GameObject* go : world->Objects()) left += go && go->GetScene() == &scene ? 1 : 0;
        log.push_back("unwire " + scene.Name() + " (" + std::to_string(left) + " objects)");
    }
};

// Gives a scene of root objects named O0 up to O(count - 1); 40 ends at O39. A comma precedes each
// object but the first, and a count of 0 gives an empty array.
std::string ManyObjects(int count) {
    std::string objects;
    for (int i = 0; i < count; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"("})";
    return R"({"$type": "Scene", "objects": [)" + objects + "]}";
}

// Build indices follow the list: 0 is boot, 1 is one and 2 is two. The wiring takes no part until
// a test passes it to SetWiring.
struct SceneManagerTest : ::testing::Test {
    ContentFolder folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();
    SceneManager& scenes = world.Module<SceneManager>();
    RecordingWiring wiring;

    SceneManagerTest() {
        folder.Write("build.json", R"({"scenes": ["levels/boot.json", "levels/one.json", "levels/two.json"]})");
        folder.Write("levels/boot.json", R"({"$type": "Scene"})");
        folder.Write("levels/one.json", R"({"$type": "Scene", "objects": [
            {"name": "Hero", "components": [{"$type": "Probe", "_id": 1}],
             "children": [{"name": "Sleeper", "active": false, "components": [{"$type": "Probe", "_id": 2}]}]}]})");
        folder.Write("levels/two.json", ManyObjects(40));
        library.SetRoot(folder.Root());
        wiring.world = &world;
    }
    // Searches all scenes and all depths, inactive objects included, which is how the child
    // "Sleeper" is found. Returns the first match or null.
    GameObject* Find(std::string_view name) const {
        for (GameObject* go : world.Objects())
            if (go && go->Name() == name) return go;
        return nullptr;
    }
};

TEST_F(SceneManagerTest, LoadSceneTakesEffectAtTheEndOfTheFrameAndReplacesTheLoadedScene) {
    ASSERT_TRUE(scenes.LoadSceneNow(1)->IsDone());
    EXPECT_EQ(scenes.ActiveScene().Name(), "one");
    GameObject& keep = world.CreateObject("Keep");
    world.DontDestroyOnLoad(keep);
    // A Ref turns false once its object is destroyed, so it can still be tested after the load,
    // when a raw pointer would dangle.
    Ref<GameObject> hero = Find("Hero");
    ASSERT_TRUE(hero);

    std::shared_ptr<SceneLoadOperation> operation;
    std::string sceneAfterCall;
    auto& caller = hero->AddComponent<Caller>();
    caller.onUpdate = [&] {
        // Update may run again, and only the first run should request a load.
        if (operation) return;
        operation = scenes.LoadScene(2);
        sceneAfterCall = scenes.ActiveScene().Name();
    };
    world.Step(0.02f);
    ASSERT_TRUE(operation);
    EXPECT_EQ(sceneAfterCall, "one") << "nothing changes inside the caller's call";
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Progress(), 1.0f);
    EXPECT_EQ(scenes.ActiveScene().Name(), "two");
    EXPECT_EQ(scenes.ActiveScene().BuildIndex(), 2);
    EXPECT_EQ(scenes.ActiveScene().Path(), "levels/two.json");
    EXPECT_FALSE(hero) << "the objects of the replaced scene are gone";
    EXPECT_TRUE(keep.ActiveInHierarchy()) << "persistent objects survive every load";
    EXPECT_NE(Find("O39"), nullptr);
    EXPECT_EQ(world.Scenes().size(), 2u) << "the new scene and the persistent one";
}

TEST_F(SceneManagerTest, EveryObjectIsWiredWhileHeldInactiveAndTheOldSceneGoesOnlyOnceTheNewIsWired) {
    scenes.SetWiring(&wiring);
    ASSERT_TRUE(scenes.LoadSceneNow(1)->IsDone());
    EXPECT_EQ(wiring.injectedObjects, 2) << "inactive objects are wired too";
    EXPECT_FALSE(wiring.sawActiveObject);
    EXPECT_FALSE(wiring.sawAwakeProbe);
    // These pointers are good only until the next load replaces scene one.
    auto* hero = Find("Hero")->GetComponent<Probe>();
    auto* sleeper = Find("Sleeper")->GetComponent<Probe>();
    EXPECT_EQ(hero->injectedAtAwake, 42) << "Awake runs with its dependencies in place";
    EXPECT_EQ(sleeper->injected, 42);
    EXPECT_FALSE(sleeper->awake) << "an inactive object is wired but does not wake";

    scenes.LoadScene(2);
    world.Step(0.02f);
    // Each new scene is wired before the old one is unwired. The first load replaces the empty
    // Untitled scene, hence its 0 objects; scene one still has both of its objects when its turn
    // comes.
    EXPECT_EQ(wiring.log, (std::vector<std::string>{"wire one", "unwire Untitled (0 objects)", "wire two",
                                                    "unwire one (2 objects)"}));

    wiring.failNext = true;
    const auto failed = scenes.LoadScene(1);
    world.Step(0.02f);
    EXPECT_TRUE(failed->HasFailed());
    ASSERT_FALSE(failed->Errors().empty());
    EXPECT_NE(failed->Errors().back().message.find("the scene could not be wired: no binding for Player"),
              std::string::npos);
    EXPECT_EQ(wiring.log.back(), "unwire one (2 objects)") << "a scene whose wiring failed is unwired and unloaded";
    EXPECT_EQ(Find("Hero"), nullptr);
    EXPECT_EQ(scenes.ActiveScene().Name(), "two") << "the current scene stays";
    // Four entries from the first two loads plus "wire one" and "unwire one" make six. The last
    // entry's text already occurred as the fourth, so the count is what proves that the failed
    // scene was unwired again.
    EXPECT_EQ(wiring.log.size(), 6u) << "and is not unwired";
}

TEST_F(SceneManagerTest, ABackgroundLoadSpreadsOverFramesAndHoldsAtNinetyPercentUntilAllowed) {
    ASSERT_TRUE(scenes.LoadSceneNow(1)->IsDone());
    // With 40 objects in the scene, 10 per frame spreads the building over several frames.
    scenes.SetObjectsPerFrame(10);
    const auto operation = scenes.LoadSceneAsync("levels/two.json");
    operation->SetAllowSceneActivation(false);
    EXPECT_EQ(operation->Progress(), 0.0f);

    std::vector<float> progress;
    // Eight frames are more than the building needs, so the last two readings both fall in the
    // held state and show that progress stays at 0.9.
    for (int frame = 0; frame < 8; ++frame) {
        world.Step(0.02f);
        progress.push_back(operation->Progress());
        EXPECT_FALSE(operation->IsDone());
        EXPECT_EQ(scenes.ActiveScene().Name(), "one") << "the loaded scene stays until the new one activates";
    }
    EXPECT_GT(progress.front(), 0.0f);
    EXPECT_LT(progress.front(), 0.5f) << "the first frame does a share of the work, not all of it";
    // Progress may pause but must not go backwards.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 0.9f) << "a held scene stops at 0.9";
    EXPECT_EQ(progress[progress.size() - 2], 0.9f);
    EXPECT_NE(Find("Hero"), nullptr);

    operation->SetAllowSceneActivation(true);
    world.Step(0.02f);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Progress(), 1.0f);
    EXPECT_EQ(scenes.ActiveScene().Name(), "two");
    EXPECT_EQ(Find("Hero"), nullptr);
}

TEST_F(SceneManagerTest, ASceneBuiltWithinOneFrameWaitsAtNinetyPercentForOneFrame) {
    ASSERT_TRUE(scenes.LoadSceneNow(1)->IsDone());
    const auto operation = scenes.LoadSceneAsync("levels/two.json");
    world.Step(0.02f);  // built whole at the end of this frame
    EXPECT_EQ(operation->Progress(), 0.9f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(scenes.ActiveScene().Name(), "one");

    // -1 cannot be a real progress value, so it would show that the callback never ran.
    float seenDuringNextFrame = -1;
    // Lives on Hero, which goes away with scene one at the end of the next step, so the reference
    // must not be used after that.
    auto& caller = Find("Hero")->AddComponent<Caller>();
    caller.onUpdate = [&] { seenDuringNextFrame = operation->Progress(); };
    world.Step(0.02f);
    EXPECT_EQ(seenDuringNextFrame, 0.9f) << "ready, not done, through the whole next frame";
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(scenes.ActiveScene().Name(), "two");

    // Loads at once are unchanged: done at the end of the frame that asked.
    const auto now = scenes.LoadScene(1);
    world.Step(0.02f);
    EXPECT_TRUE(now->IsDone());
}

TEST_F(SceneManagerTest, AReloadedSceneKeepsItsIdentityAndAnotherSceneDoesNot) {
    ASSERT_TRUE(scenes.LoadSceneNow(1)->IsDone());
    const SceneIdentity first = IdentityOf(scenes.ActiveScene());
    // The handle tells one load of a scene from another, while the identity stays equal across
    // reloads of the same scene.
    const std::uint32_t firstHandle = scenes.ActiveScene().Handle();

    scenes.LoadScene(scenes.ActiveScene().BuildIndex());
    world.Step(0.02f);
    EXPECT_EQ(IdentityOf(scenes.ActiveScene()), first);
    EXPECT_NE(scenes.ActiveScene().Handle(), firstHandle) << "it is loaded afresh all the same";

    scenes.LoadScene("levels/two.json");
    world.Step(0.02f);
    EXPECT_FALSE(IdentityOf(scenes.ActiveScene()) == first);
    EXPECT_EQ(scenes.SceneCountInBuildSettings(), 3);
}

TEST_F(SceneManagerTest, AFailedLoadKeepsTheLoadedScene) {
    ASSERT_TRUE(scenes.LoadSceneNow(1)->IsDone());
    // The index can be checked against the three listed scenes right away, so no Step is needed
    // for this failure.
    const auto outside = scenes.LoadSceneAsync(7);
    EXPECT_TRUE(outside->HasFailed()) << "an index outside the build list fails at once";
    const auto missing = scenes.LoadScene("levels/missing.json");
    EXPECT_FALSE(missing->HasFailed()) << "a path is looked at when the load runs";
    world.Step(0.02f);
    EXPECT_TRUE(missing->HasFailed());
    // A failed operation does not count as done, so code that waits on IsDone alone would not see
    // the failure.
    EXPECT_FALSE(missing->IsDone());
    EXPECT_EQ(missing->Errors().at(0).message, "scene \"levels/missing.json\" is not in the build list");
    EXPECT_EQ(scenes.ActiveScene().Name(), "one");
    EXPECT_NE(Find("Hero"), nullptr);
}

}  // namespace
