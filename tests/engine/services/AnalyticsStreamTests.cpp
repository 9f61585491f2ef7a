/*
 * Checks how analytics events are put in a file as JSON lines, by comparing the file's text whole
 * after two runs. Failure is told in two ways: Open returns false and fills an error text, while a
 * write that fails later goes to the log.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/services/AnalyticsStream.h"
#include "engine/services/Log.h"

using namespace Engine;

namespace {

// Reads in binary mode, so the comparison sees the bytes as written. A missing file gives an empty
// string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AnalyticsStream, AppendsOneLinePerCallAcrossRunsKeepingTheNamesText) {
    const std::string path = ::testing::TempDir() + "velkor_analytics_" + std::to_string(getpid()) + ".jsonl";
    // The stream appends, so lines left by an earlier process with the same id would come before
    // the expected ones.
    std::remove(path.c_str());
    const std::vector<AnalyticsEvent> events = {
        {AnalyticsEvent::Kind::Initialize, ProgressionStatus::Start, {}},
        {AnalyticsEvent::Kind::Progression, ProgressionStatus::Start, {"Outpost"}},
        {AnalyticsEvent::Kind::Design, ProgressionStatus::Start, {"restart::(scene:Quests; quest:Find \"Ann\")"}},
        {AnalyticsEvent::Kind::Progression, ProgressionStatus::Fail, {"Outpost", "C:\\gate"}},
        {AnalyticsEvent::Kind::Design, ProgressionStatus::Start, {"revive::(scene:Ödland; quest:Брод)"}},
    };
    // The stream is made inside the loop and closes at the end of each run, so the second run
    // opens a file that already has five lines. Frames go from 412 to 416 in both.
    for (int run = 0; run < 2; ++run) {
        AnalyticsStream stream;
        std::string error;
        ASSERT_TRUE(stream.Open(path, error)) << error;
        for (std::size_t i = 0; i < events.size(); ++i) stream.Write(events[i], 412 + static_cast<int>(i), 6.85);
    }
    // Quotes and backslashes are escaped, while letters beyond ASCII stay as they are. A design
    // event is written without a status, although the struct carries Start.
    const std::string once =
        "{\"frame\":412,\"time\":6.85,\"analytics\":\"initialize\"}\n"
        "{\"frame\":413,\"time\":6.85,\"analytics\":\"progression\",\"status\":\"Start\",\"names\":[\"Outpost\"]}\n"
        "{\"frame\":414,\"time\":6.85,\"analytics\":\"design\",\"names\":[\"restart::(scene:Quests; quest:Find \\\"Ann\\\")\"]}\n"
        "{\"frame\":415,\"time\":6.85,\"analytics\":\"progression\",\"status\":\"Fail\",\"names\":[\"Outpost\",\"C:\\\\gate\"]}\n"
        "{\"frame\":416,\"time\":6.85,\"analytics\":\"design\",\"names\":[\"revive::(scene:Ödland; quest:Брод)\"]}\n";
    EXPECT_EQ(Slurp(path), once + once) << "the second run appends";
    std::remove(path.c_str());

    // Open does not create missing folders, so a path through one is an error.
    AnalyticsStream nowhere;
    std::string error;
    EXPECT_FALSE(nowhere.Open(::testing::TempDir() + "no/such/folder/queue.jsonl", error));
    EXPECT_NE(error.find("cannot open the analytics file"), std::string::npos) << error;
}

TEST(AnalyticsStream, AWriteErrorIsLoggedOnce) {
    AnalyticsStream full;
    std::string error;
    // On Linux /dev/full opens normally and refuses writes for lack of space, which brings the
    // failure to Write instead of Open.
    ASSERT_TRUE(full.Open("/dev/full", error)) << error;
    const LogCapture log;
    for (int i = 0; i < 3; ++i) full.Write({AnalyticsEvent::Kind::Design, ProgressionStatus::Start, {"X"}}, i, 0.0);
    // The stream is still open here, so the error must surface during the writes. Three events
    // fail and one line is logged.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"the analytics file /dev/full cannot be written: later events are not queued"});
}

}  // namespace
