/*
 * Writes small content trees into a temporary folder and checks how dialog files are read, refused
 * and validated. LoadAsset takes one dialog and reports a broken field through its LoadStatus,
 * while ValidateContentTree goes over the folder and returns a list of errors, among them quest
 * references that lead to no record. Folder provides the quests, signals and item that the dialogs
 * refer to, and a test adds its dialogs before it loads or validates. An expected error location
 * is the file's path, a # and then the path of the field inside the JSON, with indexes from 0.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/Validation.h"
#include "engine/core/World.h"
#include "game/dialogs/Dialog.h"
#include "game/dialogs/DialogActions.h"

using namespace Velkor::DialogSystem;

namespace {

// A content folder with a quest collection of records 0 and 1, a signal collection and a coin.
struct Folder {
    // The name differs by process and not by test, so two Folder objects in one process would
    // share a directory and must not be alive together.
    std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("velkor_dialogs_" + std::to_string(getpid()));
    Folder() {
        // Leftovers of a crashed run with the same process id would otherwise be picked up by the
        // validation.
        std::filesystem::remove_all(root);
        // Validation covers these base files too, so they have to be free of errors themselves:
        // the quest records name levels/A.json, and that scene is listed here and written next.
        Write("build.json", R"({"scenes": ["levels/A.json"]})");
        Write("levels/A.json", R"({"$type": "Scene"})");
        Write("quests/tests/QuestTest.json", R"({"$type": "QuestsCollection", "_quests": [
            {"_id": 0, "_scene": "levels/A.json", "_defaultState": 1}, {"_id": 1, "_scene": "levels/A.json", "_defaultState": 1}]})");
        Write("signals/tests/QuestTest.json",
              R"({"$type": "SignalsCollection", "_indentifiers": [{"_id": 0, "_name": "BarnClear"}]})");
        Write("items/Coin.json", R"({"$type": "BaseItemData", "ID": 1, "Title": "Coin", "Group": 2, "ItemTemplate": {"$type": "BaseItem"}})");
    }
    ~Folder() { std::filesystem::remove_all(root); }
    // Missing parent folders are created first. The stream is a temporary that closes at the end
    // of its statement, so the file is complete on disk when this returns.
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    // Errors are turned into text, so that a test can compare file, field and message in one
    // string.
    std::vector<std::string> Validate() const {
        std::vector<Engine::ContentError> errors;
        Engine::ValidateContentTree(root, errors);
        std::vector<std::string> texts;
        for (const Engine::ContentError& e : errors) texts.push_back(e.ToString());
        return texts;
    }
};

// The elder's dialog, as authored.
constexpr const char* kElder = R"({"$type": "Dialog", "BeginVariant": {
 "Data": {"Messages": [{"Title": "Elder", "Text": "The barn creaks at night."}, {"Title": "Elder", "Text": "Will you look?"}]},
 "_nextDialogs": ["dialogs/tests/Rumours.json"],
 "_nextVariants": [
  {"Data": {"DialogTitle": "I'll go", "Messages": [{"Title": "Elder", "Text": "Take the north road."}],
   "OnClick": {"$type": "StartQuestAction", "_quest": {"QuestsCollection": "quests/tests/QuestTest.json", "QuestDataId": 0}}}},
  {"Data": {"DialogTitle": "The barn is clear", "RequireQuestState": 4, "RequireQuestStep": 0,
   "RequireQuest": {"QuestsCollection": "quests/tests/QuestTest.json", "QuestDataId": 1},
   "Messages": [{"Title": "Elder", "Text": "Good. Take this."}],
   "OnClick": {"$type": "GroupAction", "_actions": [
    {"$type": "AddItemAction", "_itemData": "items/Coin.json", "_count": 10},
    {"$type": "SendSignalAction", "_identifierReference": {"SignalsCollection": "signals/tests/QuestTest.json", "IdentifierId": 0}}]}},
   "_nextVariants": [{"Data": {"DialogTitle": "Goodbye", "ExitFromDialog": true}}]},
  {"Data": {"DialogTitle": "Not now", "ExitFromDialog": true}}]}})";

// This dialog lists itself as its own follow-up, so loading has to resolve a reference to an asset
// that is still being read instead of reading it again without end.
constexpr const char* kRumours = R"({"$type": "Dialog", "BeginVariant": {"Data": {"DialogTitle": "Any news?",
 "Messages": [{"Title": "Elder", "Text": "None."}]}, "_nextDialogs": ["dialogs/tests/Rumours.json"]}})";

TEST(DialogContent, TheElderReadsWithShortActionNamesAndAReferenceToItself) {
    Folder folder;
    folder.Write("dialogs/tests/Elder.json", kElder);
    folder.Write("dialogs/tests/Rumours.json", kRumours);
    Engine::World world;
    auto& library = world.Module<Engine::ContentLibrary>();
    library.SetRoot(folder.root);
    Engine::LoadStatus status;
    Dialog* elder = library.LoadAsset<Dialog>("dialogs/tests/Elder.json", &status);
    ASSERT_TRUE(elder) << status.Message();
    DialogVariant& begin = elder->BeginVariant();
    // One variant comes from _nextDialogs and three from _nextVariants. The dialogs are placed
    // first, so index 0 is the opening variant of Rumours.
    ASSERT_EQ(begin.NextVariants().size(), 4u);
    EXPECT_EQ(begin.NextVariants()[0]->Data.DialogTitle, "Any news?");
    Dialog* rumours = library.LoadAsset<Dialog>("dialogs/tests/Rumours.json");
    // Compared by address: the follow-up is the opening variant itself and not a copy.
    EXPECT_EQ(rumours->BeginVariant().NextVariants(), std::vector<DialogVariant*>{&rumours->BeginVariant()});

    // The raw field holds just the three authored variants, so the report is at index 1 here,
    // while NextVariants would have it at index 2.
    DialogVariant& report = begin._nextVariants[1];
    // The file stores the number 4 for this state.
    EXPECT_EQ(report.Data.RequireQuestState, Velkor::QuestSystem::QuestState::Applied);
    auto* group = dynamic_cast<GroupAction*>(report.Data.OnClick.get());
    ASSERT_TRUE(group);
    ASSERT_EQ(group->_actions.size(), 2u);
    auto* add = dynamic_cast<AddItemAction*>(group->_actions[0].get());
    ASSERT_TRUE(add) << "the dialog action, not the item action of that name";
    EXPECT_EQ(add->_count, 10);
    EXPECT_TRUE(report._nextVariants[0].Data.ExitFromDialog);
    // The authored message gives a title and a text; the fields it leaves out must have their
    // defaults.
    const Message& first = begin.Data.Messages[0];
    EXPECT_FALSE(first.AutoSwipe);
    EXPECT_EQ(first.TimeAutoSwipe, 0.0f);
    EXPECT_EQ(begin.Data.RequireQuestStep, 0);
}

// Each fragment is wrapped as the BeginVariant of a dialog with one broken field. For a negative
// time in the second message the load must fail and point at
// /BeginVariant/Data/Messages/1/TimeAutoSwipe.
TEST(DialogContent, BrokenDialogsAreRefusedAtTheirField) {
    struct Case {
        const char* variant;
        // The expected location of the fault, followed by a piece of the message that explains it.
        // Both are searched for in the status text, so the wording around them may change.
        const char* at;
        const char* says;
    } cases[] = {
        {R"({"Data": {"Messages": [{"Text": "a"}, {"Text": "b", "TimeAutoSwipe": -1}]}})",
         "/BeginVariant/Data/Messages/1/TimeAutoSwipe", "must not be negative"},
        {R"({"_nextVariants": [{"Data": {"RequireQuestState": 16}}]})", "/BeginVariant/_nextVariants/0/Data/RequireQuestState",
         "0 to 15"},
        {R"({"_nextDialogs": ["dialogs/Bad.json", null]})", "/BeginVariant/_nextDialogs/1", "must name a dialog"},
        {R"({"Data": {"OnClick": {"$type": "AddItemAction", "_itemData": "items/Coin.json", "_count": -1}}})",
         "/BeginVariant/Data/OnClick/_count", "must not be negative"},
        {R"({"Data": {"OnClick": {"$type": "GroupAction", "_actions": [{"$type": "RemoveItemAction", "_count": 1}]}}})",
         "/BeginVariant/Data/OnClick/_actions/0/_itemData", "needs its item"},
        {R"({"Data": {"OnClick": {"$type": "ChangeQuestStateAction", "_state": 3}}})", "/BeginVariant/Data/OnClick/_state",
         "got 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Folder folder;
        // The wrapper opens the dialog object and the added brace closes it, so a fragment must be
        // one complete JSON object.
        folder.Write("dialogs/Bad.json", std::string(R"({"$type": "Dialog", "BeginVariant": )") + c.variant + "}");
        Engine::World world;
        world.Module<Engine::ContentLibrary>().SetRoot(folder.root);
        Engine::LoadStatus status;
        EXPECT_FALSE(world.Module<Engine::ContentLibrary>().LoadAsset<Dialog>("dialogs/Bad.json", &status));
        EXPECT_NE(status.Message().find(std::string("dialogs/Bad.json#") + c.at), std::string::npos) << status.Message();
        EXPECT_NE(status.Message().find(c.says), std::string::npos) << status.Message();
    }
}

// The references are followed to their records here: id 5 is looked up in a collection holding 0
// and 1, and the message lists the ids that do exist. In the third case the null action raises no
// error of its own but still takes up index 1, so the faulty action is reported at index 2.
TEST(DialogContent, ValidateNamesEachQuestReferenceThatFindsNoRecord) {
    struct Case {
        const char* variant;
        const char* error;
    } cases[] = {
        {R"({"_nextVariants": [{}, {"Data": {"RequireQuest": {"QuestsCollection": "quests/tests/QuestTest.json", "QuestDataId": 5}}}]})",
         "dialogs/tests/Elder.json#/BeginVariant/_nextVariants/1/Data/RequireQuest/QuestDataId: no quest record 5 in "
         "quests/tests/QuestTest.json (it has 0, 1)"},
        {R"({"Data": {"OnClick": {"$type": "StartQuestAction", "_quest": {"QuestDataId": 0}}}})",
         "dialogs/tests/Elder.json#/BeginVariant/Data/OnClick/_quest: StartQuestAction names no quest collection in _quest"},
        {R"({"Data": {"OnClick": {"$type": "GroupAction", "_actions": [{"$type": "DebugLogAction"}, null,
            {"$type": "ChangeQuestStateAction", "_state": 8, "_quest": {"QuestsCollection": "quests/tests/QuestTest.json", "QuestDataId": 2}}]}}})",
         "dialogs/tests/Elder.json#/BeginVariant/Data/OnClick/_actions/2/_quest: no quest record 2 in "
         "quests/tests/QuestTest.json (it has 0, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Folder folder;
        folder.Write("dialogs/tests/Elder.json", std::string(R"({"$type": "Dialog", "BeginVariant": )") + c.variant + "}");
        const std::vector<std::string> errors = folder.Validate();
        // Exactly one error, so a fault is not reported twice and the base files add none. The
        // check for an empty list keeps the failure message from reading an element that is not
        // there.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    // The folders of the loop are gone by now, which matters because they used this same path.
    // Both dialogs are written, since Elder names Rumours as a follow-up, and together they must
    // give an empty list.
    Folder good;
    good.Write("dialogs/tests/Elder.json", kElder);
    good.Write("dialogs/tests/Rumours.json", kRumours);
    EXPECT_EQ(good.Validate(), std::vector<std::string>{});
}

}  // namespace
