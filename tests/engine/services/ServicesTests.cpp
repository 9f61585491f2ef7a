/*
 * Tries small engine services on their own, with no World around them: opening web addresses, the
 * log, debug commands, analytics events and facts about the device. Recording versions stand in
 * where a real one would reach outside the program; the exception is the test that starts a helper
 * program, which writes down the arguments it was given. What a service logs is read through a
 * LogCapture made before the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/Analytics.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Log.h"
#include "engine/services/UrlOpener.h"

using namespace Engine;

namespace {

// ---- Opening web addresses ----------------------------------------------------------------------

TEST(UrlOpener, RefusesEverythingButHttpAndHttpsAddresses) {
    // Covers other schemes, text with no scheme, http and https with no host, and a space or line
    // break inside the address. "httpx" is there because a check for a mere "http" prefix would
    // let it through.
    const char* refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/file",
        "mailto:someone@example.com",
        "/usr/bin/xterm",
        "--help",
        "example.com",
        "http://",
        "https:///no-host",
        "https://example.com/a b",
        "https://example.com/\nsecond-line",
        "httpx://example.com",
    };
    // Notes the address and starts nothing, so no browser opens during the test.
    RecordingUrlOpener opener;
    for (const char* url : refused) {
        // A refused address must throw. ADD_FAILURE records a miss without leaving the loop, so
        // the rest of the list is still tried.
        try {
            opener.Open(url);
            ADD_FAILURE() << "opened \"" << url << "\"";
        } catch (const std::invalid_argument& e) {
            // The message quotes the address as given; for the empty one it must contain a bare
            // pair of quotes.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + url + "\""), std::string::npos) << e.what();
        }
    }
    // The scheme is matched without regard to case, as the last address shows.
    for (const char* url : {"https://example.com/", "http://example.com/a?b=1&c=2#top", "HTTPS://EXAMPLE.COM"})
        EXPECT_NO_THROW(opener.Open(url)) << url;
    // Three accepted addresses and no refused ones: the check comes before the recording.
    EXPECT_EQ(opener.Opened().size(), 3u);
}

TEST(UrlOpener, HandsTheAddressToTheOpenerAsOneArgumentWithoutAShell) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "velkor_url_opener";
    std::filesystem::create_directories(dir);
    const std::filesystem::path record = dir / "arguments.txt";
    const std::filesystem::path trap = dir / "pwned";
    // Both files may be left from an earlier run. An old record could pass for this run's, and an
    // old trap file would fail the test for nothing.
    std::filesystem::remove(record);
    std::filesystem::remove(trap);
    // Set before the opener runs, since the helper inherits the environment and learns from it
    // where to write.
    ASSERT_EQ(setenv("VELKOR_ARGUMENT_FILE", record.c_str(), 1), 0);

    // Each piece would create the trap file if a shell read the address: a command in $( ), one in
    // backquotes, then one after a semicolon and a pipe.
    const std::string url = "https://example.com/?q=$(touch%20" + trap.string() + ")&x=`touch${IFS}" + trap.string() +
                            "`;touch|" + trap.string();
    SystemUrlOpener opener(VELKOR_ARGUMENT_RECORDER);
    opener.Open(url);
    // The helper is a separate process, so the record is read after it has ended.
    opener.WaitAll();

    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    // The first line is the number of arguments. An address split at a special character would
    // give more than 1 or a different text.
    EXPECT_EQ(text.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(trap)) << "something in the address ran as a command";
    // The opener that starts programs applies the same refusal as the recording one.
    EXPECT_THROW(opener.Open("file:///etc/passwd"), std::invalid_argument);
}

TEST(UrlOpener, AnOpenerThatCannotBeStartedIsAnError) {
    SystemUrlOpener opener("velkor-no-such-program-anywhere");
    // The address is good and the program is missing, so the error is a runtime_error and not the
    // invalid_argument of a refused address.
    EXPECT_THROW(opener.Open("https://example.com/"), std::runtime_error);
}

// ---- Debug log ----------------------------------------------------------------------------------

TEST(Log, EveryLineReachesTheListenersWithItsLevelAndExactText) {
    // The capture must exist before the lines are logged, as it collects through the log's
    // listeners.
    LogCapture capture;
    Log::Info("Initializing PlayerLeveling");
    Log::Warning("health: 3; damage: 1.5");
    Log::Error("QUESTMANAGER: COMPLETED::");
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(capture.Lines()[1].level, LogLevel::Warning);
    EXPECT_EQ(capture.Lines()[2].level, LogLevel::Error);
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"Initializing PlayerLeveling", "health: 3; damage: 1.5",
                                                         "QUESTMANAGER: COMPLETED::"}));
}

// ---- Debug commands -----------------------------------------------------------------------------

TEST(DebugCommands, RunByNameUntilTheirRegistrationGoes) {
    DebugCommands commands;
    int money = 0;
    {
        // The returned connection is the registration: the command can run for as long as this
        // object lives, here until the end of the block.
        ScopedConnection addMoney = commands.Add("AddMoney", [&money] { money += 10; });
        ScopedConnection addItem = commands.Add("AddItem", [] {});
        // Names come back sorted, not in the order they were added.
        EXPECT_EQ(commands.Names(), (std::vector<std::string>{"AddItem", "AddMoney"}));
        EXPECT_TRUE(commands.Run("AddMoney"));
        commands.Run("AddMoney");
        EXPECT_EQ(money, 20);
        ScopedConnection failing = commands.Add("Dispence", [] { throw std::runtime_error("nothing to dispense"); });
        // A command that throws does not throw out of Run: the error is logged with the command's
        // name and Run returns false. An unknown name, further down, does throw.
        LogCapture lines;
        EXPECT_FALSE(commands.Run("Dispence"));
        EXPECT_EQ(lines.Texts(),
                  (std::vector<std::string>{"Error in Run of DebugCommand on \"Dispence\": nothing to dispense"}));
        failing.Disconnect();
        // A name in use is refused, and the first registration is not replaced.
        EXPECT_THROW((void)commands.Add("AddMoney", [] {}), std::invalid_argument);
        try {
            commands.Run("AddBuff");
            FAIL() << "an unknown command ran";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("\"AddBuff\""), std::string::npos) << e.what();
            // The error lists the commands there are, so a mistyped name can be put right from the
            // message.
            EXPECT_NE(std::string(e.what()).find("AddItem, AddMoney"), std::string::npos) << e.what();
        }
    }
    // The block's end dropped both connections, and the commands went with them.
    EXPECT_FALSE(commands.Has("AddMoney"));
    EXPECT_THROW(commands.Run("AddMoney"), std::invalid_argument);
}

// ---- Analytics and device facts -----------------------------------------------------------------

TEST(Analytics, EventsAreRecordedInOrderAndWrittenAsJsonLines) {
    RecordingAnalytics analytics;
    std::vector<std::string> trace;
    // Listens from before Initialize, so that the first event is caught as well; the recorder's
    // own list is checked by its count.
    analytics.OnEvent += [&trace](const AnalyticsEvent& e) { trace.push_back(ToJsonLine(e)); };
    analytics.Initialize();
    analytics.ProgressionEvent(ProgressionStatus::Start, "Level1");
    analytics.ProgressionEvent(ProgressionStatus::Fail, "Level1", "KillQuest");
    analytics.DesignEvent("Level2:DoorOpened");
    EXPECT_TRUE(analytics.IsInitialized());
    EXPECT_EQ(analytics.Events().size(), 4u);
    // ToJsonLine puts the names before the status and leaves out a status where the event has none
    // to tell.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         R"({"analytics":"initialize"})",
                         R"({"analytics":"progression","names":["Level1"],"status":"Start"})",
                         R"({"analytics":"progression","names":["Level1","KillQuest"],"status":"Fail"})",
                         R"({"analytics":"design","names":["Level2:DoorOpened"]})",
                     }));
}

TEST(DeviceFacts, SystemMemoryIsReadInMegabytesAndInsideTheEditorIsARunOption) {
    const SystemDeviceFacts device(true);
    // Wide bounds that tell a wrong unit from a real machine: 16 GiB gives 16384, while the same
    // amount in bytes would be far above the upper limit.
    EXPECT_GT(device.SystemMemoryMegabytes(), 64);
    EXPECT_LT(device.SystemMemoryMegabytes(), 64 * 1024 * 1024) << "megabytes, not bytes or kilobytes";
    EXPECT_TRUE(device.IsInsideEditor());
    // Without the option the device counts as outside the editor.
    EXPECT_FALSE(SystemDeviceFacts().IsInsideEditor());
}

}  // namespace
