/*
 * Subscribes handlers under string keys, fires those keys and checks what was heard. A key has to
 * be declared before it can be used; after that a fire runs its handlers inside the call, in the
 * order they subscribed. The receivers append their names to a vector owned by the test, so
 * comparing that vector shows who ran and in which order. Failures are read from the captured log
 * and from the bool that Subscribe and Fire return.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/di/SignalBus.h"
#include "engine/services/Log.h"

using namespace Engine;
using namespace Engine::DI;

namespace {

struct Receiver {
    std::vector<std::string>* log;
    std::string name;
    SignalBus* bus = nullptr;
    // Needs a non-null bus when set, because Receive then calls through it; the two-field
    // initialisers below leave both defaults in place.
    bool leaveOnReceive = false;

    void Receive() {
        log->push_back(name);
        // Binding the same object and method again gives an equal handler, so a receiver can leave
        // without having kept the one it subscribed with.
        if (leaveOnReceive) bus->Unsubscribe("Quests:1:DoorOpened", SignalBus::Handler::Bind(this, &Receiver::Receive));
    }
};

constexpr std::string_view kDoor = "Quests:1:DoorOpened";

TEST(SignalBus, AFireReachesEverySubscriberAtOnceInOrderAndNothingWithoutSubscribers) {
    std::vector<std::string> log;
    SignalBus bus;
    bus.Declare(kDoor);
    EXPECT_TRUE(bus.Fire(kDoor)) << "no subscriber: nothing happens";
    Receiver a{&log, "a"}, b{&log, "b"};
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&a, &Receiver::Receive));
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&b, &Receiver::Receive));
    bus.Declare("Quests:2:DoorOpened");
    // This key differs from kDoor in its number alone, so a bus that matched on the last part
    // would wrongly reach a and b.
    bus.Fire("Quests:2:DoorOpened");
    EXPECT_TRUE(log.empty()) << "keys that differ are different signals";
    bus.Fire(kDoor);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST(SignalBus, AHandlerThatThrowsIsLoggedAndTheOthersStillHearTheSignal) {
    std::vector<std::string> log;
    SignalBus bus;
    bus.Declare(kDoor);
    Receiver after{&log, "after"};
    // Subscribed ahead of the receiver, so "after" is logged only if the bus catches the exception
    // and goes on to the next handler.
    bus.Subscribe(kDoor, [] { throw std::runtime_error("the door is stuck"); });
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&after, &Receiver::Receive));
    LogCapture lines;
    // A throwing handler does not make the fire fail: the result stays true because the key was
    // declared.
    EXPECT_TRUE(bus.Fire(kDoor));
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    EXPECT_EQ(
        lines.Texts(),
        (std::vector<std::string>{"Error in Fire of SignalHandler on \"Quests:1:DoorOpened\": the door is stuck"}));
}

TEST(SignalBus, AHandlerMadeAgainFromTheSameObjectAndMethodUnsubscribesAndStrangersChangeNothing) {
    std::vector<std::string> log;
    SignalBus bus;
    bus.Declare(kDoor);
    Receiver a{&log, "a"}, b{&log, "b"};
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&a, &Receiver::Receive));
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&b, &Receiver::Receive));
    bus.Unsubscribe(kDoor, SignalBus::Handler::Bind(&a, &Receiver::Receive));
    Receiver never{&log, "never"};
    bus.Unsubscribe(kDoor, SignalBus::Handler::Bind(&never, &Receiver::Receive));
    bus.Unsubscribe("Never:0:Declared", SignalBus::Handler::Bind(&never, &Receiver::Receive));
    bus.Fire(kDoor);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    // Two subscribed and one left, so 2 - 1 = 1; the two unsubscriptions of the stranger took
    // nothing away.
    EXPECT_EQ(bus.SubscriberCount(kDoor), 1u);
}

TEST(SignalBus, AHandlerMayUnsubscribeItselfDuringDelivery) {
    std::vector<std::string> log;
    SignalBus bus;
    bus.Declare(kDoor);
    Receiver quest{&log, "quest", &bus, true}, other{&log, "other"};
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&quest, &Receiver::Receive));
    bus.Subscribe(kDoor, SignalBus::Handler::Bind(&other, &Receiver::Receive));
    bus.Fire(kDoor);
    // In the first fire "quest" removes itself while it runs and "other" is still reached; the
    // second finds "other" alone, which gives three entries in all.
    bus.Fire(kDoor);
    EXPECT_EQ(log, (std::vector<std::string>{"quest", "other", "other"}));
}

TEST(SignalBus, FiringOrSubscribingAnUndeclaredSignalIsLoggedAndAbandoned) {
    std::vector<std::string> log;
    SignalBus bus;
    Receiver a{&log, "a"};
    LogCapture capture;
    EXPECT_FALSE(bus.Subscribe(kDoor, SignalBus::Handler::Bind(&a, &Receiver::Receive)));
    bus.Declare(kDoor);
    // Declaring the key now does not bring back the subscription refused above, so this fire
    // succeeds and reaches nobody.
    EXPECT_TRUE(bus.Fire(kDoor));
    EXPECT_FALSE(bus.Fire("Quests:9:Nothing"));
    EXPECT_TRUE(log.empty()) << "the early subscription was abandoned";
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "\"Quests:1:DoorOpened\" was never declared: subscribe abandoned"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "\"Quests:9:Nothing\" was never declared: fire abandoned"));
}

}  // namespace
