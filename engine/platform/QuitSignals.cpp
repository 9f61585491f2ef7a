/*
 * Turns the first SIGTERM or SIGINT into a number in one atomic int, which the queries read and
 * the clear call resets, and lets the next signal end the process.
 */
#include "engine/platform/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <iterator>

#include <signal.h>

namespace Engine {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kSignals[] = {SIGTERM, SIGINT};

std::atomic<int> g_received{0};
bool g_installed = false;
// Filled by the install call, so its entries mean something only while g_installed is true.
struct sigaction g_previous[std::size(kSignals)];

extern "C" void OnQuitSignal(int signal) {
    int none = 0;
    // Succeeds only from 0, so the first signal's number is the one kept.
    if (g_received.compare_exchange_strong(none, signal)) return;
    // Asked before and still running: let the default action end the process.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // on return.
    raise(signal);
}

}  // namespace

void InstallQuitSignalHandlers() {
    if (g_installed) return;
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write interrupted by the signal goes on
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void RemoveQuitSignalHandlers() {
    if (!g_installed) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool QuitSignalReceived() { return g_received.load() != 0; }

int QuitSignalNumber() { return g_received.load(); }

void ClearQuitSignal() { g_received.store(0); }

}  // namespace Engine
