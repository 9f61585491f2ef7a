/*
 * Checks that a termination signal becomes a quit request the program can poll, and that a second
 * one during a pending request still kills the process. A separate test checks that removal
 * restores an earlier handler. The fixture clears the request and installs the handlers before
 * each parameterised test, then undoes both, because signal handlers belong to the whole process.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "engine/platform/QuitSignals.h"

using namespace Engine;

namespace {

struct QuitSignals : ::testing::TestWithParam<int> {
    void SetUp() override {
        ClearQuitSignal();
        InstallQuitSignalHandlers();
    }
    void TearDown() override {
        RemoveQuitSignalHandlers();
        ClearQuitSignal();
    }
};

TEST_P(QuitSignals, ASignalBecomesAQuitRequestInsteadOfEndingTheProcess) {
    EXPECT_FALSE(QuitSignalReceived());
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_TRUE(QuitSignalReceived());
    EXPECT_EQ(QuitSignalNumber(), GetParam());

    ClearQuitSignal();
    EXPECT_FALSE(QuitSignalReceived());
    EXPECT_EQ(QuitSignalNumber(), 0);
}

TEST_P(QuitSignals, ASecondSignalWhileARequestIsPendingEndsTheProcess) {
    const int signal = GetParam();
    // Runs in a child process. Exit codes 3 (first signal not recorded) and 0 (second one
    // survived) both fail the match, which accepts only death by the signal.
    EXPECT_EXIT(
        {
            std::raise(signal);
            if (!QuitSignalReceived()) std::_Exit(3);
            std::raise(signal);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, QuitSignals, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param) { return param.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

volatile std::sig_atomic_t g_ownHandlerCalls = 0;
extern "C" void OwnHandler(int) { g_ownHandlerCalls = g_ownHandlerCalls + 1; }

TEST(QuitSignalHandlers, RemovingThemPutsBackTheHandlersThatWereThere) {
    ClearQuitSignal();
    std::signal(SIGTERM, OwnHandler);
    InstallQuitSignalHandlers();
    InstallQuitSignalHandlers();  // twice must not save our own handler as the one to restore
    RemoveQuitSignalHandlers();

    std::raise(SIGTERM);
    EXPECT_EQ(g_ownHandlerCalls, 1);
    EXPECT_FALSE(QuitSignalReceived());
    // Puts the default action back so OwnHandler does not stay installed for later tests.
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace
