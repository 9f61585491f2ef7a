/*
 * Writes small JSON files into a content folder, loads them through ContentLibrary or
 * SceneManager, and checks the objects, assets or error texts that come out. Most tests share one
 * fixture, whose folder, world, library and scene manager belong together: files are written
 * first, then loaded, then inspected in memory. Scene tests go through build.json, whose list
 * gives a scene its build index. Broken input is tried case by case in a folder and world of its
 * own. The later tests follow references between scenes, templates and assets through loading,
 * copying and writing back, and the last one calls registered methods by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TestTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"

using namespace ContentTests;

namespace {

// Member order matters here: library and scenes are initialised from world, so world must be
// declared before them. Members are destroyed in reverse order, so the world goes away before the
// folder its content came from.
struct ContentTest : ::testing::Test {
    ContentFolder folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();
    SceneManager& scenes = world.Module<SceneManager>();

    // The members are built by the time this body runs, so the root is set before a test's first
    // load. The paths used in the tests are relative to it.
    ContentTest() { library.SetRoot(folder.Root()); }

    // Loads the scene with build index 0 now; the errors, relative to the content folder, on failure.
    std::vector<std::string> LoadFirstScene() {
        // Index 0 is the first entry of the scenes list in build.json, so a test has to write that
        // file and the scene it names before calling this. An empty result means that no error was
        // reported.
        const auto operation = scenes.LoadSceneNow(0);
        std::vector<std::string> errors;
        for (const ContentError& e : operation->Errors()) errors.push_back(Relative(e));
        return errors;
    }
    // The search with rfind may only match at position 0, so it is a test for a prefix. With the
    // root /tmp/c, the text /tmp/c/levels/yard.json#/x becomes levels/yard.json#/x. Text that does
    // not begin with the root is returned whole.
    std::string Relative(const ContentError& e) const {
        std::string text = e.ToString();
        const std::string root = folder.Root().generic_string() + "/";
        return text.rfind(root, 0) == 0 ? text.substr(root.size()) : text;
    }
    // Looks a path up from the root objects: the part before the first slash must equal a root's
    // name, and the rest is left to that root's Transform. For Guard 1/Head these are Guard 1 and
    // Head. Returns null when nothing matches.
    GameObject* Find(std::string_view path) const {
        for (GameObject* go : world.Objects()) {
            // Skips empty slots, objects in no scene and children. The second check keeps loaded
            // templates out: they live in the same world, but their objects have no scene.
            if (!go || !go->GetScene() || go->GetTransform().Parent()) continue;
            const auto slash = path.find('/');
            if (go->Name() != path.substr(0, slash)) continue;
            if (slash == std::string_view::npos) return go;
            // When this root lacks the child, the loop goes on, so a later root of the same name
            // can still match.
            if (Transform* t = go->GetTransform().Find(path.substr(slash + 1))) return &t->GetGameObject();
        }
        return nullptr;
    }
};

// Takes the objects as comma-separated JSON without the brackets; an empty string gives a scene
// with no objects.
std::string Scene(const std::string& objects) { return R"({"$type": "Scene", "objects": [)" + objects + "]}"; }

// Each case loads one broken set of files and expects one exact message, then checks that the
// failed load left nothing behind in the world.
TEST_F(ContentTest, BrokenContentNamesTheFileThePointerAndWhatWasExpected) {
    const std::string stats = R"({"$type": "StatSet", "MoveSpeed": {"_baseValue": 5}})";
    const std::string coin = R"({"$type": "CoinData", "ID": 1})";
    const std::string plain = R"({"name": "A"})";
    // Wrapping the innermost object 300 times gives 301 nested objects, enough to pass the limit
    // of 256 levels named in the expected error.
    std::string deep = R"({"name": "D"})";
    for (int i = 0; i < 300; ++i) deep = R"({"name": "D", "children": [)" + deep + "]}";
    // Some cases sit close to a neighbour on purpose. The layer 4294967297 is 2^32 + 1, which
    // would turn into the valid layer 1 if it were cut to 32 bits before the range check, so the
    // expected message has to show the full number.
    const struct {
        const char* what;
        std::map<std::string, std::string> files;  // besides build.json, which lists levels/yard.json
        std::string error;
    } cases[] = {
        {"a number where an object reference goes",
         {{"levels/yard.json",
           Scene(
               plain + "," + plain + "," + plain +
               R"(, {"name": "Spawner", "components": [{"$type": "Watcher"}, {"$type": "Spawner", "_spawnPoints": [5]}]})")}},
         "levels/yard.json#/objects/3/components/1/_spawnPoints/0: expected a reference to an object, got a number"},
        {"an unknown field",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_cuont": 3}]})")}},
         "levels/yard.json#/objects/0/components/0/_cuont: Spawner has no field \"_cuont\""},
        {"an unknown component class",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Spwaner"}]})")}},
         "levels/yard.json#/objects/0/components/0/$type: unknown type \"Spwaner\""},
        {"a data asset class as a component",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "StatSet"}]})")}},
         "levels/yard.json#/objects/0/components/0/$type: StatSet is not a component type"},
        {"the transform as a component",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Transform"}]})")}},
         "levels/yard.json#/objects/0/components/0/$type: the transform is set by the object's \"transform\", not as a "
         "component"},
        {"a reference to nothing",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_target": {"$ref": "Nobody"}}]})")}},
         "levels/yard.json#/objects/0/components/0/_target: expected a reference to an object, but no object has the "
         "path \"Nobody\" in this file"},
        {"a path shared by two objects",
         {{"levels/yard.json",
           Scene(
               R"({"name": "Twin"}, {"name": "Twin"}, {"components": [{"$type": "Spawner", "_target": {"$ref": "Twin"}}]})")}},
         "levels/yard.json#/objects/2/components/0/_target: the path \"Twin\" names more than one object; rename one "
         "of them"},
        {"an object without the referenced component",
         {{"levels/yard.json",
           Scene(plain + R"(, {"components": [{"$type": "Watcher", "_spawner": {"$ref": "A"}}]})")}},
         "levels/yard.json#/objects/1/components/0/_spawner: object \"A\" has no Spawner"},
        {"an empty required reference",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Needy", "_must": null}]})")}},
         "levels/yard.json#/objects/0/components/0/_must: expected a reference to an object, got null: this field must "
         "not be empty"},
        {"an absent required reference",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Needy"}]})")}},
         "levels/yard.json#/objects/0/components/0: field \"_must\" must not be empty"},
        {"an asset path leaving the content folder",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_stats": "../secret.json"}]})")}},
         "../secret.json: asset path \"../secret.json\" must name a file inside the content folder"},
        {"an asset of another class",
         {{"items/coin.json", coin},
          {"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_stats": "items/coin.json"}]})")}},
         "levels/yard.json#/objects/0/components/0/_stats: expected an asset of type StatSet, got \"items/coin.json\", "
         "a CoinData"},
        {"a missing asset",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_stats": "stats/none.json"}]})")}},
         "levels/yard.json#/objects/0/components/0/_stats: asset \"stats/none.json\" could not be loaded"},
        {"a broken asset",
         {{"stats/bad.json", R"({"$type": "StatSet", "Speed": {"_baseValue": 5}})"},
          {"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_stats": "stats/bad.json"}]})")}},
         "stats/bad.json#/Speed: StatSet has no field \"Speed\""},
        {"an object reference inside a data asset",
         {{"stats/refers.json", R"({"$type": "Recipe", "prefab": {"$ref": "A"}})"},
          {"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_stats": "stats/refers.json"}]})")}},
         "stats/refers.json#/prefab: a data asset has no objects to refer to; a template is named with $template"},
        {"text that is not JSON",
         {{"levels/yard.json", R"({"$type": "Scene", "objects": [})"}},
         "levels/yard.json:1:32: not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
         "literal"},
        {"a file that is not a scene",
         {{"levels/yard.json", stats}},
         "levels/yard.json#/$type: expected \"$type\": \"Scene\""},
        {"an integer out of range",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Spawner", "_count": 3000000000}]})")}},
         "levels/yard.json#/objects/0/components/0/_count: expected an integer in [-2147483648, 2147483647], got "
         "3000000000"},
        {"a layer out of range",
         {{"levels/yard.json", Scene(R"({"layer": 40})")}},
         "levels/yard.json#/objects/0/layer: expected a layer, an integer in [0, 31], got 40"},
        {"a layer that would wrap into range",
         {{"levels/yard.json", Scene(R"({"layer": 4294967297})")}},
         "levels/yard.json#/objects/0/layer: expected a layer, an integer in [0, 31], got 4294967297"},
        {"objects nested past any use",
         {{"levels/yard.json", Scene(deep)}},
         "levels/yard.json#/objects/0" +
             [] {
                 std::string pointer;
                 // Each step goes one child deeper, so the pointer ends at the object 256 levels
                 // below the outermost one. It is that object's children member that is refused,
                 // which is why /children is appended once more.
                 for (int i = 0; i < 256; ++i) pointer += "/children/0";
                 return pointer;
             }() +
             "/children: objects are nested more than 256 deep"},
        {"a misspelt object member",
         {{"levels/yard.json", Scene(R"({"nmae": "A"})")}},
         "levels/yard.json#/objects/0/nmae: unknown member \"nmae\" (an object takes name, tag, layer, active, "
         "transform, components and children)"},
        {"a rotation of zero length",
         {{"levels/yard.json", Scene(R"({"transform": {"rotation": [0, 0, 0, 0]}})")}},
         "levels/yard.json#/objects/0/transform/rotation: a rotation cannot be [0, 0, 0, 0]"},
        {"an OnValidate that refuses its fields",
         {{"levels/yard.json", Scene(R"({"components": [{"$type": "Picky", "_value": -1}]})")}},
         "levels/yard.json#/objects/0: OnValidate of Picky failed: _value must not be negative"},
        {"a template that contains itself",
         {{"templates/loop.json",
           R"({"$type": "Template", "root": {"name": "Loop", "children": [{"$template": "templates/loop.json"}]}})"},
          {"levels/yard.json", Scene(R"({"$template": "templates/loop.json"})")}},
         "templates/loop.json#/root/children/0/$template: template \"templates/loop.json\" could not be loaded"},
        {"an override of an object the template lacks",
         {{"templates/guard.json", R"({"$type": "Template", "root": {"name": "Guard"}})"},
          {"levels/yard.json",
           Scene(R"({"$template": "templates/guard.json", "overrides": [{"object": "Nope", "active": false}]})")}},
         "levels/yard.json#/objects/0/overrides/0/object: the template has no object \"Nope\""},
        {"a key given twice in one object",
         {{"levels/yard.json",
           Scene(R"({"name": "A", "components": [{"$type": "Spawner", "_count": 1, "_count": 2}]})")}},
         "levels/yard.json#/objects/0/components/0/_count: this key appears twice in one object; keep one of them"},
        {"a scene that is not in the build list",
         {{"build.json", R"({"scenes": ["levels/else.json"]})"}},
         "levels/else.json: no such file"},
    };
    for (const auto& c : cases) {
        // A new folder and world for each case keep files and loaded assets of one case from
        // affecting the next. The fixture's own folder and world are not used in this test.
        ContentFolder caseFolder;
        World caseWorld;
        ContentLibrary& caseLibrary = caseWorld.Module<ContentLibrary>();
        caseLibrary.SetRoot(caseFolder.Root());
        // Written before the case's own files, so that a case can replace it: the last one
        // supplies a build.json that lists levels/else.json instead.
        caseFolder.Write("build.json", R"({"scenes": ["levels/yard.json"]})");
        for (const auto& [path, text] : c.files) caseFolder.Write(path, text);
        // Remembered before the load, so that the address can be compared afterwards: a failed
        // load must leave the same scene active.
        Engine::Scene& before = caseWorld.ActiveScene();
        const auto operation = caseWorld.Module<SceneManager>().LoadSceneNow(0);
        // An assertion rather than an expectation: if a case loads after all, the test stops here,
        // and the label tells which case it was.
        ASSERT_TRUE(operation->HasFailed()) << c.what;
        // A failed operation does not count as done, so code that waits for IsDone alone would not
        // notice a failure.
        EXPECT_FALSE(operation->IsDone());
        std::vector<std::string> errors;
        const std::string root = caseFolder.Root().generic_string() + "/";
        // Shortens the messages as Relative does, but with this case's root, since Relative strips
        // the root of the fixture's folder.
        for (const ContentError& e : operation->Errors()) {
            std::string text = e.ToString();
            errors.push_back(text.rfind(root, 0) == 0 ? text.substr(root.size()) : text);
        }
        // The expected text must equal one whole entry of the list. Its position does not matter
        // and further errors are accepted, so a case pins down one message and not the full
        // report.
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end())
            << c.what << ": expected\n  " << c.error << "\namong\n  " << ::testing::PrintToString(errors);
        // Nothing of the failed scene is left: no scene of it, no object in any scene.
        EXPECT_EQ(&caseWorld.ActiveScene(), &before) << c.what;
        // A scene left over from the failed load would raise this count.
        EXPECT_EQ(caseWorld.Scenes().size(), 2u) << c.what;
        // Objects may outlive the failure as long as they are in no scene, which leaves room for
        // templates that were loaded successfully on the way. Empty slots in the list are accepted
        // too.
        EXPECT_TRUE(std::all_of(caseWorld.Objects().begin(), caseWorld.Objects().end(), [](const GameObject* go) {
            return !go || !go->GetScene();
        })) << c.what;
        for (GameObject* go : caseWorld.Objects())
            EXPECT_FALSE(caseLibrary.TemplatePath(go->GetTransform().Root().GetGameObject()).empty())
                << c.what << ": object " << go->Name() << " is left of a template that failed";
    }
}

// Covers a cycle between two files: the template's Watcher points at the recipe, and the recipe
// points back at a child of that template. Both directions must end at the same loaded objects.
TEST_F(ContentTest, AnAssetAndATemplateMayReferToEachOther) {
    // The template's component names the asset, which names an object inside the template: when the
    // template is loaded first, that object does not exist yet while the asset is read.
    folder.Write("templates/sword.json", R"({"$type": "Template", "root": {"name": "Sword",
        "components": [{"$type": "Watcher", "_recipe": "items/sword.json"}],
        "children": [{"name": "Blade", "components": [{"$type": "Spawner"}]}]}})");
    // With both keys present, $template picks the file and $ref the object inside it, by a path
    // that starts with the name of the template's root.
    folder.Write("items/sword.json",
                 R"({"$type": "Recipe", "prefab": {"$template": "templates/sword.json", "$ref": "Sword/Blade"}})");
    LoadStatus status;
    GameObject* root = library.LoadTemplate("templates/sword.json", &status);
    ASSERT_NE(root, nullptr) << status.Message();
    // The asset was already loaded on the way through the template. The comparison with _recipe
    // below shows that this call returns that same object and not a second one.
    auto* sword = library.LoadAsset<Recipe>("items/sword.json");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(root->GetComponent<Watcher>()->_recipe.Get(), sword);
    EXPECT_EQ(sword->prefab.Get(), &root->GetTransform().GetChild(0).GetGameObject());

    // When such a reference finds nothing, neither file stays loaded.
    folder.Write("templates/axe.json", R"({"$type": "Template", "root": {"name": "Axe",
        "components": [{"$type": "Watcher", "_recipe": "items/axe.json"}]}})");
    // The axe template has no children, so Axe/Head can never be found. The reference is written
    // in the asset, and so the error names the asset's file although the load began with the
    // template.
    folder.Write("items/axe.json",
                 R"({"$type": "Recipe", "prefab": {"$template": "templates/axe.json", "$ref": "Axe/Head"}})");
    LoadStatus broken;
    EXPECT_EQ(library.LoadTemplate("templates/axe.json", &broken), nullptr);
    // Only a part of the message is searched for, because the root folder may stand before the
    // path and other errors may surround it.
    EXPECT_NE(
        broken.Message().find("items/axe.json#/prefab: template \"templates/axe.json\" has no object \"Axe/Head\""),
        std::string::npos)
        << broken.Message();
    EXPECT_EQ(library.LoadAsset("items/axe.json"), nullptr);
    for (GameObject* go : world.Objects()) EXPECT_NE(go->Name(), "Axe");
}

// Separates two kinds of link: an asset named by its path is shared by address, while an action or
// value written inside the recipe belongs to that recipe and is duplicated with it.
TEST_F(ContentTest, DataAssetsAreSharedAndCopiesOfThemAreDeepAndIndependent) {
    folder.Write("stats/old.json",
                 R"({"$type": "StatSet", "_moveSpeed": {"_baseValue": 4.5}, "MaxHealth": {"_baseValue": 100}})");
    folder.Write("items/coin.json", R"({"$type": "CoinData", "ID": 7})");
    // The strings stats/old.json and items/coin.json refer to other assets, while the objects with
    // their own $type are built in place as part of this recipe.
    folder.Write("recipes/r.json", R"({
        "$type": "Recipe", "stats": "stats/old.json",
        "contents": {"item": "items/coin.json", "nested": {"_xp": 3}, "action": {"$type": "AddAction", "amount": 2}},
        "onUse": {"$type": "ChainAction", "steps": [{"$type": "AddAction", "amount": 1, "item": "items/coin.json"}]}})");

    LoadStatus status;
    auto* recipe = library.LoadAsset<Recipe>("recipes/r.json", &status);
    ASSERT_NE(recipe, nullptr) << status.Message();
    // Loaded a second time by path, after the recipe has already pulled it in, so that the two
    // pointers can be compared.
    auto* stats = library.LoadAsset<StatSet>("stats/old.json");
    EXPECT_EQ(recipe->stats.Get(), stats) << "one asset, shared by everything that refers to it";
    EXPECT_EQ(stats->MoveSpeed._baseValue, 4.5f) << "read under its former name";
    EXPECT_EQ(stats->validated, 1) << "OnValidate ran once, at load";

    // The caller owns the copy through the unique_ptr, unlike loaded assets, which the library
    // hands out as plain pointers. The copy still reports the path of the asset it was made from.
    const std::unique_ptr<Recipe> copy = CopyAsset(*recipe);
    EXPECT_TRUE(copy->IsCopy());
    EXPECT_EQ(copy->AssetPath(), "recipes/r.json");
    EXPECT_EQ(copy->stats.Get(), stats) << "references to other assets are shared";
    // The cast gives null unless the copy kept the concrete class of the action, which the field
    // itself holds only through a base type.
    auto* chain = dynamic_cast<ChainAction*>(copy->onUse.get());
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain, recipe->onUse.get());
    auto* step = dynamic_cast<AddAction*>(chain->steps.at(0).get());
    ASSERT_NE(step, nullptr);
    // Changes the copy at three depths: an action in a list, a nested value and a single action.
    // The originals must still read 1, 3 and 2 afterwards, not 50, 9 and 8.
    step->amount = 50;
    copy->contents.nested._xp = 9;
    static_cast<AddAction&>(*copy->contents.action).amount = 8;
    EXPECT_EQ(static_cast<AddAction&>(*static_cast<ChainAction&>(*recipe->onUse).steps[0]).amount, 1);
    EXPECT_EQ(recipe->contents.nested._xp, 3);
    EXPECT_EQ(static_cast<AddAction&>(*recipe->contents.action).amount, 2);

    const std::unique_ptr<StatSet> statsCopy = CopyAsset(*stats);
    EXPECT_EQ(statsCopy->MoveSpeed._baseValue, 4.5f);
    EXPECT_EQ(statsCopy->MoveSpeed.cached, -1.0f) << "state that is not described starts fresh";
}

// The files are written in the order b, a, yet the gem in a/ must come first, so the order comes
// from the paths. The stats, the scene and the plain array are passed over without spoiling the
// search.
TEST_F(ContentTest, EveryAssetOfAClassIsFoundInPathOrderDerivedClassesIncluded) {
    folder.Write("b/coin.json", R"({"$type": "CoinData", "ID": 2})");
    folder.Write("a/gem.json", R"({"$type": "ItemData", "ID": 1})");
    folder.Write("a/stats.json", R"({"$type": "StatSet"})");
    folder.Write("levels/l.json", Scene(""));
    folder.Write("notes.json", R"(["not", "an", "asset"])");
    const std::vector<ItemData*> items = library.AllAssetsOfType<ItemData>();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->ID, 1);
    EXPECT_EQ(items[1]->ID, 2);
    EXPECT_EQ(items[1], library.LoadAsset("b/coin.json"));
    // Asking for the derived class leaves out the gem, which is a plain ItemData.
    EXPECT_EQ(library.AllAssetsOfType<CoinData>().size(), 1u);
}

// Places one template in a scene and follows references in each direction: inside the instance,
// from the scene into it, from an override out to the scene, and from the template to itself.
TEST_F(ContentTest, ReferencesReachAcrossATemplatePlacedInAScene) {
    folder.Write("templates/guard.json", R"({"$type": "Template", "root": {
        "name": "Guard", "tag": "Enemy",
        "components": [{"$type": "Watcher", "_head": {"$ref": "Guard/Head"}, "_range": 2,
                        "_prefab": {"$template": "templates/guard.json"}}],
        "children": [{"name": "Head", "transform": {"position": [0, 1.8, 0]}}]}})");
    // Post refers to Guard 1/Head before the instance appears in the file, so references can only
    // be bound once all objects exist. The path uses the name given to the instance, not the
    // template's Guard. The first override names no object and so applies to the instance's root;
    // the second names Head relative to that root.
    folder.Write("levels/yard.json", Scene(R"(
        {"name": "Post", "components": [{"$type": "Spawner", "_spawnPoints": [{"$ref": "Guard 1/Head"}]}]},
        {"$template": "templates/guard.json", "name": "Guard 1", "transform": {"position": [5, 0, 0]},
         "overrides": [{"component": "Watcher", "fields": {"_target": {"$ref": "Post"}, "_spawner": {"$ref": "Post"}}},
                       {"object": "Head", "tag": "Head"}]})"));
    folder.Write("build.json", R"({"scenes": ["levels/yard.json"]})");
    // Comparing with an empty list, rather than testing for success, makes a failure print the
    // errors themselves.
    ASSERT_EQ(LoadFirstScene(), std::vector<std::string>{});

    GameObject* guard = Find("Guard 1");
    GameObject* head = Find("Guard 1/Head");
    GameObject* post = Find("Post");
    // Guards the dereferences below, as Find returns null for a path that does not exist.
    ASSERT_TRUE(guard && head && post);
    auto* watcher = guard->GetComponent<Watcher>();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->_head.Get(), &head->GetTransform()) << "the template's own reference points into the instance";
    EXPECT_EQ(watcher->_target.Get(), post) << "an override refers to an object of the scene";
    EXPECT_EQ(watcher->_spawner.Get(), post->GetComponent<Spawner>());
    EXPECT_EQ(watcher->_range, 2.0f) << "fields the override leaves alone keep the template's value";
    EXPECT_EQ(post->GetComponent<Spawner>()->_spawnPoints.at(0).Get(), &head->GetTransform())
        << "the scene refers into the instance by its path";
    EXPECT_EQ(head->Tag(), "Head");
    EXPECT_EQ(guard->Tag(), "Enemy");
    EXPECT_EQ(guard->GetTransform().Position(), Vector3(5, 0, 0));
    // The placement and the template's local offset add up: (5, 0, 0) + (0, 1.8, 0) = (5, 1.8, 0).
    EXPECT_EQ(head->GetTransform().Position(), Vector3(5, 1.8f, 0));
    EXPECT_TRUE(watcher->IsAwake());

    // Fetches the template itself, to show that placing an instance and overriding its fields
    // changed only the instance.
    GameObject* source = library.LoadTemplate("templates/guard.json");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(watcher->_prefab.Get(), guard)
        << "a template's reference to itself points at each copy, as its inner references do";
    EXPECT_EQ(source->GetComponent<Watcher>()->_prefab.Get(), source);
    // The build index tells the two apart: -1 for the template, which is in no scene, and 0 for
    // the instance, whose scene is first in build.json.
    EXPECT_EQ(BuildIndexOf(*source), -1);
    EXPECT_EQ(BuildIndexOf(*guard), 0);
    // The template's file does not mark it inactive; a loaded template is kept out of the active
    // hierarchy all the same.
    EXPECT_FALSE(source->ActiveInHierarchy());
    auto* sourceWatcher = source->GetComponent<Watcher>();
    EXPECT_EQ(sourceWatcher->_head->GetGameObject().GetScene(), nullptr);
    EXPECT_FALSE(sourceWatcher->_target) << "the template itself is untouched by the scene's overrides";
}

TEST_F(ContentTest, TemplateAssetsInstantiateWithReferencesIntoTheCopy) {
    // Two separate switches are set here: $enabled turns off one component, active turns off a
    // whole object. Both must survive the copy, while the references to Turret and Turret/Barrel
    // must move to the copied objects.
    folder.Write("templates/turret.json", R"({"$type": "Template", "root": {
        "name": "Turret", "components": [{"$type": "Watcher", "$enabled": false, "_head": {"$ref": "Turret/Barrel"},
                                          "_target": {"$ref": "Turret"}, "_range": 7.5}],
        "children": [{"name": "Barrel", "active": false}]}})");
    LoadStatus status;
    GameObject* source = library.LoadTemplate("templates/turret.json", &status);
    ASSERT_NE(source, nullptr) << status.Message();
    // The copy lands in the active scene and is active there, although its source is neither in a
    // scene nor active.
    GameObject& copy = world.Instantiate(*source);
    auto* watcher = copy.GetComponent<Watcher>();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(copy.GetScene(), &world.ActiveScene());
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_FALSE(watcher->Enabled()) << "a disabled behaviour stays disabled in the copy";
    EXPECT_EQ(watcher->_range, 7.5f);
    EXPECT_EQ(watcher->_target.Get(), &copy);
    ASSERT_TRUE(watcher->_head);
    // The copied reference must reach the copy's own first child; one still pointing at the
    // template's Barrel would fail here.
    EXPECT_EQ(&watcher->_head->GetGameObject(), &copy.GetTransform().GetChild(0).GetGameObject());
    EXPECT_FALSE(watcher->_head->GetGameObject().ActiveSelf());

    GameObject& again = world.Instantiate(copy);  // from a live object this time
    auto* second = again.GetComponent<Watcher>();
    ASSERT_NE(second, nullptr);
    // The first copy's _target is the first copy itself, so the second copy has to redirect it
    // once more, to its own root.
    EXPECT_EQ(second->_target.Get(), &again);
    EXPECT_EQ(second->_range, 7.5f);
}

// Switch reads its link from an array of a label and a reference instead of the usual object form.
// Such a type must also take part in late binding, copying, writing and error reporting.
TEST_F(ContentTest, AFieldTypeWithItsOwnFormReadsReferencesOnceTheFileIsResolved) {
    folder.Write("levels/yard.json", Scene(R"({"name": "Door"}, {"name": "Lever", "components": [{"$type": "Switch",
        "_link": ["opens", {"$ref": "Door"}]}]})"));
    folder.Write("build.json", R"({"scenes": ["levels/yard.json"]})");
    ASSERT_EQ(LoadFirstScene(), std::vector<std::string>{});
    auto* lever = Find("Lever")->GetComponent<Switch>();
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->_link.label, "opens");
    EXPECT_EQ(lever->_link.target.Get(), Find("Door"));
    EXPECT_EQ(lever->_link.boundTo, "Door") << "bound after the references of the file were resolved";

    GameObject& copy = world.Instantiate(lever->GetGameObject());
    EXPECT_EQ(copy.GetComponent<Switch>()->_link.label, "opens") << "copied through the type's own copy";
    // The written scene must hold the link in the same array form that was read, kept on a single
    // line.
    EXPECT_NE(library.WriteScene(world.ActiveScene()).find(R"("_link": ["opens", {"$ref": "Door"}])"),
              std::string::npos)
        << library.WriteScene(world.ActiveScene());

    // The link now has a label but no reference, so the type's own reader has to refuse it.
    folder.Write("levels/yard.json", Scene(R"({"components": [{"$type": "Switch", "_link": ["opens"]}]})"));
    // A second world on the same folder starts with nothing loaded, and it finds the scene through
    // the build.json written earlier. Relative still works on its errors because the root is the
    // same.
    World other;
    other.Module<ContentLibrary>().SetRoot(folder.Root());
    const auto failed = other.Module<SceneManager>().LoadSceneNow(0);
    ASSERT_TRUE(failed->HasFailed());
    EXPECT_EQ(Relative(failed->Errors().at(0)),
              "levels/yard.json#/objects/0/components/0/_link: expected [label, reference], got an array");
}

// Loads a scene and writes it again, expecting the same text to the last character, so layout,
// member order and number format are all part of the check.
TEST_F(ContentTest, ASceneRoundTripsThroughItsContentForm) {
    folder.Write("stats/s.json", R"({"$type": "StatSet"})");
    folder.Write("templates/t.json",
                 R"({"$type": "Template", "root": {"name": "T", "children": [{"name": "Inner"}]}})");
    // The text must be spelled just as the writer does it, down to the indent of two spaces and
    // the final line break. Object members at their defaults are left out, as in Empty, while a
    // component's null references are written. The _range of 0.1 must come back as 0.1 and not as
    // the longer decimal value of the nearest float.
    const std::string text = R"({
  "$type": "Scene",
  "objects": [
    {
      "name": "Yard",
      "tag": "Respawn",
      "layer": 3,
      "transform": {
        "position": [1.5, 0, -2],
        "rotation": [0, 1, 0, 0],
        "scale": [2, 2, 2]
      },
      "components": [
        {
          "$type": "Spawner",
          "$enabled": false,
          "_spawnPoints": [
            {
              "$ref": "Yard/Point"
            },
            null
          ],
          "_target": {
            "$template": "templates/t.json",
            "$ref": "T/Inner"
          },
          "_stats": "stats/s.json",
          "_count": 3
        }
      ],
      "children": [
        {
          "name": "Point",
          "active": false,
          "components": [
            {
              "$type": "Watcher",
              "_head": {
                "$ref": "Yard"
              },
              "_target": null,
              "_spawner": {
                "$ref": "Yard"
              },
              "_prefab": {
                "$template": "templates/t.json"
              },
              "_recipe": null,
              "_range": 0.1
            }
          ]
        }
      ]
    },
    {
      "name": "Empty"
    }
  ]
}
)";
    folder.Write("levels/yard.json", text);
    folder.Write("build.json", R"({"scenes": ["levels/yard.json"]})");
    ASSERT_EQ(LoadFirstScene(), std::vector<std::string>{});
    EXPECT_EQ(library.WriteScene(world.ActiveScene()), text);
}

// Calls methods through the type registry with an argument whose kind is known only at run time,
// so each mismatch has to be caught by Invoke and not by the compiler.
TEST_F(ContentTest, RegisteredMethodsAreCalledByNameWithAConstantArgument) {
    GameObject& go = world.CreateObject("Spawner");
    auto& spawner = go.AddComponent<Spawner>();
    const TypeInfo& type = *TypeRegistry::Find<Spawner>();
    const MethodInfo* spawn = type.FindMethod("Spawn");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->Argument(), ArgumentKind::Int);
    spawn->Invoke(spawner, MethodArgument{3});
    // Braces make this a list with the single element 3, not three elements, so it also shows that
    // Spawn ran exactly once.
    EXPECT_EQ(spawner.spawned, std::vector<int>{3});
    type.FindMethod("Rename")->Invoke(spawner, MethodArgument{std::string("Renamed")});
    EXPECT_EQ(go.Name(), "Renamed");
    GameObject& target = world.CreateObject("Target");
    // The argument is passed as a reference to the common base Object, so whether it suits Aim can
    // only be decided during the call.
    type.FindMethod("Aim")->Invoke(spawner, MethodArgument{Ref<Object>(&target)});
    EXPECT_EQ(spawner._target.Get(), &target);

    // In plain C++ a bool would convert to int and count as 1; here the kind must match exactly.
    EXPECT_THROW(spawn->Invoke(spawner, MethodArgument{true}), std::invalid_argument) << "an argument of another kind";
    EXPECT_THROW(type.FindMethod("Aim")->Invoke(spawner, MethodArgument{Ref<Object>(&spawner)}), std::invalid_argument)
        << "an object of another class";
    // The spawner reference is used again further down, so adding a component must not move those
    // the object already has.
    Watcher& other = go.AddComponent<Watcher>();
    EXPECT_THROW(spawn->Invoke(other, MethodArgument{1}), std::invalid_argument) << "a target of another class";

    const MethodInfo* enable = type.FindMethod("SetEnabled");
    ASSERT_NE(enable, nullptr) << "methods of registered bases are found";
    enable->Invoke(spawner, MethodArgument{false});
    EXPECT_FALSE(spawner.Enabled());
    TypeRegistry::Find<GameObject>()->FindMethod("SetActive")->Invoke(go, MethodArgument{false});
    EXPECT_FALSE(go.ActiveSelf());
    // An unknown name gives null instead of throwing, so a caller has to check the result before
    // invoking it.
    EXPECT_EQ(type.FindMethod("Nothing"), nullptr);
}

}  // namespace
