#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/Event.h"

using namespace Engine;

TEST(Event, RaiseReachesExactlyTheListenersPresentWhenItBegan) {
    Event<> event;
    std::vector<std::string> calls;
    ConnectionId second = 0;
    event.Subscribe([&] {
        calls.push_back("first");
        event.Disconnect(second);                          // removed during the raise: still called
        event.Subscribe([&] { calls.push_back("late"); });  // added during the raise: not called
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    event.Clear();
    event.Raise();
    EXPECT_TRUE(calls.empty());
}
