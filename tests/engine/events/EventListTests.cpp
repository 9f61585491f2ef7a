/*
 * Checks the two stages of an EventList: the persistent calls run first, in their authored order,
 * then the listeners added at run time. An Invoke works with what was present when it began, so a
 * callback may change the list or even destroy its owner. The stages treat failure differently: an
 * error in a persistent call is reported through OnCallbackError and the run goes on, while a
 * listener's exception leaves Invoke. The callbacks write to a log local to each test, whose order
 * is then compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/events/EventList.h"

using namespace Engine;

namespace {

using Log = std::vector<std::string>;

// Makes a bound call whose effect is to append its name. The log is captured by reference and must
// outlive every copy of the call; the name is captured by value, so a temporary string is fine.
PersistentCall Call(Log& log, const std::string& name) {
    PersistentCall call;
    call.target = "Door";
    call.method = name;
    call.invoke = [&log, name] { log.push_back(name); };
    return call;
}

struct Listener {
    Log* log;
    void OnEvent(int value) { log->push_back("listener " + std::to_string(value)); }
};

}  // namespace

TEST(EventList, RunsPersistentCallsInAuthoredOrderThenRunTimeListeners) {
    EventList<int> list;
    Log log;
    Listener listener{&log};
    list.AddListener([&](int value) { log.push_back("lambda " + std::to_string(value)); });
    list.AddListener(Callback<void(int)>::Bind(&listener, &Listener::OnEvent));
    // Equal listeners are not merged: the same binding added twice is heard twice per Invoke.
    list.AddListener(Callback<void(int)>::Bind(&listener, &Listener::OnEvent));
    PersistentCall unbound;  // its target is none: skipped
    unbound.method = "Open";
    // The unbound call stands between two working ones, so the log also shows that skipping it
    // does not end the run.
    list.SetPersistentCalls({Call(log, "Open"), unbound, Call(log, "Play")});

    list.Invoke(3);
    EXPECT_EQ(log, (Log{"Open", "Play", "lambda 3", "listener 3", "listener 3"}));

    log.clear();
    list.RemoveListener(Callback<void(int)>::Bind(&listener, &Listener::OnEvent));  // every copy
    list.Invoke(4);
    EXPECT_EQ(log, (Log{"Open", "Play", "lambda 4"}));

    log.clear();
    list.RemoveAllListeners();
    list.Invoke(5);
    EXPECT_EQ(log, (Log{"Open", "Play"}));
    // Removing the listeners leaves the persistent calls alone, and the skipped unbound one still
    // counts, hence 3.
    EXPECT_EQ(list.PersistentCalls().size(), 3u);
}

TEST(EventList, InvokeReachesWhatWasPresentWhenItBeganEvenIfTheOwnerIsDestroyed) {
    struct Owner {
        EventList<> OnComplete;
    };
    auto owner = std::make_unique<Owner>();
    Log log;
    PersistentCall addAndDestroy;
    // Changes the list in three ways while Invoke is running it: one listener more, no persistent
    // calls, and finally no list at all.
    addAndDestroy.invoke = [&] {
        log.push_back("destroy");
        owner->OnComplete.AddListener([&] { log.push_back("added late"); });
        owner->OnComplete.SetPersistentCalls({});
        // Has to come last, since the list is gone afterwards. From here on Invoke can rely only
        // on what it holds apart from the owner.
        owner.reset();
    };
    owner->OnComplete.SetPersistentCalls({addAndDestroy, Call(log, "Second")});
    owner->OnComplete.AddListener([&] { log.push_back("listener"); });

    owner->OnComplete.Invoke();
    EXPECT_EQ(owner, nullptr);
    // "Second" and "listener" run although the list was emptied and destroyed before their turn;
    // "added late" came after the start and does not.
    EXPECT_EQ(log, (Log{"destroy", "Second", "listener"}));
}

TEST(EventList, AListenerAddedByAPersistentCallWaitsForTheNextInvoke) {
    EventList<> list;
    Log log;
    PersistentCall subscribe;
    subscribe.invoke = [&] {
        // The first Invoke finds a count of 0 and adds the listener without running it. The second
        // finds 1, adds nothing and runs it, so the log holds one entry.
        if (list.ListenerCount() == 0) list.AddListener([&] { log.push_back("listener"); });
    };
    list.SetPersistentCalls({subscribe});
    list.Invoke();
    EXPECT_TRUE(log.empty());
    list.Invoke();
    EXPECT_EQ(log, (Log{"listener"}));
}

TEST(EventList, AFailingAuthoredCallIsReportedAndTheRestRunWhileAListenerErrorReachesTheInvoker) {
    EventList<> list;
    Log log;
    PersistentCall failing;
    failing.target = "Door";
    failing.componentType = "Player";
    failing.method = "Revive";
    failing.invoke = [] { throw std::logic_error("Player don't death, what revive?!"); };
    list.SetPersistentCalls({failing, Call(log, "After")});
    list.AddListener([&] { log.push_back("listener"); });
    {
        std::vector<std::string> reported;
        // Declared after the vector it writes to, so it disconnects before the vector is
        // destroyed. The block also ends the reporting before the second half of the test.
        const ScopedConnection heard = OnCallbackError().SubscribeScoped([&reported](const CallbackError& e) {
            reported.push_back(std::string(e.object) + "|" + std::string(e.component) + "|" + std::string(e.callback) +
                               "|" + std::string(e.message));
        });
        list.Invoke();
        // The four parts are the call's target, componentType and method, then the text of the
        // exception.
        EXPECT_EQ(reported, (std::vector<std::string>{"Door|Player|Revive|Player don't death, what revive?!"}));
    }
    EXPECT_EQ(log, (Log{"After", "listener"}));

    // Stands between the listener that logs and "late", so the exception cuts the second stage
    // there: "After" and "listener" are logged, "late" is not.
    list.AddListener([] { throw std::logic_error("listener failed"); });
    list.AddListener([&] { log.push_back("late"); });
    log.clear();
    EXPECT_THROW(list.Invoke(), std::logic_error);
    EXPECT_EQ(log, (Log{"After", "listener"}));
}

TEST(EventList, CopyKeepsPersistentCallsAndDropsRunTimeListeners) {
    EventList<> original;
    Log log;
    PersistentCall call = Call(log, "Open");
    call.argument = 2.5f;
    original.SetPersistentCalls({call});
    original.AddListener([&] { log.push_back("listener"); });
    const EventList<> copy = original;
    copy.Invoke();
    EXPECT_EQ(log, (Log{"Open"}));
    ASSERT_EQ(copy.PersistentCalls().size(), 1u);
    // The argument is a variant, so std::get would throw if the copy held another type; 2.5 is
    // exact in a float and can be compared with ==.
    EXPECT_EQ(std::get<float>(copy.PersistentCalls()[0].argument), 2.5f);
    EXPECT_EQ(original.ListenerCount(), 1u);
}

TEST(EventList, ScopedListenerIsRemovedWithItsConnection) {
    EventList<> list;
    Log log;
    {
        ScopedConnection connection = list.AddListenerScoped([&] { log.push_back("scoped"); });
        list.Invoke();
    }
    // The connection went out of scope at the brace above, so this second Invoke adds nothing to
    // the log.
    list.Invoke();
    EXPECT_EQ(log, (Log{"scoped"}));
}
