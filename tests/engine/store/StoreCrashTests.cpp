// A writer process is killed at random moments while it saves; every time, the store it leaves
// must open and hold one whole saved state.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/store/PreferenceStore.h"
#include "tests/engine/store/StoreTestSupport.h"

using namespace Engine;

namespace {

constexpr int kKeys = 20;

// Generation n describes the whole content of the store: some keys are missing, some change kind
// between generations, and the first is long, so that one save spans several pages.
std::string Key(int i) { return "k" + std::to_string(i); }
bool Present(int n, int i) { return (n + i) % 5 != 0; }
bool IsText(int n, int i) { return i % 3 == 0 || (i % 3 == 1 && n % 2 == 0); }
std::string Text(int n, int i) {
    std::string text = "g" + std::to_string(n) + "/k" + std::to_string(i);
    if (i == 0) text.append(6000, static_cast<char>('a' + n % 26));
    return text;
}
int Number(int n, int i) { return n * 100 + i; }

void WriteGeneration(PreferenceStore& store, int n) {
    store.SetInt("generation", n);
    for (int i = 0; i < kKeys; ++i) {
        if (!Present(n, i)) store.DeleteKey(Key(i));
        else if (IsText(n, i)) store.SetString(Key(i), Text(n, i));
        else store.SetInt(Key(i), Number(n, i));
    }
}

// Empty when the store holds exactly generation n (0: nothing saved yet), else what differs.
std::string Mismatch(const PreferenceStore& store, int n) {
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = Key(i);
        const bool present = n > 0 && Present(n, i);
        if (store.HasKey(key) != present) return key + (present ? " is missing" : " should be deleted");
        if (!present) continue;
        if (IsText(n, i) ? store.GetString(key, "<none>") != Text(n, i) : store.GetInt(key, -1) != Number(n, i)) {
            return key + " holds a value of another generation";
        }
    }
    return {};
}

// The writer: continues from what the store holds and reports each saved generation.
[[noreturn]] void RunWriter(const std::filesystem::path& path, int reportFd) {
    auto opened = PreferenceStore::Open(path);
    if (!opened) _exit(2);
    PreferenceStore& store = *opened;
    for (int n = store.GetInt("generation", 0) + 1;; ++n) {
        WriteGeneration(store, n);
        if (!store.Save().Ok()) _exit(3);
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(4);
    }
}

struct StoreCrash : StoreTest::TempFolder {};

TEST_F(StoreCrash, AWriterKilledAtAnyMomentLeavesOneWholeSavedState) {
    constexpr int kRounds = 300;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    int lastReported = 0;  // the newest generation a writer said was saved
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunWriter(path, fds[1]);
        }
        close(fds[1]);

        // Half of the kills land anywhere from the start (opening and recovering included), half
        // once the writer is saving, where most of its time goes into commits.
        const bool waitForSave = round % 2 == 1;
        if (waitForSave) {
            pollfd ready{fds[0], POLLIN, 0};
            ASSERT_EQ(poll(&ready, 1, 20000), 1) << "the writer saved nothing in 20 s";
        }
        std::uniform_int_distribution<int> delay(0, waitForSave ? 3000 : 8000);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << WEXITSTATUS(status);

        int n = 0;
        while (read(fds[0], &n, sizeof n) == sizeof n) lastReported = std::max(lastReported, n);
        close(fds[0]);

        auto store = PreferenceStore::Open(path);
        ASSERT_TRUE(store) << "round " << round << ": " << store.Error();
        const int generation = store->GetInt("generation", 0);
        // The save in flight at the kill may have committed without being reported.
        ASSERT_GE(generation, lastReported) << "round " << round << ": a reported save was lost";
        ASSERT_LE(generation, lastReported + 1) << "round " << round;
        const std::string mismatch = Mismatch(*store, generation);
        ASSERT_EQ(mismatch, "") << "round " << round << ", generation " << generation;
        lastReported = generation;
    }
    EXPECT_GE(lastReported, kRounds / 2);  // every other round saw at least one save
}

}  // namespace
