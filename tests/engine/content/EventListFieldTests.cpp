/*
 * Drives event lists from scene JSON to their effects on live objects. A test passes the JSON of
 * the lever's call list to LoadYard, which writes the scene file, loads it and hands back the load
 * errors; Pull then invokes the list, and the test looks at what the targets recorded. Find and
 * Pull look up live objects, so they come after a load. The same lists are also written back to
 * JSON, copied with a template, overridden per copy, and built in code with BindCall.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"

using namespace ContentTests;

namespace {

// Members are built top down and destroyed bottom up: the library reference needs the world to
// exist first, and the temporary folder outlives the world that reads from it.
struct EventListContent : ::testing::Test {
    ContentFolder folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();

    EventListContent() {
        library.SetRoot(folder.Root());
        // The yard is the only entry, so build index 0 in LoadYard means this path. The scene file
        // itself appears only when LoadYard writes it.
        folder.Write("build.json", R"({"scenes": ["levels/yard.json"]})");
        folder.Write("stats/s.json", R"({"$type": "StatSet"})");
    }

    // A yard with a door, a spawner and a lever whose `_onPull` is `calls`; the load's errors.
    std::vector<std::string> LoadYard(const std::string& calls, const std::string& more = "") {
        folder.Write("levels/yard.json", R"({"$type": "Scene", "objects": [
            {"name": "Door"},
            {"name": "Post", "components": [{"$type": "Spawner"}]},
            {"name": "Lever", "components": [{"$type": "Lever", "_onPull": )" +
                                                 calls + "}]}" + more + "]}");
        const auto operation = world.Module<SceneManager>().LoadSceneNow(0);
        std::vector<std::string> errors;
        const std::string root = folder.Root().generic_string() + "/";
        // Cuts the temporary folder off the front, since its name differs per fixture, leaving
        // text such as "levels/yard.json#/objects/2/...". This relies on the error text starting
        // with the root path; substr would throw on a shorter one.
        for (const ContentError& e : operation->Errors()) errors.push_back(e.ToString().substr(root.size()));
        return errors;
    }
    // Sees only root objects that belong to a scene, so a child such as "Bars" must be reached
    // through its parent's transform. Inactive objects are found too. The first match wins, and
    // the result is null when there is none.
    GameObject* Find(std::string_view name) const {
        for (GameObject* go : world.Objects())
            if (go && go->GetScene() && go->Name() == name && !go->GetTransform().Parent()) return go;
        return nullptr;
    }
    // The name must belong to a root object with a Lever, because both lookups are dereferenced
    // directly.
    void Pull(const char* name = "Lever") const { Find(name)->GetComponent<Lever>()->_onPull.Invoke(); }
};

TEST_F(EventListContent, CallsRunInAuthoredOrderWithTheirConstantArguments) {
    ASSERT_EQ(LoadYard(R"([
        {"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Spawn", "argument": 3},
        {"target": null, "method": "Anything"},
        {"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Rename", "argument": "Tower"},
        {"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Aim", "argument": {"$ref": "Door"}},
        {"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Stock", "argument": "stats/s.json"},
        {"target": {"$ref": "Post", "$component": "Spawner"}, "method": "SetEnabled", "argument": false},
        {"target": {"$ref": "Door"}, "method": "SetActive", "argument": false}])"),
              std::vector<std::string>{});
    // Taken before the pull because the Rename call turns "Post" into "Tower", after which
    // Find("Post") would return null.
    GameObject* post = Find("Post");
    auto* spawner = post->GetComponent<Spawner>();
    EXPECT_TRUE(spawner->spawned.empty()) << "nothing runs before the list is invoked";
    EXPECT_EQ(Find("Lever")->GetComponent<Lever>()->_onPull.PersistentCalls().size(), 7u) << "a none target is kept";

    Pull();
    EXPECT_EQ(spawner->spawned, std::vector<int>{3});
    EXPECT_EQ(post->Name(), "Tower");
    // The last call has already switched the door off by now; Find still returns it because it
    // does not filter on active state.
    EXPECT_EQ(spawner->_target.Get(), Find("Door"));
    EXPECT_EQ(spawner->_stats.Get(), library.LoadAsset("stats/s.json"));
    EXPECT_FALSE(spawner->Enabled());
    EXPECT_FALSE(Find("Door")->ActiveSelf());

    // The scene is written after the pull, so references to the post now read "Tower" while the
    // constant arguments are still the authored ones.
    const std::string written = library.WriteScene(world.ActiveScene());
    // These fragments are searched for literally, so their line breaks and indentation must match
    // the writer's output.
    for (const char* call : {R"("target": {
                "$ref": "Tower",
                "$component": "Spawner"
              },
              "method": "Spawn",
              "argument": 3)",
                             R"("target": null,
              "method": "Anything")",
                             R"("method": "Aim",
              "argument": {
                "$ref": "Door"
              })",
                             R"("method": "Stock",
              "argument": "stats/s.json")",
                             R"("target": {
                "$ref": "Door"
              },
              "method": "SetActive",
              "argument": false)"})
        EXPECT_NE(written.find(call), std::string::npos) << call << "\nin\n" << written;

    // What was written reads back into the same calls.
    folder.Write("levels/yard.json", written);
    // A second world with its own library reads the text from disk, so nothing loaded by the first
    // world can stand in for it.
    World again;
    again.Module<ContentLibrary>().SetRoot(folder.Root());
    const auto reload = again.Module<SceneManager>().LoadSceneNow(0);
    ASSERT_TRUE(reload->IsDone()) << (reload->Errors().empty() ? "" : reload->Errors()[0].ToString());
    EXPECT_EQ(again.Module<ContentLibrary>().WriteScene(again.ActiveScene()), written);
}

// Each row pairs a faulty list with the exact error. SetEnabled is offered for Spawner, and
// accepted on Lever, although neither registration in TestTypes.cpp names it as a method.
TEST_F(EventListContent, MistakesAreContentErrorsAtTheirPlace) {
    // Door is object 0, Post 1 and Lever 2, and the lever's only component is 0. The number that
    // follows is the index of the call, so "1/delay" points into the second one.
    const std::string at = "levels/yard.json#/objects/2/components/0/_onPull/";
    const struct {
        const char* calls;
        std::string error;
    } cases[] = {
        {R"([{"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Send"}])",
         at + "0/method: Spawner has no method \"Send\" (it has: Aim, Rename, SetEnabled, Spawn, Stock)"},
        {R"([{"target": {"$ref": "Door"}, "method": "Spawn", "argument": 1}])",
         at + "0/method: GameObject has no method \"Spawn\" (it has: SetActive)"},
        {R"([{"target": {"$ref": "Door", "$component": "Spawner"}, "method": "Spawn", "argument": 1}])",
         at + "0/target: object \"Door\" has no Spawner"},
        {R"([{"target": {"$ref": "Gate"}, "method": "SetActive", "argument": true}])",
         at + "0/target: expected a reference to an object, but no object has the path \"Gate\" in this file"},
        {R"([{"target": {"$ref": "Door"}, "method": "SetActive"}])",
         at + "0: SetActive takes a boolean: \"argument\" is missing"},
        {R"([{"target": {"$ref": "Door"}, "method": "SetActive", "argument": "yes"}])",
         at + "0/argument: SetActive takes a boolean, got a string"},
        {R"([{"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Spawn", "argument": 1.5}])",
         at + "0/argument: Spawn takes an integer, got a number"},
        {R"([{"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Aim", "argument": {"$ref": "Post", "$component": "Spawner"}}])",
         at + "0/argument: Aim takes a GameObject, got a reference"},
        {R"([{"target": {"$ref": "Post", "$component": "Spawner"}, "method": "Stock", "argument": "stats/none.json"}])",
         at + "0/argument: asset \"stats/none.json\" could not be loaded"},
        {R"([{"target": {"$ref": "Lever", "$component": "Lever"}, "method": "SetEnabled", "argument": true},
             {"target": {"$ref": "Door"}, "method": "SetActive", "argument": true, "delay": 2}])",
         at + "1/delay: a call has no member \"delay\" (it takes target, method and argument)"},
        {R"([{"method": "SetActive", "argument": true}])", at + "0: a call needs \"target\" (null for none)"},
        {R"({"target": null})", "levels/yard.json#/objects/2/components/0/_onPull: expected an array of calls "
                                "[{\"target\", \"method\", \"argument\"}], got an object"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> errors = LoadYard(c.calls);
        // Must stop the test here, as back() on an empty vector is undefined. Only the last error
        // is compared; earlier ones are not looked at.
        ASSERT_FALSE(errors.empty()) << c.calls;
        EXPECT_EQ(errors.back(), c.error) << c.calls;
    }
}

TEST_F(EventListContent, ATemplateCopyCallsIntoTheCopyAndAnOverrideMaySetItsList) {
    // The target path starts at the template's own root name, "Gate", although the copies in the
    // yard are called West and East.
    folder.Write("templates/gate.json", R"({"$type": "Template", "root": {
        "name": "Gate", "components": [{"$type": "Lever",
            "_onPull": [{"target": {"$ref": "Gate/Bars"}, "method": "SetActive", "argument": false}]}],
        "children": [{"name": "Bars"}]}})");
    // The extra objects begin with a comma because LoadYard appends them directly after the
    // lever's closing brace.
    ASSERT_EQ(LoadYard("[]", R"(, {"$template": "templates/gate.json", "name": "West"},
        {"$template": "templates/gate.json", "name": "East", "overrides": [{"component": "Lever",
            "fields": {"_onPull": [{"target": {"$ref": "Door"}, "method": "SetActive", "argument": false}]}}]})"),
              std::vector<std::string>{});
    GameObject* west = Find("West");
    GameObject& westBars = west->GetTransform().Find("Bars")->GetGameObject();
    GameObject* source = library.LoadTemplate("templates/gate.json");
    Pull("West");
    EXPECT_FALSE(westBars.ActiveSelf());
    EXPECT_TRUE(source->GetTransform().Find("Bars")->GetGameObject().ActiveSelf()) << "the template is untouched";

    // Switched back on so that the new copy starts with active bars. Otherwise the copy's bars
    // would be inactive even if its call never ran, and a call that wrongly hit West would go
    // unnoticed.
    westBars.SetActive(true);
    GameObject& copy = world.Instantiate(*west);  // of a live object this time
    copy.GetComponent<Lever>()->_onPull.Invoke();
    EXPECT_FALSE(copy.GetTransform().Find("Bars")->GetGameObject().ActiveSelf());
    EXPECT_TRUE(westBars.ActiveSelf());

    // East's own bars must stay active: had the override been added to the template's list instead
    // of replacing it, both the door and the bars would go off.
    Pull("East");
    EXPECT_FALSE(Find("Door")->ActiveSelf());
    EXPECT_TRUE(Find("East")->GetTransform().Find("Bars")->GetGameObject().ActiveSelf())
        << "the override replaced the template's list";
}

// No content folder is needed here. A missing argument or an unknown method throws from BindCall
// itself, before a list ever holds the call.
TEST(EventListBinding, CallsMadeInCodeAreCheckedLikeContent) {
    World world;
    GameObject& go = world.CreateObject("Post");
    auto& spawner = go.AddComponent<Spawner>();
    EventList<> list;
    list.SetPersistentCalls({BindCall(spawner, "Spawn", 2), BindCall(go, "SetActive", false)});
    list.Invoke();
    EXPECT_EQ(spawner.spawned, std::vector<int>{2});
    EXPECT_FALSE(go.ActiveSelf());
    EXPECT_THROW(BindCall(spawner, "Spawn"), std::invalid_argument);
    EXPECT_THROW(BindCall(go, "Spawn", 1), std::invalid_argument);
}

}  // namespace
