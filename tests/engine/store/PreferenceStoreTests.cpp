/*
 * Works a preference store against real SQLite files in a temporary folder. Set and delete calls
 * change a buffer that reads see at once, Save commits the buffer to the file, and opening the
 * file again shows what really got there. The file has one owner at a time, so tests put a store
 * in a block of its own and open the next after it has closed. Other tests build files by raw
 * bytes or through SQLite itself, to see which ones Open refuses and that it leaves them
 * unchanged.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/store/PreferenceStore.h"
#include "tests/engine/store/SaveFault.h"
#include "tests/engine/store/StoreTestSupport.h"

using namespace Engine;
using StoreTest::ReadBytes;
using StoreTest::WriteBytes;

namespace {

// The base supplies the folder and the path of the store file inside it; no file is there until a
// test opens a store or writes one.
struct PreferenceStoreTest : StoreTest::TempFolder {
    PreferenceStore OpenOrFail() {
        auto store = PreferenceStore::Open(path);
        // The ASSERT macros need a function that returns nothing, so a failed open is thrown
        // instead.
        if (!store) throw std::runtime_error(store.Error());  // fails the test with the message
        return std::move(store).Value();
    }
    // The file has one owner at a time, so the old store closes before the new one opens.
    void Reopen(PreferenceStore& store) {
        { PreferenceStore closing = std::move(store); }
        // The old store has closed at the end of the block above. Opening first and assigning
        // afterwards would find the file still in use.
        store = OpenOrFail();
    }

    // Runs `sql` on the file through SQLite itself, to build files the store did not write.
    void RawSql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // EXPECT and not ASSERT, so that a failed statement still reaches the close below; an open
        // handle could keep the file locked for the store under test.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // SQLite allocates the message, so SQLite frees it; with no error the pointer is null,
        // which sqlite3_free accepts.
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

TEST_F(PreferenceStoreTest, ValuesSurviveSaveAndReopenByteForByte) {
    const std::string longText(100000, 'x');
    // The length is given because a string made from the literal alone would end at the NUL, after
    // "a".
    const std::string withNul("a\0b", 3);
    // Comes back whole only if keys and values reach SQLite as data and are not pasted into the
    // statement.
    const std::string injection = "'); DROP TABLE preferences; --";
    struct Case {
        std::string key;
        std::string text;
    };
    // An empty key and an empty value are both legal and must be told from a missing one. Some
    // texts serve as key and value alike, since both have to keep their bytes.
    const std::vector<Case> strings = {
        {"PlayerInventory", R"({"Resizable":true,"Slots":[]})"},
        {"", "empty key"},
        {"empty value", ""},
        {"unicode ключ", "значение ✓"},
        {injection, injection},
        {withNul, withNul},
        {"long", longText},
    };
    // Takes in both ends of int, where a narrower column or a conversion on the way would change
    // the number.
    const std::vector<std::pair<std::string, int>> ints = {
        {"0:QuestData:State:1", 8}, {"zero", 0}, {"min", INT_MIN}, {"max", INT_MAX}, {"negative", -1}};
    {
        PreferenceStore store = OpenOrFail();
        for (const auto& c : strings) store.SetString(c.key, c.text);
        for (const auto& [key, value] : ints) store.SetInt(key, value);
        ASSERT_TRUE(store.Save().Ok());
    }
    PreferenceStore store = OpenOrFail();
    // The defaults "missing" and 12345 are not among the stored values, so a lost key cannot look
    // like a match.
    for (const auto& c : strings) EXPECT_EQ(store.GetString(c.key, "missing"), c.text) << c.key;
    for (const auto& [key, value] : ints) EXPECT_EQ(store.GetInt(key, 12345), value) << key;
    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("absent", 7), 7);
}

TEST_F(PreferenceStoreTest, ReadsSeeUnsavedChangesWhichAreLostWithoutASave) {
    {
        // This store closes with changes still in its buffer, and closing must not save them.
        PreferenceStore store = OpenOrFail();
        store.SetInt("saved", 1);
        ASSERT_TRUE(store.Save().Ok());
        store.SetInt("saved", 2);
        store.SetString("unsaved", "text");
        store.DeleteKey("saved");
        EXPECT_FALSE(store.HasKey("saved"));
        EXPECT_EQ(store.GetString("unsaved"), "text");
        // Setting a key after deleting it brings it back, in the buffer alone so far.
        store.SetInt("saved", 3);
        EXPECT_EQ(store.GetInt("saved"), 3);
    }
    PreferenceStore store = OpenOrFail();
    // The file still has the 1 of the only save; the 2, the delete and the 3 were all lost with
    // the buffer.
    EXPECT_EQ(store.GetInt("saved"), 1);
    EXPECT_FALSE(store.HasKey("unsaved"));
}

// A key has one value with one kind. Setting the other kind replaces it, and reading with the
// wrong getter gives the caller's default instead of converting.
TEST_F(PreferenceStoreTest, AKeyHoldsOneKindAndReadingTheOtherKindGivesTheDefault) {
    PreferenceStore store = OpenOrFail();
    store.SetString("a", "text");
    store.SetInt("a", 5);  // replaces the string
    store.SetInt("b", 6);
    store.SetString("b", "six");  // replaces the integer
    // The first pass reads the buffer, then saves and reopens, so the second pass puts the same
    // questions to the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "buffered" : "reopened");
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("a", -1), 5);
        EXPECT_EQ(store.GetString("a", "default"), "default");
        EXPECT_EQ(store.GetString("b", "default"), "six");
        EXPECT_EQ(store.GetInt("b", -1), -1);
        ASSERT_TRUE(store.Save().Ok());
        Reopen(store);
    }
}

TEST_F(PreferenceStoreTest, SaveReportsAndAnnouncesTheKeysItWroteAndDeleted) {
    PreferenceStore store = OpenOrFail();
    std::vector<PreferenceSave> announced;
    // Copies each save as it is announced, to compare with what Save returned to its caller.
    store.OnSaved += [&](const PreferenceSave& save) { announced.push_back(save); };

    store.SetString("zeta", "z");
    store.SetInt("alpha", 1);
    store.SetInt("gone", 1);
    store.SetInt("alpha", 2);  // one key, written once
    PreferenceSave first = store.Save();
    ASSERT_TRUE(first.Ok()) << first.error;
    // Reported in sorted order, though zeta was set first, and alpha appears once with its two
    // changes merged.
    EXPECT_EQ(first.written, (std::vector<std::string>{"alpha", "gone", "zeta"}));
    EXPECT_TRUE(first.deleted.empty());

    store.DeleteKey("gone");
    store.SetString("fresh", "f");
    store.DeleteKey("fresh");  // never saved, so deleting it leaves nothing to write
    store.DeleteKey("never there");
    PreferenceSave second = store.Save();
    // The key fresh came and went between two saves, so it is neither written nor deleted; the
    // same holds for a key that did not exist.
    EXPECT_TRUE(second.written.empty());
    EXPECT_EQ(second.deleted, (std::vector<std::string>{"gone"}));

    // Counted before the third save, so the two announcements belong to the two results above.
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].written, first.written);
    EXPECT_EQ(announced[1].deleted, second.deleted);

    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("alpha"));
    // DeleteAll waits for a save like other changes. It reports alpha and zeta; gone was deleted
    // by the save before and is not named again.
    EXPECT_EQ(store.Save().deleted, (std::vector<std::string>{"alpha", "zeta"}));
    Reopen(store);
    EXPECT_FALSE(store.HasKey("alpha"));
    EXPECT_FALSE(store.HasKey("zeta"));
    EXPECT_FALSE(store.HasKey("gone"));
}

TEST_F(PreferenceStoreTest, SavingWithNothingChangedWritesNothing) {
    PreferenceStore store = OpenOrFail();
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save().Ok());
    EXPECT_FALSE(store.HasUnsavedChanges());

    // In SQLite's write-ahead mode a commit goes to a second file with "-wal" after its name, so
    // looking at the main file alone could miss a write.
    auto wal = path;
    wal += "-wal";
    const std::string fileBefore = ReadBytes(path);
    const std::string walBefore = ReadBytes(wal);
    ASSERT_FALSE(walBefore.empty());  // the first save went to the log
    int announced = 0;
    // Attached after the first save, so the count covers the empty one alone.
    store.OnSaved += [&](const PreferenceSave&) { ++announced; };

    PreferenceSave save = store.Save();
    EXPECT_TRUE(save.Ok());
    EXPECT_TRUE(save.written.empty());
    EXPECT_TRUE(save.deleted.empty());
    EXPECT_EQ(announced, 1);  // a flush is still a save to those who follow them
    EXPECT_EQ(ReadBytes(path), fileBefore);
    EXPECT_EQ(ReadBytes(wal), walBefore);
}

TEST_F(PreferenceStoreTest, AFailedSaveLeavesTheFileAsLastSavedAndKeepsTheChangesForRetry) {
    {
        PreferenceStore store = OpenOrFail();
        store.SetString("kept", "old");
        ASSERT_TRUE(store.Save().Ok());

        // Files may not grow beyond their size now, so the next commit's log write fails.
        store.SetString("kept", "new");
        // 200 values of 4096 bytes make 819200 bytes, too much for the commit to fit without the
        // files growing.
        for (int i = 0; i < 200; ++i) store.SetString("bulk" + std::to_string(i), std::string(4096, 'b'));
        // The cap holds for this one save; the retry below goes through the same store without it.
        PreferenceSave failed = Engine::Testing::SaveWithFilesCapped(store);

        EXPECT_FALSE(failed.Ok());
        EXPECT_NE(failed.error.find(path.string()), std::string::npos) << failed.error;
        // The failed save must not clear the buffer, or the retry would have nothing to write.
        EXPECT_TRUE(store.HasUnsavedChanges());
        EXPECT_EQ(store.GetString("kept"), "new");
        {
            // What a crash right now would leave: the last saved state, whole.
            auto copyFolder = folder / "copy";
            std::filesystem::create_directories(copyFolder);
            // The last commit may still be in the log and not in the main file, so both are
            // copied. SQLite rebuilds its shared-memory file from the log, so that one is not
            // needed.
            for (const char* suffix : {"", "-wal"}) {
                auto from = path;
                from += suffix;
                if (std::filesystem::exists(from)) {
                    std::filesystem::copy_file(from, copyFolder / (path.filename().string() + suffix));
                }
            }
            // Opens the copy and not the original, which the store above still owns.
            auto copy = PreferenceStore::Open(copyFolder / path.filename());
            ASSERT_TRUE(copy) << copy.Error();
            EXPECT_EQ(copy->GetString("kept"), "old");
            // No part of the failed commit may show: the old value with some of the bulk keys
            // would be a torn save.
            EXPECT_FALSE(copy->HasKey("bulk0"));
        }

        PreferenceSave retried = store.Save();
        ASSERT_TRUE(retried.Ok()) << retried.error;
        // The 200 bulk keys and "kept" make 201, so the retry writes the whole buffer.
        EXPECT_EQ(retried.written.size(), 201u);
    }
    // The retried values must come from the file too, after the first store has closed.
    PreferenceStore store = OpenOrFail();
    EXPECT_EQ(store.GetString("kept"), "new");
    EXPECT_EQ(store.GetString("bulk199"), std::string(4096, 'b'));
}

// Every file below must be refused with its name in the message, and left exactly as it was.
TEST_F(PreferenceStoreTest, AFileThatIsNotAStoreIsRefusedAndLeftUntouched) {
    // The maker gets the fixture as an argument, so that it can use its path and helpers; the
    // cause is a piece of the message that tells this refusal from the others.
    struct Case {
        const char* name;
        std::function<void(PreferenceStoreTest&)> make;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"text file", [](PreferenceStoreTest& t) { WriteBytes(t.path, "volume=0.5\nname=player\n"); },
         "not an SQLite database"},
        {"another program's database",
         [](PreferenceStoreTest& t) { t.RawSql("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');"); },
         "another program's database"},
        {"our table without our mark",
         [](PreferenceStoreTest& t) { t.RawSql("CREATE TABLE preferences (key TEXT PRIMARY KEY, value);"); },
         "another program's database"},
        {"a newer schema",
         [](PreferenceStoreTest& t) {
             // Carries the store's mark with user_version 2. The case after it shows version 1
             // getting past this check and failing for the missing table instead.
             t.RawSql("PRAGMA application_id=1447840592; PRAGMA user_version=2; CREATE TABLE preferences (k, v);");
         },
         "newer version"},
        {"our mark without our table",
         [](PreferenceStoreTest& t) { t.RawSql("PRAGMA application_id=1447840592; PRAGMA user_version=1; CREATE TABLE x (y);"); },
         "no preferences table"},
        {"a real number under a key",
         [](PreferenceStoreTest& t) {
             {
                 // The store makes a proper file first, so that the one value changed below is the
                 // sole thing wrong with it.
                 PreferenceStore store = t.OpenOrFail();
                 store.SetInt("volume", 1);
                 ASSERT_TRUE(store.Save().Ok());
             }
             // With the table's checks switched off for this connection, SQLite accepts 0.5, which
             // is neither of the two kinds a key can hold.
             t.RawSql("PRAGMA ignore_check_constraints=ON; UPDATE preferences SET value = 0.5;");
         },
         "\"volume\" holds neither an integer nor a string"},
        {"damaged pages",
         [](PreferenceStoreTest& t) {
             {
                 PreferenceStore store = t.OpenOrFail();
                 // 50 values of 500 bytes are 25000 bytes, enough to spread over more than the
                 // three pages of 4096 bytes asked for below.
                 for (int i = 0; i < 50; ++i) store.SetString("k" + std::to_string(i), std::string(500, 'v'));
                 ASSERT_TRUE(store.Save().Ok());
             }  // closing moves the log into the main file
             std::string bytes = ReadBytes(t.path);
             ASSERT_GT(bytes.size(), 3u * 4096u);
             // Starts after the first 4096 bytes. The file header stays whole, so the file still
             // passes for a store and the damage has to be found further in.
             for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
             WriteBytes(t.path, bytes);
         },
         "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the file of the case before is removed first.
        std::filesystem::remove(path);
        c.make(*this);
        // Read after the maker has closed the file and before Open, so a difference later on can
        // come from Open alone.
        const std::string before = ReadBytes(path);
        auto store = PreferenceStore::Open(path);
        ASSERT_FALSE(store);
        EXPECT_NE(store.Error().find("\"" + path.string() + "\""), std::string::npos) << store.Error();
        EXPECT_NE(store.Error().find(c.cause), std::string::npos) << store.Error();
        // Compared with == inside EXPECT_TRUE, so that a failure does not print whole binary
        // files.
        EXPECT_TRUE(ReadBytes(path) == before) << "the file was changed";
    }
}

TEST_F(PreferenceStoreTest, AFolderOrASecondOwnerIsRefused) {
    // The path here is the folder itself, which exists but is no file.
    auto asFolder = PreferenceStore::Open(folder);
    ASSERT_FALSE(asFolder);
    EXPECT_NE(asFolder.Error().find("folder"), std::string::npos) << asFolder.Error();

    PreferenceStore first = OpenOrFail();
    // Ownership is refused even to a second store in the same process, while the first is alive.
    auto second = PreferenceStore::Open(path);
    ASSERT_FALSE(second);
    EXPECT_NE(second.Error().find("in use"), std::string::npos) << second.Error();
    first.SetInt("still", 1);
    // The refused attempt must not have taken the first store's hold on the file or disturbed its
    // saving.
    EXPECT_TRUE(first.Save().Ok());
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeWrittenIsRefusedAtOpenRatherThanAtTheFirstSave) {
    // Root may write whatever the mode says, so the open would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "file modes do not bind root";
    {
        PreferenceStore store = OpenOrFail();
        store.SetInt("a", 1);
        ASSERT_TRUE(store.Save().Ok());
    }
    // Replaces the whole mode, leaving read for the owner and no write for anyone.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    auto store = PreferenceStore::Open(path);
    // The error is due now: a game that learned of it at the first save would already have
    // progress it could not keep.
    ASSERT_FALSE(store);
    EXPECT_NE(store.Error().find("read-only"), std::string::npos) << store.Error();
}

TEST_F(PreferenceStoreTest, AnEmptyDatabaseIsTakenAsANewStore) {
    // What a store killed while being created can look like: no tables, no marks.
    const std::vector<std::pair<const char*, std::function<void(PreferenceStoreTest&)>>> cases = {
        {"empty file", [](PreferenceStoreTest& t) { WriteBytes(t.path, ""); }},
        {"empty database in log mode", [](PreferenceStoreTest& t) { t.RawSql("PRAGMA journal_mode=WAL;"); }},
    };
    // The makers stop at different points of creation: a file with no bytes, and a database that
    // has switched to log mode but has no table yet.
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove(path);
        make(*this);
        {
            PreferenceStore store = OpenOrFail();
            store.SetInt("a", 1);
            ASSERT_TRUE(store.Save().Ok());
        }
        // Opens once more, to show that the first save left an ordinary store behind. The
        // temporary store closes at the end of the statement, which lets the next case remove the
        // file.
        EXPECT_EQ(OpenOrFail().GetInt("a"), 1);
    }
}

// XDG_DATA_HOME is used when it holds an absolute path. Unset, empty or relative, it gives way to
// .local/share under HOME; with neither variable there is no path, and the error names HOME.
TEST_F(PreferenceStoreTest, DefaultPathIsInTheUsersDataFolder) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string expected;  // empty: an error
    };
    const std::string base = folder.string();
    const std::vector<Case> cases = {
        {"/data/xdg", "/home/someone", "/data/xdg/velkor/preferences.sqlite"},
        {nullptr, "/home/someone", "/home/someone/.local/share/velkor/preferences.sqlite"},
        {"", "/home/someone", "/home/someone/.local/share/velkor/preferences.sqlite"},
        {"relative/xdg", "/home/someone", "/home/someone/.local/share/velkor/preferences.sqlite"},
        {nullptr, nullptr, ""},
    };
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied into strings at once, since the pointers getenv returns may not outlive the changes
    // to the environment below. Afterwards the pointers serve just to tell unset from empty.
    const std::string keepXdg = savedXdg ? savedXdg : "";
    const std::string keepHome = savedHome ? savedHome : "";
    // A null value removes the variable, because unset and empty are different cases in the table.
    auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)"));
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        auto found = PreferenceStore::DefaultPath();
        if (c.expected.empty()) {
            ASSERT_FALSE(found);
            EXPECT_NE(found.Error().find("HOME"), std::string::npos);
        } else {
            ASSERT_TRUE(found) << found.Error();
            EXPECT_EQ(found->string(), c.expected);
        }
    }

    // The folder is made when missing.
    set("XDG_DATA_HOME", (base + "/new/data").c_str());
    {
        auto store = PreferenceStore::OpenDefault();
        ASSERT_TRUE(store) << store.Error();
        // Neither "new" nor the folders below it exist beforehand, so opening the default store
        // has to make the whole chain.
        EXPECT_EQ(store->Path(), folder / "new/data/velkor/preferences.sqlite");
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "new/data/velkor/preferences.sqlite"));
    set("XDG_DATA_HOME", savedXdg ? keepXdg.c_str() : nullptr);
    set("HOME", savedHome ? keepHome.c_str() : nullptr);
}

}  // namespace
