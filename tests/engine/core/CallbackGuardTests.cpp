/*
 * Checks that an exception thrown by a component's hook is caught, reported with its place, and
 * kept from stopping other calls. For each hook in turn a fresh world runs one component that
 * throws there beside a calm one that records its calls. The calm record, the reported errors and
 * the log are then compared. GuardCall is also tested directly, for code that belongs to no
 * object.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/CallbackGuard.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"

using namespace Engine;

namespace {

// Throws from the one hook it is told to, and counts every hook that reached it.
struct Thrower : Behaviour {
    // Left unset it matches no hook name, so the component never throws.
    std::string failIn;
    // Not owned. The vector must outlive the world, whose teardown can still call hooks.
    std::vector<std::string>* heard = nullptr;
    std::string TypeName() const override { return "Thrower"; }

    // Records before throwing, so a call that fails still counts as one that arrived.
    void Hook(const char* name) {
        if (heard) heard->push_back(name);
        if (failIn == name) throw std::runtime_error(std::string("boom in ") + name);
    }
    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void Start() override { Hook("Start"); }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void Update() override { Hook("Update"); }
    void LateUpdate() override { Hook("LateUpdate"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }
    void OnApplicationPause(bool) override { Hook("OnApplicationPause"); }
    void OnApplicationQuit() override { Hook("OnApplicationQuit"); }
};

TEST(CallbackBoundary, AnErrorInAnyHookIsLoggedWithItsPlaceAndEveryOtherCallStillRuns) {
    const std::vector<std::string> hooks{
        "Awake",      "OnEnable",  "Start",     "FixedUpdate",        "Update",
        "LateUpdate", "OnDisable", "OnDestroy", "OnApplicationPause", "OnApplicationQuit"};
    for (const std::string& hook : hooks) {
        LogCapture log;
        std::vector<std::string> reported;
        const ScopedConnection heard = OnCallbackError().SubscribeScoped([&](const CallbackError& e) {
            reported.push_back(std::string(e.object) + "|" + std::string(e.component) + "|" + std::string(e.callback) +
                               "|" + std::string(e.message));
        });
        std::vector<std::string> calm;
        {
            World world;
            GameObject& root = world.CreateObject("Level");
            GameObject& child = world.CreateObject("Player", &root.GetTransform());
            // Inactive while the components are added, so that failIn and heard are set before
            // Awake runs.
            child.SetActive(false);
            child.AddComponent<Thrower>().failIn = hook;
            child.AddComponent<Thrower>().heard = &calm;  // the same object: its calls go on
            child.SetActive(true);
            world.Step(0.02f);
            world.Step(0.02f);
            world.SendApplicationPause(true);
            world.Quit();
            // Destruction waits for the end of the next step: the calm component still gets
            // FixedUpdate, Update and LateUpdate before OnDisable and OnDestroy.
            world.Destroy(&child);
            world.Step(0.02f);
        }
        EXPECT_EQ(calm, (std::vector<std::string>{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate",
                                                  "FixedUpdate", "Update", "LateUpdate", "OnApplicationPause",
                                                  "OnApplicationQuit", "FixedUpdate", "Update", "LateUpdate",
                                                  "OnDisable", "OnDestroy"}))
            << hook;
        // The world is stepped three times, and an error doesn't switch the hook off, so the
        // per-step hooks throw three times and the others once.
        const std::size_t expected = hook == "FixedUpdate" || hook == "Update" || hook == "LateUpdate" ? 3 : 1;
        ASSERT_EQ(reported.size(), expected) << hook;
        EXPECT_EQ(reported[0], "Level/Player|Thrower|" + hook + "|boom in " + hook);
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, "Error in " + hook + " of Thrower on \"Level/Player\": boom in " + hook))
            << hook;
    }
}

TEST(CallbackBoundary, CodeOfNoObjectIsNamedByWhatItWorksFor) {
    LogCapture log;
    // An int is thrown, so there is no what() text to pass on. The result tells the caller whether
    // the call finished.
    EXPECT_FALSE(GuardCall("AddMoney", "DebugCommand", "Run", [] { throw 7; }));
    EXPECT_TRUE(GuardCall("AddMoney", "DebugCommand", "Run", [] {}));
    // One entry only: the call that succeeded logs nothing.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "Error in Run of DebugCommand on \"AddMoney\": an exception that is not a std::exception"}));
}

}  // namespace
