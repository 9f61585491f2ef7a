/*
 * Runs the validator over whole content folders and compares the errors it reports, after cutting
 * the temporary root off their paths. One test plants a fault of many kinds, one adds links and a
 * folder posing as a file and compares the validator with a real scene load, and one exercises a
 * check registered by this program. That registration happens during static initialisation, so it
 * is in place before the first test runs; the content of the other tests holds no Picky for it to
 * report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/content/Validation.h"
#include "engine/core/World.h"

using namespace ContentTests;

namespace {

TEST(ValidateContentTree, ReportsEveryErrorOfEveryFileOnce) {
    ContentFolder folder;
    // Of the three scenes listed, the first exists, the second is never written and the third is a
    // StatSet, so entries 1 and 2 each earn an error.
    folder.Write("build.json", R"({"scenes": ["levels/a.json", "levels/gone.json", "stats/s.json"]})");
    folder.Write("tags.json", R"({"$type": "TagSet", "Tags": ["Player"]})");
    // Text in a float field makes this asset fail, and the failure travels: the template that
    // refers to it fails, then the level that places the template. Each file reports its own link
    // of that chain once.
    folder.Write("stats/s.json", R"({"$type": "StatSet", "MoveSpeed": {"_baseValue": "fast"}})");
    folder.Write("templates/t.json", R"({"$type": "Template", "root": {"name": "T", "tag": "Player",
        "components": [{"$type": "Spawner", "_stats": "stats/s.json"}]}})");
    // Object 0 carries three faults of its own: a tag that tags.json doesn't list, text in an
    // integer field, and a reference to a B that the file lacks.
    folder.Write("levels/a.json", R"({"$type": "Scene", "objects": [
        {"name": "A", "tag": "Plyer", "components": [{"$type": "Spawner", "_count": "x", "_target": {"$ref": "B"}}]},
        {"$template": "templates/t.json"}]})");
    // The build list doesn't name this level, yet its error is expected, so validation has to go
    // through the folder and not just the listed scenes.
    folder.Write("levels/b.json", R"({"$type": "Scene", "objects": [{"components": [{"$type": "Missing"}]}]})");
    // The parser takes n as the start of null and fails at the o, the fourth character, hence 1:4
    // in the expected text.
    folder.Write("broken.json", "{ nope");

    std::vector<ContentError> errors;
    EXPECT_FALSE(ValidateContentTree(folder.Root(), errors));
    std::vector<std::string> lines;
    // The closing slash is cut off with the root, so what remains starts at the relative path,
    // such as broken.json:1:4.
    const std::string root = folder.Root().generic_string() + "/";
    for (const ContentError& e : errors) lines.push_back(e.ToString().substr(root.size()));
    const std::vector<std::string> expected = {
        "broken.json:1:4: not JSON: syntax error while parsing object key - invalid literal; last read: '{ no'; "
        "expected string literal",
        "stats/s.json#/MoveSpeed/_baseValue: expected a number, got a string",
        "levels/a.json#/objects/0/components/0/_count: expected an integer, got a string",
        "levels/a.json#/objects/1/$template: template \"templates/t.json\" could not be loaded",
        "templates/t.json#/root/components/0/_stats: asset \"stats/s.json\" could not be loaded",
        "levels/a.json#/objects/0/components/0/_target: expected a reference to an object, but no object has the path "
        "\"B\" in this file",
        "levels/b.json#/objects/0/components/0/$type: unknown type \"Missing\"",
        "build.json#/scenes/1: scene \"levels/gone.json\" does not exist",
        "build.json#/scenes/2: scene \"stats/s.json\" is not a scene",
        "levels/a.json#/objects/0/tag: tag \"Plyer\" is in no tag set",
    };
    // Requiring a count of exactly 1 catches a missing line as well as a repeated one, and leaves
    // the order of the errors open.
    for (const std::string& line : expected)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line << "\nin\n"
                                                                   << ::testing::PrintToString(lines);
    // Catches errors that nobody listed, which the counts above would let through.
    EXPECT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
}

TEST(ValidateContentTree, FoldersForFilesAndLinksOutOfTheFolderAreRefusedAsALoadRefusesThem) {
    namespace fs = std::filesystem;
    ContentFolder folder;
    ContentFolder outside;  // another tree: what links lead into
    outside.Write("secret.json", R"({"$type": "StatSet"})");
    outside.Write("more/stats.json", R"({"$type": "StatSet"})");
    folder.Write("build.json", R"({"scenes": ["levels/a.json"]})");
    // A directory with a file's extension. This call also creates stats, which has to exist before
    // the links below are placed in it.
    fs::create_directories(folder.Root() / "stats/folder.json");
    fs::create_symlink(outside.Root() / "secret.json", folder.Root() / "stats/linked.json");
    // Links a whole directory, so more/stats.json of the other tree shows up here as
    // shared/stats.json.
    fs::create_directory_symlink(outside.Root() / "more", folder.Root() / "shared");
    folder.Write("stats/inside.json", R"({"$type": "StatSet"})");
    // The control case: a link whose target lies inside the same folder.
    fs::create_symlink(folder.Root() / "stats/inside.json", folder.Root() / "stats/alias.json");
    const std::string linked = R"({"$type": "Scene", "objects": [
        {"name": "A", "components": [{"$type": "Spawner", "_stats": "stats/linked.json"}]},
        {"name": "B", "components": [{"$type": "Spawner", "_stats": "stats/folder.json"}]},
        {"name": "C", "components": [{"$type": "Spawner", "_stats": "stats/alias.json"}]}]})";
    folder.Write("levels/a.json", linked);

    const std::string root = folder.Root().generic_string() + "/";
    // Cuts the root only from texts that begin with it and keeps others whole, so an error naming
    // a path elsewhere stays readable.
    auto strip = [&root](const std::vector<ContentError>& errors) {
        std::vector<std::string> lines;
        for (const ContentError& e : errors) {
            const std::string text = e.ToString();
            lines.push_back(text.rfind(root, 0) == 0 ? text.substr(root.size()) : text);
        }
        return lines;
    };
    // Compares beginnings only, since rfind from position 0 can match nowhere else; whatever
    // follows the given text is ignored.
    auto has = [](const std::vector<std::string>& lines, const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&start](const std::string& l) { return l.rfind(start, 0) == 0; });
    };

    std::vector<ContentError> found;
    EXPECT_FALSE(ValidateContentTree(folder.Root(), found));
    const std::vector<std::string> validated = strip(found);
    EXPECT_TRUE(has(validated, "stats/linked.json: leads outside the content folder"))
        << ::testing::PrintToString(validated);
    EXPECT_TRUE(has(validated, "shared/stats.json: leads outside the content folder"))
        << "a linked folder is looked into: " << ::testing::PrintToString(validated);
    EXPECT_FALSE(has(validated, "stats/alias.json")) << "a link that stays inside is content like any other";

    Engine::World world;
    world.Module<ContentLibrary>().SetRoot(folder.Root());
    // Index 0 is levels/a.json, the only entry in build.json. The outcome is read straight away,
    // without stepping the world.
    const auto operation = world.Module<Engine::SceneManager>().LoadSceneNow(0);
    ASSERT_TRUE(operation->HasFailed());
    const std::vector<std::string> loaded = strip(operation->Errors());
    // The load has to use the same words as the validator. The scene never mentions
    // shared/stats.json, so that error is looked for in the validator's list alone.
    EXPECT_TRUE(has(loaded, "stats/linked.json: leads outside the content folder")) << ::testing::PrintToString(loaded);
    EXPECT_TRUE(has(loaded, "stats/folder.json: is a folder, not a file")) << ::testing::PrintToString(loaded);
    EXPECT_TRUE(has(validated, "stats/folder.json: is a folder, not a file")) << ::testing::PrintToString(validated);
}

}  // namespace

namespace {

// Reports every Picky valued 13 at the place its value was read.
const auto kUnlucky = RegisterContentCheck("unlucky values", [](ContentCheckContext& context) {
    for (const auto& found : context.Components<Picky>())
        if (found.component->_value == 13)
            context.Error(context.PlaceOf(&found.component->_value), "13 is unlucky (in " + found.file + ")");
});

TEST(ValidateContentTree, ContentChecksReportAtThePlaceAValueWasRead) {
    ContentFolder folder;
    folder.Write("build.json", R"({"scenes": []})");
    folder.Write("templates/t.json",
                 R"({"$type": "Template", "root": {"name": "T", "components": [{"$type": "Picky", "_value": 13}]}})");
    // Object 0 keeps the template's 13, object 1 overrides it with 1, object 2 overrides it with
    // another 13, and object 3 has a 13 of its own. Only object 1 should go unreported.
    folder.Write("levels/a.json", R"({"$type": "Scene", "objects": [
        {"$template": "templates/t.json"},
        {"$template": "templates/t.json", "name": "Fixed", "overrides": [{"component": "Picky", "fields": {"_value": 1}}]},
        {"$template": "templates/t.json", "name": "Moved", "overrides": [{"component": "Picky", "fields": {"_value": 13}}]},
        {"name": "Plain", "components": [{"$type": "Picky", "_value": 13}]}]})");
    std::vector<ContentError> errors;
    EXPECT_FALSE(ValidateContentTree(folder.Root(), errors));
    std::vector<std::string> lines;
    const std::string root = folder.Root().generic_string() + "/";
    for (const ContentError& e : errors) lines.push_back(e.ToString().substr(root.size()));
    const std::string a = root + "levels/a.json";
    // Compares whole vectors, so the order counts too: the level's objects come in file order,
    // then the template itself. The first and last lines share a place and differ only in the file
    // they name.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "templates/t.json#/root/components/0/_value: 13 is unlucky (in " + a + ")",
                         "levels/a.json#/objects/2/overrides/0/fields/_value: 13 is unlucky (in " + a + ")",
                         "levels/a.json#/objects/3/components/0/_value: 13 is unlucky (in " + a + ")",
                         "templates/t.json#/root/components/0/_value: 13 is unlucky (in " + root + "templates/t.json)",
                     }))
        << "a copy's unchanged value is reported once, in the template";
}

}  // namespace
