/*
 * Writes a content tree of deliberately unusable settings and templates to a temporary folder,
 * validates the whole tree once, and searches the joined error text for each complaint it expects.
 * Each file carries its own fault, so one call has to report them all instead of stopping at the
 * first. The expectations are substring searches: neither the order of the errors nor an
 * additional one makes the test fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Validation.h"

namespace {

// The process id in the name keeps test processes running side by side out of each other's folder.
struct Folder {
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("velkor_zombie_content_" + std::to_string(getpid()));
    // Also cleared at the start, since a run that was cut short leaves its files behind and
    // process ids get reused.
    Folder() { std::filesystem::remove_all(root); }
    ~Folder() { std::filesystem::remove_all(root); }
    // An output stream does not create directories, so the parents are made first. The stream is a
    // temporary and closes at the end of its statement, so the file is complete on return.
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
};

TEST(ZombieContent, ValidateNamesEachZombieTemplateDeathEffectViewAndMultiplierThatCannotWork) {
    Folder folder;
    folder.Write("build.json", R"({"scenes": []})");
    folder.Write("stats/P.json", R"({"$type": "Stats"})");
    folder.Write("settings/S.json", R"({"$type": "GameSettingsInstaller", "_settings": {"Stats": "stats/P.json"},
        "_bodyDamageSettings": {"_bodyDamageMultiply": [2, 1, 0.5]}})");
    // Four multipliers this time, so the count is right and the complaint can only be about index
    // 2, the negative one.
    folder.Write("settings/T.json", R"({"$type": "GameSettingsInstaller", "_settings": {"Stats": "stats/P.json"},
        "_bodyDamageSettings": {"_bodyDamageMultiply": [2, 1, -0.5, 1]}})");
    folder.Write("templates/Bodiless.json", R"({"$type": "Template", "root": {"name": "Bodiless",
        "components": [{"$type": "Zombie"}], "children": [{"name": "Body"}]}})");
    // Root holds only Hips, one level down, while the check wants three levels of first children.
    folder.Write("templates/Shallow.json", R"({"$type": "Template", "root": {"name": "Shallow",
        "components": [{"$type": "Zombie"}], "children": [{"name": "View_ragdoll",
        "components": [{"$type": "Animator"}], "children": [{"name": "Root", "children": [{"name": "Hips"}]}]}]}})");
    folder.Write("templates/Dustless.json", R"({"$type": "Template", "root": {"name": "Dustless",
        "components": [{"$type": "ZombieDeath"}], "children": [{"name": "Nothing"}]}})");
    folder.Write("templates/Slow.json", R"({"$type": "Template", "root": {"name": "Slow",
        "components": [{"$type": "ZombieDeath", "_speed": 0}]}})");
    // Two faults in one template: a random choice with a single child, and view 2 where the two
    // children are numbered 0 and 1.
    folder.Write("templates/Views.json", R"({"$type": "Template", "root": {"name": "Views", "children": [
        {"name": "One", "components": [{"$type": "RandomizeView"}], "children": [{"name": "Only"}]},
        {"name": "Picked", "components": [{"$type": "ChangedView", "_view": 2}], "children": [{"name": "A"}, {"name": "B"}]}]}})");

    std::vector<Engine::ContentError> errors;
    EXPECT_FALSE(Engine::ValidateContentTree(folder.root, errors));
    std::string all;
    for (const Engine::ContentError& e : errors) all += e.ToString() + "\n";
    for (const char* expected : {
             "settings/S.json: OnValidate of GameSettingsInstaller failed: _bodyDamageSettings/_bodyDamageMultiply: needs a multiplier for each of Head, Body, Arm and Leg, has 3",
             "_bodyDamageMultiply/2: must be a finite number, 0 or more",
             "templates/Bodiless.json: zombie \"Bodiless\": it has no direct child \"View_ragdoll\" (its body)",
             "templates/Shallow.json: zombie \"Shallow\": its body's \"Root\" is not three first-children deep",
             "templates/Dustless.json: ZombieDeath on \"Dustless\" needs a particle effect among its children",
             "templates/Slow.json", "_speed must be above 0",
             "RandomizeView on \"Views/One\" needs at least two children",
             "ChangedView on \"Views/Picked\": _view 2 is not a child number (it has 2)",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}

}  // namespace
