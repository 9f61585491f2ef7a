/*
 * Builds the project over a preference store in a temporary SQLite file and checks what is loaded,
 * held in memory and written back. A test seeds a stored record or leaves the file absent, then
 * constructs a Project, which fills the static GameInstaller pointers, and reads those pointers or
 * the store. Saving is driven by hand through the world, with a pause or a quit as the save point,
 * so a case has to call Quit before it reopens the file to see the result. Nested scopes close one
 * store before the next opens the same path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"
#include "engine/di/Contexts.h"
#include "engine/services/AdMediation.h"
#include "engine/services/Analytics.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameInstaller.h"
#include "game/core/GameProject.h"
#include "game/progression/PlayerLeveling.h"
#include "tests/game/ProjectFixture.h"

using namespace Velkor;
using Velkor::Testing::Open;
using Velkor::Testing::Project;

namespace {

// The process id keeps parallel runs apart and the test name keeps the tests of one run apart.
// current_test_info is null when no test is running, so this must be called from a fixture or a
// test body.
std::string StorePath() {
    return ::testing::TempDir() + "velkor_composition_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite";
}

struct CompositionTest : ::testing::Test {
    std::string path = StorePath();
    // Cleared before the test as well as after it, because a run that crashed may have left a file
    // behind. Removing an absent file is not an error.
    void SetUp() override { std::filesystem::remove(path); }
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(CompositionTest, AFreshRunStartsFromTheDefaultsAndSavesOnlyWhenPausedOrQuitting) {
    {
        Project project(Open(path));
        ASSERT_TRUE(GameInstaller::PlayerInventory && GameInstaller::PlayerLeveling);
        // One slot of group 4, one of group 2 and twenty of group 1, as spelled out in the stored
        // text below.
        EXPECT_EQ(GameInstaller::PlayerInventory->Slots().size(), 22u);
        EXPECT_TRUE(GameInstaller::PlayerInventory->Resizable());
        EXPECT_EQ(GameInstaller::PlayerLeveling->Level(), 1);  // initialised while wiring
        // False means the application resumes, which is not a save point, so the store must still
        // lack the key.
        project.world.SendApplicationPause(false);
        EXPECT_FALSE(project.store.HasKey("PlayerInventory"));
        // This changes the inventory in memory; the ten coins reach the store with the pause that
        // follows.
        project.world.Module<Engine::DebugCommands>().Run("AddMoney");
        project.world.SendApplicationPause(true);
        EXPECT_TRUE(project.store.HasKey("PlayerInventory"));
        // Compared as text, so the field names and their order are part of the check: renaming or
        // reordering a saved field fails here.
        EXPECT_EQ(project.store.GetString("PlayerLeveling"),
                  R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":0})");
        // The default inventory with ten coins, exactly as stored.
        std::string expected = R"({"Slots":[{"Item":null,"Count":0,"Visible":false,"ItemGroup":4},)"
                               R"({"Item":{"$type":"Velkor.InventorySystem.BaseItem","ConcreteData":"items/Coin.json"},)"
                               R"("Count":10,"Visible":false,"ItemGroup":2})";
        for (int i = 0; i < 20; ++i) expected += R"(,{"Item":null,"Count":0,"Visible":true,"ItemGroup":1})";
        expected += R"(],"Resizable":true})";
        EXPECT_EQ(project.store.GetString("PlayerInventory"), expected);
        project.world.Quit();
    }
    // A second run reads the progress back.
    Project again(Open(path));
    // The static pointer now leads to the second project's inventory, so the coins found here can
    // only have come from the file.
    const auto money = GameInstaller::PlayerInventory->GetSlots(InventorySystem::ItemGroup::Money, false);
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0]->Count(), 10);
    EXPECT_EQ(money[0]->Item()->Data().Title, "Coin");
}

struct DamageCase {
    const char* name;
    const char* key;
    const char* text;
};

// Each case runs through three stages: seed the damaged text, start and quit a project over it,
// then reopen the file. With {"_xp":-5} under PlayerLeveling, that text must end up under
// PlayerLeveling.damaged while PlayerLeveling itself holds a default record.
TEST_F(CompositionTest, DamagedProgressIsReplacedByDefaultsAndKeptUnderABackupKey) {
    const DamageCase cases[] = {
        {"inventory that is not JSON", "PlayerInventory", "{\"Slots\": [trunc"},
        {"inventory without slots that cannot grow", "PlayerInventory", R"({"Slots":null,"Resizable":false})"},
        {"inventory naming an unknown item asset", "PlayerInventory",
         R"({"Slots":[{"Item":{"$type":"BaseItem","ConcreteData":"items/Gone.json"},"Count":1}],"Resizable":true})"},
        {"leveling of the wrong kind", "PlayerLeveling", R"({"_xp":"lots"})"},
        {"item with no data asset", "PlayerInventory",
         R"({"Slots":[{"Item":{"$type":"BaseItem","ConcreteData":null},"Count":1}],"Resizable":true})"},
        {"item whose data asset is absent", "PlayerInventory",
         R"({"Slots":[{"Item":{"$type":"BaseItem"},"Count":1}],"Resizable":true})"},
        {"negative stack", "PlayerInventory",
         R"({"Slots":[{"Item":{"$type":"BaseItem","ConcreteData":"items/Bandage.json"},"Count":-3}],"Resizable":true})"},
        {"count with no item", "PlayerInventory", R"({"Slots":[{"Item":null,"Count":4}],"Resizable":true})"},
        {"negative experience", "PlayerLeveling", R"({"_xp":-5})"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so without this a case would also see the records and backups
        // of the case before it.
        std::filesystem::remove(path);
        {
            Engine::PreferenceStore seed = Open(path);
            seed.SetString(c.key, c.text);
            ASSERT_TRUE(seed.Save().Ok());
        }
        {
            // The capture has to exist before the Project, because the damage is reported while
            // the project is being wired.
            Engine::LogCapture capture;
            Project project(Open(path));
            bool reported = false;
            for (const auto& line : capture.Lines()) reported = reported || line.text.find(c.key) != std::string::npos;
            EXPECT_TRUE(reported) << "the damage is reported with the key";
            EXPECT_EQ(project.store.GetString(c.key), c.text) << "nothing is overwritten before the save point";
            // This holds for the leveling cases too: they seed no inventory, so the default one
            // with 22 slots is used.
            EXPECT_EQ(GameInstaller::PlayerInventory->Slots().size(), 22u);
            project.world.Quit();
        }
        Engine::PreferenceStore saved = Open(path);
        EXPECT_EQ(saved.GetString(std::string(c.key) + ".damaged"), c.text);
        EXPECT_NE(saved.GetString(c.key), c.text);
        // A single key was seeded, yet quitting writes both records.
        EXPECT_TRUE(saved.HasKey("PlayerInventory") && saved.HasKey("PlayerLeveling"));
    }
}

// Zero is the lower bound for a stack: a count of -3 counts as damage in the test above, while 0
// with an item is accepted.
TEST_F(CompositionTest, AnItemWithCountZeroIsStoredProgressThatStillReads) {
    {
        Engine::PreferenceStore seed = Open(path);
        seed.SetString(
            "PlayerInventory",
            R"({"Slots":[{"Item":{"$type":"BaseItem","ConcreteData":"items/Bandage.json"},"Count":0}],"Resizable":true})");
        ASSERT_TRUE(seed.Save().Ok());
    }
    Engine::LogCapture capture;
    Project project(Open(path));
    EXPECT_FALSE(capture.Contains(Engine::LogLevel::Error, "PlayerInventory"));
    // One slot shows that the stored record was used; the defaults would have given 22.
    ASSERT_EQ(GameInstaller::PlayerInventory->Slots().size(), 1u);
    EXPECT_EQ(GameInstaller::PlayerInventory->Slots()[0]->Count(), 0);
    EXPECT_TRUE(GameInstaller::PlayerInventory->Slots()[0]->Item());
}

// The store keeps the kind of a value along with the value, so a backup that went through text
// would turn 42 into a string. HoldsInt on the backup key catches that.
TEST_F(CompositionTest, ProgressStoredAsAnIntegerIsBackedUpAsTheSameInteger) {
    for (const char* key : {"PlayerInventory", "PlayerLeveling"}) {
        SCOPED_TRACE(key);
        std::filesystem::remove(path);
        {
            Engine::PreferenceStore seed = Open(path);
            seed.SetInt(key, 42);
            ASSERT_TRUE(seed.Save().Ok());
        }
        {
            Engine::LogCapture capture;
            Project project(Open(path));
            EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, key));
            project.world.Quit();
        }
        Engine::PreferenceStore saved = Open(path);
        EXPECT_TRUE(saved.HoldsInt(std::string(key) + ".damaged"));
        EXPECT_EQ(saved.GetInt(std::string(key) + ".damaged"), 42);
        EXPECT_FALSE(saved.HoldsInt(key)) << "replaced by the default record";
    }
}

}  // namespace
