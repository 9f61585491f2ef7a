/*
 * Checks signal collections loaded from JSON and the references that fire and subscribe through
 * them. A collection is loaded by the content library and then declared on a bus; from then on a
 * reference, made of a collection and a number, reaches the handlers subscribed to that signal.
 * Components sit on top: a receiver runs its callbacks when the signal fires, and a dispenser
 * offers a debug command that fires it. Without Declare, firing and subscribing through a
 * collection log an error and do nothing else.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"
#include "game/signals/Signals.h"

using namespace Velkor::SignalsSystem;

namespace {

// Signal collections in a content folder of the test's own, loaded and declared on one bus.
struct Signals : ::testing::Test {
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("velkor_signals_" + std::to_string(getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The bus outlives the world: receivers still on it leave the bus as the world goes.
    Engine::DI::SignalBus bus;
    Engine::World world;
    // Refers to the world's own library, so it has to be declared after `world`.
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();

    // Outpost uses the number 2 twice on purpose, so it does not load until a test rewrites it;
    // Camp loads as it is.
    Signals() {
        std::filesystem::create_directories(root / "signals");
        Write("signals/Outpost.json", R"({"$type": "SignalsCollection", "_indentifiers": [
            {"_id": 2, "_name": "FlareLit"}, {"_id": -3, "_name": "Dusk"}, {"_id": 2, "_name": "Shadowed"}]})");
        Write("signals/Camp.json", R"({"$type": "SignalsCollection", "_indentifiers": [{"_id": 2, "_name": "FlareLit"}]})");
        library.SetRoot(root);
    }
    ~Signals() override { std::filesystem::remove_all(root); }
    void Write(const std::string& path, const std::string& text) const { std::ofstream(root / path) << text; }
    // Throws with the load's message instead of returning null, so a test can use the result
    // directly.
    SignalsCollection& Load(const std::string& path) {
        Engine::LoadStatus status;
        auto* collection = library.LoadAsset<SignalsCollection>(path, &status);
        if (!collection) throw std::runtime_error(status.Message());
        return *collection;
    }
};

TEST_F(Signals, KeysNameTheCollectionTheNumberAndTheNameAndReferencesResolveByNumber) {
    Engine::LoadStatus status;
    EXPECT_EQ(library.LoadAsset("signals/Outpost.json", &status), nullptr);
    // The error points at the later duplicate, index 2, and names the earlier holder of the
    // number, index 0.
    EXPECT_NE(status.Message().find("Outpost.json#/_indentifiers/2/_id: 2 is already the number of _indentifiers/0 (\"FlareLit\")"),
              std::string::npos)
        << status.Message();
    Write("signals/Outpost.json", R"({"$type": "SignalsCollection", "_indentifiers": [
        {"_id": 2, "_name": "FlareLit"}, {"_id": -3, "_name": "Dusk", "_parentName": "Outpost"}]})");
    // A new world brings its own content library, which loads the rewritten file.
    Engine::World fresh;
    fresh.Module<Engine::ContentLibrary>().SetRoot(root);
    auto* outpost = fresh.Module<Engine::ContentLibrary>().LoadAsset<SignalsCollection>("signals/Outpost.json");
    auto* camp = fresh.Module<Engine::ContentLibrary>().LoadAsset<SignalsCollection>("signals/Camp.json");
    ASSERT_TRUE(outpost && camp);
    EXPECT_EQ(outpost->Identifiers()[0].Key(), "Outpost:2:FlareLit") << "the parent name comes from the file name";
    EXPECT_EQ(outpost->Identifiers()[1].Key(), "Outpost:-3:Dusk");
    EXPECT_EQ(camp->Identifiers()[0].Key(), "Camp:2:FlareLit") << "same number and name, another signal";

    // A reference finds its identifier by number alone, so renaming the identifier in place leaves
    // the reference working and gives it a new key. A number the collection lacks, or no
    // collection at all, gives null.
    IdentifierReference reference(outpost, -3);
    ASSERT_NE(reference.Identifier(), nullptr);
    outpost->_indentifiers[1]._name = "Nightfall";
    EXPECT_EQ(reference.Identifier()->Key(), "Outpost:-3:Nightfall") << "a rename changes the key, not the reference";
    EXPECT_EQ(IdentifierReference(outpost, 7).Identifier(), nullptr);
    EXPECT_EQ(IdentifierReference().Identifier(), nullptr);

    // A written _parentName has to equal the file's name without its extension; one that is left
    // out is filled in from it.
    Write("signals/Wrong.json", R"({"$type": "SignalsCollection", "_indentifiers": [{"_id": 1, "_name": "A", "_parentName": "Right"}]})");
    Engine::LoadStatus wrong;
    EXPECT_EQ(fresh.Module<Engine::ContentLibrary>().LoadAsset("signals/Wrong.json", &wrong), nullptr);
    EXPECT_NE(wrong.Message().find("\"Right\" must be the collection's name \"Wrong\""), std::string::npos)
        << wrong.Message();
}

TEST_F(Signals, AFireReachesTheHandlersSubscribedAtThatMomentEvenOneThatLeavesDuringDelivery) {
    Write("signals/Outpost.json", R"({"$type": "SignalsCollection", "_indentifiers": [{"_id": 2, "_name": "FlareLit"}]})");
    SignalsCollection& outpost = Load("signals/Outpost.json");
    outpost.Declare(bus);
    const IdentifierReference flare(&outpost, 2);
    flare.Fire();  // nobody listens yet: lost, never replayed

    struct Listener {
        const IdentifierReference* reference;
        int calls = 0;
        // Unsubscribes with a newly bound handler. Handlers are matched by object and method, so
        // it need not be the very one that was subscribed.
        void Once() {
            ++calls;
            reference->UnSubscribe(SignalHandler::Bind(this, &Listener::Once));
        }
        void Always() { ++calls; }
    } once{&flare}, always{&flare};
    flare.Subscribe(SignalHandler::Bind(&once, &Listener::Once));
    flare.Subscribe(SignalHandler::Bind(&always, &Listener::Always));
    // The first fire calls both, and `once` leaves during it; the second calls only `always`. That
    // makes the counts 1 and 2.
    flare.Fire();
    flare.Fire();
    EXPECT_EQ(once.calls, 1) << "it left inside its own delivery";
    EXPECT_EQ(always.calls, 2) << "the one after it was still called in that fire";
    flare.UnSubscribe(SignalHandler::Bind(&always, &Listener::Always));
    flare.UnSubscribe(SignalHandler::Bind(&always, &Listener::Always));  // not subscribed: nothing
    flare.Fire();
    EXPECT_EQ(always.calls, 2);
}

TEST_F(Signals, AuthoringErrorsAreLoggedOnceAndChangeNothing) {
    SignalsCollection& camp = Load("signals/Camp.json");  // never declared
    Write("signals/Outpost.json", R"({"$type": "SignalsCollection", "_indentifiers": [{"_id": 2, "_name": "FlareLit"}]})");
    SignalsCollection& outpost = Load("signals/Outpost.json");
    outpost.Declare(bus);
    int calls = 0;
    auto count = [&calls] { ++calls; };
    // With `subscribe` set a case subscribes, otherwise it fires. The reference fails in one of
    // three ways: its number is not in the collection, it has no collection, or its collection was
    // never declared on a bus. The expected lines name a collection by its path, not by a signal's
    // key.
    const struct {
        IdentifierReference reference;
        bool subscribe;
        const char* line;
    } cases[] = {
        {IdentifierReference(&outpost, 7), false, "fire through identifier 7 of signals/Outpost.json abandoned: it names no identifier"},
        {IdentifierReference(&outpost, 7), true, "subscribe through identifier 7 of signals/Outpost.json abandoned: it names no identifier"},
        {IdentifierReference(), false, "fire through identifier 0 of no collection abandoned: it names no collection"},
        {IdentifierReference(&camp, 2), false, "signal collection signals/Camp.json was never declared: fire of identifier 2 abandoned"},
        {IdentifierReference(&camp, 2), true, "signal collection signals/Camp.json was never declared: subscribe of identifier 2 abandoned"},
    };
    for (const auto& c : cases) {
        // A new capture for each case holds only that case's lines, so the comparison also proves
        // that UnSubscribe logged nothing.
        Engine::LogCapture log;
        if (c.subscribe)
            c.reference.Subscribe(count);
        else
            c.reference.Fire();
        c.reference.UnSubscribe(count);  // silent whatever the reference
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    }
    // This signal is valid and declared. Firing it shows that no refused subscribe left `count` on
    // it, although Camp's signal has the same number and name.
    IdentifierReference(&outpost, 2).Fire();
    EXPECT_EQ(calls, 0);
}

TEST_F(Signals, ReceiversListenWhileEnabledAndDispensersOfferACommandEach) {
    Write("signals/Outpost.json", R"({"$type": "SignalsCollection", "_indentifiers": [{"_id": 2, "_name": "FlareLit"}]})");
    SignalsCollection& outpost = Load("signals/Outpost.json");
    outpost.Declare(bus, &world.Module<Engine::Trace>());
    Engine::GameObject& gate = world.CreateObject("Gate");
    auto& first = gate.AddComponent<SignalReceiver>();
    auto& second = world.CreateObject("Lamp").AddComponent<SignalReceiver>();
    int heard = 0;
    for (SignalReceiver* r : {&first, &second}) {
        r->identifierReference = IdentifierReference(&outpost, 2);
        r->AddOnReceive([&heard] { ++heard; });
    }
    // Switching off and on must not leave two subscriptions: with two, the first command below
    // would raise `heard` to 2 instead of 1.
    first.SetEnabled(false);
    first.SetEnabled(true);  // subscribed again, once
    second.SetEnabled(false);
    Engine::GameObject& post = world.CreateObject("Post");
    // Both levers have the path Post/Lever, so the second one's command gets a " (2)" to stay
    // distinct.
    world.CreateObject("Lever", &post.GetTransform()).AddComponent<SignalDispenser>().identifierReference =
        IdentifierReference(&outpost, 2);
    world.CreateObject("Lever", &post.GetTransform()).AddComponent<SignalDispenser>().identifierReference =
        IdentifierReference(&outpost, 2);
    world.Step(1.0f / 60.0f);  // a disabled dispenser would offer nothing: these are enabled

    auto& commands = world.Module<Engine::DebugCommands>();
    ASSERT_TRUE(commands.Has("Dispence Post/Lever"));
    ASSERT_TRUE(commands.Has("Dispence Post/Lever (2)"));
    commands.Run("Dispence Post/Lever");
    EXPECT_EQ(heard, 1) << "only the enabled receiver, once";
    second.SetEnabled(true);
    // Both receivers listen now, so this fire adds two to the one heard before.
    commands.Run("Dispence Post/Lever (2)");
    EXPECT_EQ(heard, 3);
}

}  // namespace
