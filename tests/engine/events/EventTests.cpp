/*
 * Checks how Event delivers a raise and how Callback decides that two handlers are equal. A raise
 * covers the listeners present when it began; what a listener adds or removes counts for raises
 * that begin later, nested ones included. A listener can be removed by its ConnectionId, by an
 * equal callback, or by the end of a ScopedConnection. Most tests log each call and compare the
 * order, also when a listener throws or destroys the event.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/events/Event.h"

using namespace Engine;

namespace {

using Log = std::vector<std::string>;

// Has two methods of the same signature, so two bindings can share the object and differ in the
// method alone.
struct Recorder {
    Log* log;
    std::string name;
    void Hear() { log->push_back(name); }
    void Other() { log->push_back(name + " other"); }
};

struct Base {
    virtual ~Base() = default;
    int Twice(int v) { return 2 * v; }
    int Peek(int v) const { return v; }
};
// Adds nothing to its base, so a callback can be bound through a derived pointer to a method that
// the base declares.
struct Derived : Base {};

void FreeHandler() {}
void OtherFreeHandler() {}

}  // namespace

TEST(Event, RaiseReachesExactlyTheListenersPresentWhenItBegan) {
    Event<> event;
    Log calls;
    // Both ids are captured by reference and filled in by the Subscribe calls, so the first
    // listener sees their final values when the raise runs it.
    ConnectionId second = 0;
    ConnectionId first = 0;
    first = event.Subscribe([&] {
        calls.push_back("first");
        event.Disconnect(first);                            // removes itself: still done in this raise
        event.Disconnect(second);                           // removed during the raise: still called
        event.Subscribe([&] { calls.push_back("late"); });  // added during the raise: not called
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Subscribe([&] { calls.push_back("third"); });
    event.Raise();
    EXPECT_EQ(calls, (Log{"first", "second", "third"}));
    calls.clear();
    event.Raise();
    // Of the original three only "third" is left, followed by the "late" added in the first raise.
    // The listener that adds "late" removed itself, so the count stays at 2.
    EXPECT_EQ(calls, (Log{"third", "late"}));
    EXPECT_EQ(event.ListenerCount(), 2u);
    calls.clear();
    event.Clear();
    event.Raise();
    EXPECT_TRUE(calls.empty());
}

TEST(Event, NestedRaiseSeesWhatChangedBeforeItBeganAndTheOuterRaiseDoesNot) {
    Event<int> event;
    Log calls;
    ConnectionId victim = 0;
    event.Subscribe([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        if (depth == 0) {
            event.Disconnect(victim);
            event.Subscribe([&](int d) { calls.push_back("new" + std::to_string(d)); });
            // At depth 1 the branch above is not taken, so the nesting ends after one level. This
            // raise runs to its end before the outer one goes on to the victim.
            event.Raise(1);
        }
    });
    victim = event.Subscribe([&](int depth) { calls.push_back("victim" + std::to_string(depth)); });
    event.Raise(0);
    // The nested raise began after the removal and the addition; the outer one before both.
    EXPECT_EQ(calls, (Log{"a0", "a1", "new1", "victim0"}));
    EXPECT_EQ(event.ListenerCount(), 2u);
}

TEST(Event, ListenerMayDestroyTheEventsOwnerDuringARaise) {
    struct Owner {
        Event<> OnDone;
    };
    auto owner = std::make_unique<Owner>();
    Log calls;
    owner->OnDone.Subscribe([&] {
        calls.push_back("destroyer");
        // Frees the event while its own Raise is still on the stack, so the rest of the delivery
        // must not read the event again.
        owner.reset();
    });
    owner->OnDone.Subscribe([&] { calls.push_back("after"); });
    owner->OnDone.Raise();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(calls, (Log{"destroyer", "after"}));
}

TEST(Event, ThrowingListenerStopsTheRaiseAndLeavesTheEventUsable) {
    Event<> event;
    Log calls;
    ConnectionId doomed = 0;
    event.Subscribe([&] {
        calls.push_back("thrower");
        // The exception alone would keep "doomed" from being called, so the log cannot show this
        // removal; the listener count below does.
        event.Disconnect(doomed);
        throw std::runtime_error("boom");
    });
    doomed = event.Subscribe([&] { calls.push_back("doomed"); });
    EXPECT_THROW(event.Raise(), std::runtime_error);
    EXPECT_EQ(calls, (Log{"thrower"}));
    // The raise is over: the removal made inside it took effect.
    EXPECT_EQ(event.ListenerCount(), 1u);
    // Removes the thrower, which would otherwise throw again in the next raise. The log is not
    // cleared, so its first entry below is still from the failed raise.
    event.Clear();
    event.Subscribe([&] { calls.push_back("fresh"); });
    event.Raise();
    EXPECT_EQ(calls, (Log{"thrower", "fresh"}));
}

TEST(Callback, EqualsOnlyCallbacksOfTheSameBindingOrItsCopies) {
    using Handler = Callback<void()>;
    Log log;
    Recorder a{&log, "a"};
    Recorder b{&log, "b"};
    auto lambda = [] {};
    // The conversion from the lambda gives the callback its identity. Copies share that identity,
    // while a second conversion of the same lambda gets a new one.
    const Handler boundLambda = lambda;
    const Handler copy = boundLambda;  // NOLINT(performance-unnecessary-copy-initialization)
    Derived derived;

    EXPECT_TRUE(Handler::Bind(&a, &Recorder::Hear) == Handler::Bind(&a, &Recorder::Hear));
    EXPECT_FALSE(Handler::Bind(&a, &Recorder::Hear) == Handler::Bind(&b, &Recorder::Hear));
    EXPECT_FALSE(Handler::Bind(&a, &Recorder::Hear) == Handler::Bind(&a, &Recorder::Other));
    EXPECT_TRUE(copy == boundLambda);
    EXPECT_FALSE(Handler(lambda) == boundLambda);  // made again from the same lambda: a new identity
    // A free function is its own identity, so wrapping it by conversion and by Bind gives equal
    // callbacks.
    EXPECT_TRUE(Handler(&FreeHandler) == Handler::Bind(&FreeHandler));
    EXPECT_FALSE(Handler(&FreeHandler) == Handler(&OtherFreeHandler));
    // The derived pointer and the same pointer cast to its base name one object and one method, so
    // the callbacks must be equal.
    EXPECT_TRUE(Callback<int(int)>::Bind(&derived, &Base::Twice) ==
                Callback<int(int)>::Bind(static_cast<Base*>(&derived), &Base::Twice));

    Handler::Bind(&b, &Recorder::Other)();
    EXPECT_EQ(log, (Log{"b other"}));
    EXPECT_EQ(Callback<int(int)>::Bind(&derived, &Base::Twice)(21), 42);
    const Derived& constDerived = derived;
    // A pointer to a const object can be bound too, here with a const method.
    EXPECT_EQ(Callback<int(int)>::Bind(&constDerived, &Base::Peek)(7), 7);
    EXPECT_FALSE(static_cast<bool>(Handler()));
    // Calling an empty callback throws std::bad_function_call, as std::function does; the bool
    // test above tells an empty one beforehand.
    EXPECT_THROW(Handler()(), std::bad_function_call);
}

TEST(Event, UnsubscribeRemovesTheMostRecentlyAddedEqualListener) {
    Event<> event;
    Log calls;
    Recorder a{&calls, "a"};
    event += Callback<void()>::Bind(&a, &Recorder::Hear);
    event += [&] { calls.push_back("lambda"); };
    event += Callback<void()>::Bind(&a, &Recorder::Hear);
    // Takes away the later of the two equal listeners: a, lambda, a becomes a, lambda. Removing
    // the earlier one would leave lambda, a, and the log would show it.
    event -= Callback<void()>::Bind(&a, &Recorder::Hear);  // made again: same identity
    event -= [] {};                                        // equal to nothing subscribed
    event.Raise();
    EXPECT_EQ(calls, (Log{"a", "lambda"}));
}

TEST(Event, ScopedConnectionDisconnectsOnDestructionAndMayOutliveTheEvent) {
    Log calls;
    auto event = std::make_unique<Event<>>();
    // Stays outside the block, so its subscription outlasts the other one and later the event
    // itself.
    ScopedConnection kept;
    {
        ScopedConnection temporary = event->SubscribeScoped([&] { calls.push_back("temporary"); });
        kept = event->SubscribeScoped([&] { calls.push_back("kept"); });
        // Moving hands the subscription over: the source no longer has anything to disconnect, and
        // "moved" ends the subscription at the closing brace, before the raise.
        ScopedConnection moved = std::move(temporary);
        EXPECT_FALSE(temporary.Connected());  // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(moved.Connected());
    }
    event->Raise();
    EXPECT_EQ(calls, (Log{"kept"}));
    event.reset();
    // The connection notices that its event is gone instead of keeping it alive.
    EXPECT_FALSE(kept.Connected());
    kept.Disconnect();  // and its destructor: nothing to do, no crash
}
