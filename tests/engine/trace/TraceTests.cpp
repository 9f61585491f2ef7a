/*
 * These tests check the trace module, which turns events into JSON lines stamped with the world's
 * frame and time and counts them by kind. Events come both from direct writes and from the world's
 * own pause and quit notices. Output goes to a stream the test owns, and counting works without
 * one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/trace/Trace.h"

using namespace Engine;

namespace {

TEST(Trace, EachEventIsOneJsonLineStampedWithFrameAndTimeFirst) {
    World world;
    std::ostringstream out;
    Trace& trace = world.Module<Trace>();
    trace.SetOutput(&out);
    // One step of 0.5 s makes the stamp frame 1, time 0.5; the later step of 0.25 s makes it frame
    // 2, time 0.75.
    world.Step(0.5f);
    trace.Write("store.save", {{"keys", {"PlayerInventory", "PlayerLeveling"}}, {"note", "line\nbreak"}});
    world.Step(0.25f);
    world.SendApplicationPause(true);
    world.Quit();
    world.Quit();  // delivered once, traced once

    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    // Only the start of the line is compared as text, which pins the order of the stamp; the
    // remaining fields are checked after parsing, whatever their order.
    EXPECT_EQ(lines[0].rfind(R"({"frame":1,"time":0.5,"kind":"store.save",)", 0), 0u) << lines[0];
    const auto first = nlohmann::json::parse(lines[0]);
    // Two plain strings in braces become a JSON array; they would form an object only if each
    // element were itself a pair starting with a string.
    EXPECT_EQ(first["keys"], nlohmann::json({"PlayerInventory", "PlayerLeveling"}));
    EXPECT_EQ(first["note"], "line\nbreak");  // escaped: still one line
    EXPECT_EQ(lines[1], R"({"frame":2,"time":0.75,"kind":"app.pause","paused":true})");
    EXPECT_EQ(lines[2], R"({"frame":2,"time":0.75,"kind":"app.quit"})");
    EXPECT_EQ(trace.Total(), 3);
    EXPECT_EQ(trace.Counts().at("app.pause"), 1);
}

TEST(Trace, CountsWithoutWritingWhenNoOutputIsSet) {
    World world;
    Trace& trace = world.Module<Trace>();
    trace.Write("demo.spawn", {{"name", "box"}});
    EXPECT_FALSE(trace.IsRecording());
    EXPECT_EQ(trace.Total(), 1);
    std::string error;
    // The parent folder does not exist, so opening fails, and the message must name the path.
    EXPECT_FALSE(trace.OpenFile("no/such/folder/trace.jsonl", error));
    EXPECT_NE(error.find("no/such/folder/trace.jsonl"), std::string::npos);
}

TEST(TraceDeathTest, AFieldMayNotHideTheStamp) {
    // The statement runs in a child process, so the world is built inside it and its abort does
    // not end the test run. The text is matched against what the child prints to standard error.
    EXPECT_DEATH(
        {
            World world;
            world.Module<Trace>().Write("bad", {{"frame", 3}});
        },
        "would hide the stamp");
}

}  // namespace
