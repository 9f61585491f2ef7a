/*
 * Drives the built executable as a child process and judges it by what it leaves behind: exit
 * code, stdout and stderr, trace, screenshot, recording and preference store. Most tests write a
 * script or a small content folder, pass a command line to Velkor(), which waits for the end, and
 * then read the trace, one JSON object a line, picked by "kind" and checked by "frame". The two
 * tests that must signal a live process use Spawn() and reap it with waitpid(). Paths come from
 * Temp(), so runs within one test share their store and output files: ForgetStore() has to come
 * before each run whose trace is compared with another's.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/store/PreferenceStore.h"

// POSIX leaves it to the program to declare this array; Spawn() walks it up to its closing null
// pointer.
extern char** environ;

namespace {

// Per process and test, so that parallel runs never share a file.
std::string Temp(const std::string& name) {
    // Works only while a test is running, since current_test_info() is null otherwise. The same
    // `name` gives the same path throughout a test, which is how Store() and ForgetStore() mean
    // one file.
    return ::testing::TempDir() + "velkor_e2e_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// A file that cannot be opened reads as empty text, not as an error; the loops that wait for a
// child's trace or recording to appear rely on that.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A store of the test's own: a run must never touch the user's data folder.
std::string Store() { return "--store \"" + Temp("preferences.sqlite") + "\" "; }
// Runs compared line by line start from equal stores: each saves what the next would read.
void ForgetStore() {
    // SQLite may keep committed changes in the -wal file beside the database, so removing the
    // database alone would not be a fresh start. A file that is not there makes std::remove fail,
    // which is ignored: the first run of a test has nothing to forget.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((Temp("preferences.sqlite") + suffix).c_str());
}

// Runs the executable with `arguments`; the exit code, stdout and stderr.
struct Result {
    // 0 to 255 as the process exited, or -1 if it did not exit by itself.
    int code;
    std::string out, err;
};
// Runs are strict unless a test says otherwise: an error caught and logged still fails the test.
Result Velkor(std::string arguments, const std::string& environment = "") {
    // The option goes right behind the four characters of "run ": "run --frames 3" becomes "run
    // --strict --frames 3". `play` and `validate` commands pass unchanged.
    if (arguments.rfind("run ", 0) == 0) arguments.insert(4, "--strict ");
    const std::string out = Temp("stdout.txt"), err = Temp("stderr.txt");
    // A NAME=value put before the command sets that variable for this one process only. Paths are
    // quoted because the whole line goes through the shell; each call overwrites the output files
    // of the call before.
    const std::string command =
        environment + " \"" VELKOR_EXECUTABLE "\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
    // Blocks until the process has ended and gives a wait status, not an exit code, so it has to
    // be unpacked by the macros below.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

TEST(Velkor, AHeadlessRunReplaysTheSameTraceAndSaysWhatHappened) {
    // Mixes what a script can hold: steps placed by frame and by time, a command, a key and a
    // finger's whole way from down to up.
    const std::string script = Temp("script.json");
    std::ofstream(script) << R"({"steps": [
        {"frame": 2, "do": "command", "name": "SpawnBox"},
        {"time": 0.5, "do": "press", "key": "W"},
        {"frame": 45, "do": "fingerDown", "finger": 0, "position": [640, 360]},
        {"frame": 46, "do": "fingerMove", "finger": 0, "position": [700, 300]},
        {"frame": 47, "do": "fingerUp", "finger": 0}]})";
    const std::string args = "run " + Store() + "--scene demo --command ToggleSpin --script \"" + script +
                             "\" --seconds 1 --dt 1/60 --seed 3 --summary --trace ";
    // Without this the second run would start from what the first one saved and its trace could
    // differ for that reason alone.
    ForgetStore();
    const Result a = Velkor(args + "\"" + Temp("a.jsonl") + "\"");
    ForgetStore();
    const Result b = Velkor(args + "\"" + Temp("b.jsonl") + "\"");
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    const std::string trace = Slurp(Temp("a.jsonl"));
    // Compared byte for byte, so a trace may hold nothing that differs between equal runs: no
    // wall-clock time, no process id, not even the name of its own file.
    EXPECT_EQ(trace, Slurp(Temp("b.jsonl")));

    std::istringstream lines(trace);
    std::string line, last;
    int count = 0;
    bool spinStopped = false;
    while (std::getline(lines, line)) {
        const auto event = nlohmann::json::parse(line);
        EXPECT_TRUE(event["frame"].is_number_integer() && event["time"].is_number() && event["kind"].is_string())
            << line;
        const std::string kind = event["kind"];
        // Stays true once seen. Frame 0 is asked for because a toggle that came later would show a
        // higher number.
        spinStopped = spinStopped || (kind == "demo.spin" && event["enabled"] == false && event["frame"] == 0);
        if (kind != "store.save") last = kind;  // the save points write after the quit
        ++count;
    }
    EXPECT_TRUE(spinStopped) << "--command ToggleSpin ran before the first frame";
    EXPECT_EQ(last, "app.quit");
    EXPECT_GE(count, 10);
    // One second at 1/60 s a frame is 60 frames; the text is matched with its spacing, so a
    // changed summary layout fails here too.
    EXPECT_NE(a.out.find("frames:  60 at 1/60 s = 1.00 s of game time"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("the time limit was reached; application quit delivered"), std::string::npos) << a.out;
}

TEST(Velkor, BadOptionsAreRefusedWithAMessage) {
    // A fraction is a valid way to write --dt, as 1/60 above shows, but a zero denominator gives
    // no frame time.
    const Result dt = Velkor("run " + Store() + "--dt 1/0");
    EXPECT_EQ(dt.code, 1);
    EXPECT_NE(dt.err.find("--dt: expected seconds per frame"), std::string::npos) << dt.err;
    // One below the range, one too large for a signed 64-bit integer (10^19 against about 9.2 *
    // 10^18), and one just past the upper end. All three must get the same range message, so an
    // overflowing number may not wrap round into a valid one.
    for (const char* frames : {"0", "10000000000000000000", "1000000001"}) {
        const Result r = Velkor("run " + Store() + "--frames " + frames);
        EXPECT_NE(r.code, 0) << frames;
        EXPECT_NE(r.err.find("not in range 1 to 1000000000"), std::string::npos) << r.err;
        // Keeps the refusal to a short message instead of a page of usage text.
        EXPECT_LT(r.err.size(), 200u) << r.err;
    }
    const Result both = Velkor("run " + Store() + "--frames 3 --seconds 1");
    EXPECT_NE(both.code, 0);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

// Starts the executable with `args` (the first is the executable) and `environment` added to ours.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& environment = {}) {
    // posix_spawn wants arrays of writable C strings closed by a null pointer. The pointers lead
    // into `args`, which is taken by value and not changed after this, so they stay valid until
    // the call returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The added variables come before the inherited ones, since a lookup usually takes the first
    // entry of a name. All strings are in place before any pointer is taken: growing the vector
    // later could move them.
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The first argument is used as a path, without a search through PATH. The call returns an
    // error number, 0 for success; a failure becomes -1, which callers must check before they use
    // the id. The child runs on by itself until the caller waits for it.
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// Goes through four stages: start a run that would not end by itself, wait for its scene, send the
// signal, then read from the trace in which order the run shut down.
TEST(Velkor, SigtermQuitsTheRunThroughItsUsualEnd) {
    const std::string trace = Temp("trace.jsonl"), store = Temp("preferences.sqlite");
    // A trace left by an earlier process with the same id would already hold the line waited for
    // below, and the signal would go out too early.
    std::remove(trace.c_str());
    // Far more frames than the test waits for: only the signal ends this run.
    const pid_t pid =
        Spawn({VELKOR_EXECUTABLE, "run", "--strict", "--frames", "1000000000", "--store", store, "--trace", trace});
    // Must stop the test here: kill() with -1 would signal every process the user is allowed to
    // signal.
    ASSERT_GT(pid, 0);

    // The handlers are in place once the scene is up; a signal before that would just kill it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Reads the growing file again every 10 ms. After 30 s the loop gives up and the signal is
    // sent all the same, so a run that hangs is not simply left behind.
    while (Slurp(trace).find("\"scene.activate\"") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    // Reaps the child and gives its status. The trace is read only after this, when nothing writes
    // to it any more.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A handled SIGTERM ends in a normal exit; one that was not handled shows as death by signal,
    // with its number in the message.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<nlohmann::json> events;
    std::istringstream lines(Slurp(trace));
    for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
    // Gives the first event of a kind, or end() if there is none. The results are iterators into
    // `events`, so comparing them compares places in the trace; `events` must not change while
    // they are in use.
    auto find = [&events](const char* kind) {
        return std::find_if(events.begin(), events.end(), [kind](const nlohmann::json& e) { return e["kind"] == kind; });
    };
    const auto end = find("run.end");
    ASSERT_NE(end, events.end());
    EXPECT_EQ((*end)["reason"], "signal");
    EXPECT_EQ((*end)["signal"], "SIGTERM");
    // Fewer frames than asked for: the run did not simply reach its limit.
    EXPECT_LT((*end)["frames"], 1000000000);
    const auto quit = find("app.quit");
    // Nothing may be traced between the end of the run and the quit.
    ASSERT_EQ(quit, end + 1);
    // The save points ran: the progress reached the store after the quit.
    const auto save = find("store.save");
    ASSERT_NE(save, events.end());
    // Later in the trace, though not necessarily the very next line.
    EXPECT_GT(save, quit);
    // Compared as an ordered list: a key that is new, gone or in another place fails the test.
    EXPECT_EQ((*save)["keys"], (nlohmann::json{"Campaign:QuestData:State:0", "Campaign:QuestData:State:1", "Campaign:QuestData:State:2",
                                               "PlayerInventory", "PlayerLeveling",
                                               "QuestTest:QuestData:State:0", "QuestTest:QuestData:State:1"}));
}

// Whether some pixel is close to `rgb` (shading scales colours, so it matches by hue and share).
bool HasColor(const unsigned char* pixels, int count, float r, float g, float b) {
    // `count` is in pixels of four bytes each; the fourth, alpha, is not looked at.
    for (int i = 0; i < count; ++i) {
        const unsigned char* p = pixels + 4 * i;
        // The added 1 keeps a black pixel from dividing by zero and hardly shifts the shares of a
        // bright one.
        const float sum = static_cast<float>(p[0] + p[1] + p[2]) + 1.0f, ref = r + g + b;
        // Each channel is turned into its share of the whole, which takes the brightness out. The
        // red box (0.85, 0.15, 0.12) has shares of about 0.76, 0.13 and 0.11; a half-lit pixel of
        // it (108, 19, 15) has 0.76, 0.13 and 0.10 and matches, while a grey one has a third in
        // each and is far off.
        const float dr = p[0] / sum - r / ref, dg = p[1] / sum - g / ref, db = p[2] / sum - b / ref;
        // The distance is squared, so 0.003 allows about 0.055 in all. Pixels with a sum of 120 or
        // less are left out, because in dark ones a single step of a channel already moves the
        // shares a lot.
        if (dr * dr + dg * dg + db * db < 0.003f && sum > 120.0f) return true;
    }
    return false;
}

TEST(Velkor, PlayReplaysAnInputScriptInTheWindowUpToTheScreenshot) {
    const std::string png = Temp("scripted.png"), trace = Temp("scripted.jsonl"), script = Temp("script.json");
    std::ofstream(script) << R"({"steps": [{"frame": 2, "do": "press", "key": "W"},
                                          {"frame": 3, "do": "command", "name": "SpawnBox"}]})";
    // SDL's offscreen driver gives a window without a display, so this works on a machine with no
    // screen. Both steps lie before the sixth frame, at which the run ends.
    const Result r = Velkor("play " + Store() + "--scene demo --script \"" + script + "\" --trace \"" + trace +
                                "\" --screenshot \"" + png + "\" --frames 6",
                            "SDL_VIDEODRIVER=offscreen");
    // Exit code 3 is taken as a lack of the machine, not of the program: the test is skipped, and
    // any other code but 0 fails it.
    if (r.code == 3) GTEST_SKIP() << "no OpenGL context can be had here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = Slurp(trace);
    // Matched as raw text, so the order of the fields counts too. "step":0 is the place of the key
    // press in the script's list.
    EXPECT_NE(text.find(R"("kind":"script","do":"press","key":"W","step":0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("kind":"demo.spawn")"), std::string::npos) << "the script's command ran: " << text;
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST(Velkor, AScreenshotOfTheFirstSceneShowsItsColours) {
    const std::string png = Temp("shot.png");
    // Makes sure that the picture read below was written by this run.
    std::remove(png.c_str());
    const Result r = Velkor("play " + Store() + "--scene levels/first.json --screenshot \"" + png + "\" --frames 10",
                            "SDL_VIDEODRIVER=offscreen");
    if (r.code == 3) GTEST_SKIP() << "no OpenGL context can be had here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;

    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which is the layout that
    // HasColor() and the offsets below count on; `channels` gets the file's own number. The pixels
    // belong to the test until stbi_image_free(), and the checks after the null test are EXPECTs
    // so that this call is reached.
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "not a PNG: " << png;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    std::set<unsigned> distinct;
    // Every seventh pixel is enough to count shades. As 1280 is not a multiple of 7, the columns
    // sampled shift from row to row instead of forming fixed stripes.
    for (int i = 0; i < w * h; i += 7) {
        const unsigned char* p = pixels + 4 * i;
        // Packs the three channels into one number, so that equal colours fall together in the
        // set.
        distinct.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
    }
    // Flat-shaded boxes on a floor under a sky: a dozen or so shades, where a blank picture has one or two.
    EXPECT_GT(distinct.size(), 8u) << "the picture is (nearly) blank";
    // Colours as shares of full strength; HasColor() compares proportions only, so the different
    // scale from the bytes of the picture does not matter.
    struct Named {
        const char* name;
        float r, g, b;
    } colors[] = {{"red box", 0.85f, 0.15f, 0.12f},
                  {"green box", 0.15f, 0.75f, 0.2f},
                  {"blue box", 0.15f, 0.3f, 0.9f},
                  {"yellow crate", 0.95f, 0.8f, 0.1f}};
    for (const Named& c : colors) EXPECT_TRUE(HasColor(pixels, w * h, c.r, c.g, c.b)) << c.name;
    // The sky at the top of the picture: blue, and deeper than near the horizon below it.
    const unsigned char* top = pixels + 4 * (5 * w + w / 2);
    // Rows count from the top of the picture: this is row 180 of 720 in the middle column, against
    // row 5 for `top`.
    const unsigned char* lower = pixels + 4 * (h / 4 * w + w / 2);
    EXPECT_GT(top[2], top[0] + 40) << "the sky's top is not blue";
    EXPECT_LT(top[0] + top[1], lower[0] + lower[1]) << "the sky does not lighten towards the horizon";
    stbi_image_free(pixels);
}

}  // namespace

namespace {

// First the content that ships, which must pass, then a small folder with two faults of different
// sorts: a listed scene that has no file and a value that is not valid in a scene that does.
TEST(Velkor, ValidateAcceptsTheShippedContentAndNamesEveryBrokenPlace) {
    const Result shipped = Velkor("validate");
    EXPECT_EQ(shipped.code, 0) << shipped.err;

    const std::string dir = Temp("content");
    // Starts from an empty folder, so that only the files written here are validated.
    std::system(("rm -rf \"" + dir + "\" && mkdir -p \"" + dir + "/levels\"").c_str());
    std::ofstream(dir + "/build.json") << R"({"scenes": ["levels/a.json", "levels/gone.json"]})";
    std::ofstream(dir + "/levels/a.json") << R"({"$type": "Scene", "objects": [{"name": "a", "layer": "seven"}]})";
    const Result broken = Velkor("validate \"" + dir + "\"");
    EXPECT_EQ(broken.code, 1);
    // Both faults are expected from one run: validation may not stop at the first. A fault inside
    // a file is named by file and JSON pointer, here the layer of the first object.
    EXPECT_NE(broken.err.find("levels/gone.json"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("levels/a.json#/objects/0/layer"), std::string::npos) << broken.err;
}

}  // namespace

namespace {

// Reads the store in the test's own process, so it is called after the run has ended. A store that
// does not open or a key that is absent comes back as text, which then shows up in the failed
// comparison.
std::string StoredText(const std::string& path, const std::string& key) {
    auto store = Engine::PreferenceStore::Open(path);
    if (!store) return "cannot open: " + store.Error();
    return store->GetString(key, "<missing>");
}

// Four steps on one store: a first run creates the records, a second must leave them as they were,
// the test then damages one, and a last run has to set it aside and start anew.
TEST(Velkor, ProgressIsSavedAtQuitReadBackAndADamagedSaveIsKept) {
    const std::string store = Temp("progress.sqlite");
    std::filesystem::remove(store);
    ASSERT_EQ(Velkor("run --frames 3 --store \"" + store + "\"").code, 0);
    const std::string inventory = StoredText(store, "PlayerInventory");
    const std::string leveling = StoredText(store, "PlayerLeveling");
    // Throws, and so fails the test, if the record is absent or is not JSON.
    const auto record = nlohmann::json::parse(inventory);
    EXPECT_EQ(record["Slots"].size(), 22u);
    EXPECT_EQ(record["Resizable"], true);
    // Compared as text, unlike the inventory: names, order and layout of the saved fields are all
    // fixed by this line.
    EXPECT_EQ(leveling, R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":0})");

    // Saving what was just loaded must give the same text again; a difference means that something
    // was lost or changed on the way in or out.
    ASSERT_EQ(Velkor("run --frames 3 --store \"" + store + "\"").code, 0);
    EXPECT_EQ(StoredText(store, "PlayerInventory"), inventory);
    EXPECT_EQ(StoredText(store, "PlayerLeveling"), leveling);

    // Readable as JSON but with no list of slots, so the damage lies in the contents and not in
    // the syntax.
    const std::string damaged = R"({"Slots":null,"Resizable":false})";
    {
        // The block closes the store again before the executable opens it.
        auto seed = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(seed);
        seed->SetString("PlayerInventory", damaged);
        ASSERT_TRUE(seed->Save().Ok());
    }
    const Result run = Velkor("run --frames 3 --store \"" + store + "\"");
    EXPECT_EQ(run.code, 4) << "the damage is logged as an error, which fails a strict run: " << run.err;
    // The unreadable text is kept as it was under a key of its own, while the usual key holds a
    // fresh record, equal to the one the first run made.
    EXPECT_EQ(StoredText(store, "PlayerInventory.damaged"), damaged);
    EXPECT_EQ(StoredText(store, "PlayerInventory"), inventory);
}

}  // namespace

namespace {

// The trace's lines, parsed.
std::vector<nlohmann::json> TraceOf(const std::string& path) {
    // A line that is not JSON makes the parser throw, which fails the test, so a half-written
    // trace does not go unnoticed.
    std::vector<nlohmann::json> lines;
    std::istringstream in(Slurp(path));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Keeps the order of the trace, so the first one found is the earliest. Each line must have a
// "kind": reading an absent key of a const JSON object is undefined.
std::vector<nlohmann::json> OfKind(const std::vector<nlohmann::json>& trace, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (const auto& e : trace)
        if (e["kind"] == kind) found.push_back(e);
    return found;
}

// Everything after run.start, which names the options.
std::string AfterStart(const std::string& path) {
    const std::string text = Slurp(path);
    // If there is no line break, find() gives npos, adding 1 wraps to 0, and the whole text is
    // returned.
    return text.substr(text.find('\n') + 1);
}

// Ends in a space so that the next option can follow directly.
const std::string kShowcase = "--scene levels/tests/Showcase.json ";

TEST(Showcase, TheFlyoverItsMarkersTheWavingDummyAndTheClankingWindmillFollowTheClock) {
    const std::string trace = Temp("showcase.jsonl");
    const Result run = Velkor("run " + Store() + kShowcase + "--seconds 6 --trace \"" + trace + "\"");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto lines = TraceOf(trace);

    const auto markers = OfKind(lines, "timeline.marker");
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]["marker"], "Wave");
    EXPECT_EQ(markers[0]["frame"], 61);  // 1 s at 1/60 s, passed in the 61st frame's advance
    EXPECT_EQ(markers[1]["marker"], "Bell");
    // Counted like the marker above: 3.5 s * 60 + 1 = 211.
    EXPECT_EQ(markers[1]["frame"], 211);
    const auto stops = OfKind(lines, "timeline.stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["reason"], "end");
    // The tolerance is three frames of 1/60 s.
    EXPECT_NEAR(stops[0]["time"].get<double>(), 4.0, 0.05);

    const auto states = OfKind(lines, "anim.state");
    ASSERT_GE(states.size(), 1u);
    EXPECT_EQ(states[0]["object"], "Dummy");
    EXPECT_EQ(states[0]["state"], "Wave");
    // The marker only sets the change off; the new state is traced in a later frame than the
    // marker's 61.
    EXPECT_GT(states[0]["frame"].get<int>(), 61);

    // Collects frame numbers in the order of the trace. The lists are compared whole below, so one
    // sound too many fails as surely as a missing one.
    std::vector<int> turns, clanks, ends;
    for (const auto& e : lines) {
        if (e["kind"] == "anim.event" && e["object"] == "Windmill") turns.push_back(e["frame"]);
        if (e["kind"] == "audio.play" && e["clip"] == "Clank") {
            clanks.push_back(e["frame"]);
            EXPECT_EQ(e["rolloff"], "Linear");
            EXPECT_EQ(e["min"], 0.5);
            EXPECT_EQ(e["max"], 7.0);
            EXPECT_EQ(e["blend"], 1.0);
        }
        if (e["kind"] == "audio.end" && e["clip"] == "Clank") ends.push_back(e["frame"]);
    }
    // A turn lasts 120 frames and its middle is 60 in: 61, 181, 301. The next would be 421, past
    // the 360 frames of this run.
    EXPECT_EQ(turns, (std::vector<int>{61, 181, 301}));  // once a 2 s turn, at its middle
    EXPECT_EQ(clanks, turns);
    // 0.4 s is 24 frames: 61 + 24 = 85, and likewise for the other two.
    EXPECT_EQ(ends, (std::vector<int>{85, 205, 325}));  // the 0.4 s clank
    const auto bells = OfKind(lines, "audio.play");
    // The list also holds the clanks, so the bell is searched for and not expected at a fixed
    // place.
    EXPECT_TRUE(std::any_of(bells.begin(), bells.end(), [](const auto& e) { return e["clip"] == "Bell" && e["frame"] == 211; }));
}

// Hold to skip, replay, rewind and the web link, pressed as a player would.
TEST(Showcase, HoldingSkipEndsTheFlyoverRewindShowsItsStartAndTheLinkOpens) {
    const std::string script = Temp("cutscene.json");
    // The first touch lasts 70 frames, longer than the second it takes to skip. The two later
    // ones, of 5 frames, are too short for that: they only show what lies under the same point,
    // during the replay and after it.
    std::ofstream(script) << R"({"steps": [
        {"frame": 30, "do": "fingerDown", "finger": 0, "viewport": [0.88, 0.12]},
        {"frame": 100, "do": "fingerUp", "finger": 0, "viewport": [0.88, 0.12]},
        {"frame": 150, "do": "ui.click", "object": "Cutscene/Replay"},
        {"frame": 180, "do": "fingerDown", "finger": 1, "viewport": [0.88, 0.12]},
        {"frame": 185, "do": "fingerUp", "finger": 1, "viewport": [0.88, 0.12]},
        {"frame": 210, "do": "ui.click", "object": "Cutscene/Rewind"},
        {"frame": 500, "do": "fingerDown", "finger": 1, "viewport": [0.88, 0.12]},
        {"frame": 505, "do": "fingerUp", "finger": 1, "viewport": [0.88, 0.12]},
        {"frame": 600, "do": "ui.click", "object": "Cutscene/Link"}
    ]})";
    const std::string trace = Temp("cutscene.jsonl");
    const Result run = Velkor("run " + Store() + kShowcase + "--frames 700 --script \"" + script + "\" --trace \"" + trace + "\"");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto lines = TraceOf(trace);
    // The frame of each event of a kind, in the order of the trace.
    auto frames = [&lines](const std::string& kind) {
        std::vector<int> found;
        for (const auto& e : lines)
            if (e["kind"] == kind) found.push_back(e["frame"]);
        return found;
    };
    // The clicks by name press a pointer too, so they take a place in this list: 0 is the long
    // hold, 1 Replay, 2 the touch at 180, 3 Rewind and 4 the touch at 500. A new pointer step in
    // the script shifts these numbers.
    std::vector<std::pair<int, nlohmann::json>> downs;
    for (const auto& e : OfKind(lines, "ui.pointer"))
        if (e["phase"] == "down") downs.emplace_back(e["frame"].get<int>(), e["target"]);

    // Held for its second, the skip button ends the flyover at the timeline's next advance.
    ASSERT_EQ(downs.at(0).second, "Cutscene/Skip");
    const auto held = frames("touch.held");
    // Down in frame 30 and held for the 60 frames of a second: reported in 91, well before the
    // finger lifts at 100.
    ASSERT_EQ(held, std::vector<int>{91});
    const auto stops = frames("timeline.stop");
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0], held[0]);
    // Replayed, the button is there again; after the replay's end it is gone.
    const auto plays = frames("timeline.play");
    // The click of frame 150 takes effect in 151. The rewind adds no entry: it moves the running
    // timeline and does not start it again.
    ASSERT_EQ(plays, (std::vector<int>{0, 151}));
    EXPECT_EQ(downs.at(2), (std::pair<int, nlohmann::json>{180, "Cutscene/Skip"}));
    // The second end must come before the touch at 500, or that touch would prove nothing. Rewound
    // at 211, the 4 s flyover is over about 240 frames later, near 451.
    EXPECT_GT(500, stops[1]);
    EXPECT_EQ(downs.at(4), (std::pair<int, nlohmann::json>{500, nullptr})) << "hidden once the replay ended";
    // Rewound a second into the replay: its first marker comes a whole second after the rewind.
    std::vector<int> waves;
    for (const auto& e : OfKind(lines, "timeline.marker"))
        if (e["marker"] == "Wave") waves.push_back(e["frame"]);
    // The 61 is from the first showing. The rewind clicked in 210 acts in 211, and the marker at 1
    // s follows 60 frames later, at 271; without it the replay's marker would have come about a
    // second after 151.
    EXPECT_EQ(waves, (std::vector<int>{61, 211 + 60}));
    const auto opened = OfKind(lines, "url.open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], "https://example.com/");
    EXPECT_EQ(opened[0]["frame"], 601);
}

// Three runs of the same scene: sound off, a device that plays to nowhere, and no device at all.
// What the game traces must be the same in all of them.
TEST(Showcase, TheTraceDoesNotDependOnTheSoundDevice) {
    const std::string args = "run " + Store() + kShowcase + "--seconds 6 --trace ";
    ForgetStore();
    ASSERT_EQ(Velkor(args + "\"" + Temp("off.jsonl") + "\"").code, 0);
    ForgetStore();
    // OpenAL Soft reads its list of backends from ALSOFT_DRIVERS; its null backend opens like a
    // real device but makes no sound.
    const Result null = Velkor(args + "\"" + Temp("null.jsonl") + "\" --audio on", "ALSOFT_DRIVERS=null");
    ASSERT_EQ(null.code, 0) << null.err;
    // The first line is left out because it names the --audio option, which differs on purpose.
    EXPECT_EQ(AfterStart(Temp("null.jsonl")), AfterStart(Temp("off.jsonl")));
    EXPECT_EQ(TraceOf(Temp("null.jsonl"))[0]["audio"], "on");

    // No backend at all: the run goes on silently, one warning more.
    ForgetStore();
    // No backend has this name, so no device can be opened.
    const Result none = Velkor(args + "\"" + Temp("none.jsonl") + "\" --audio on", "ALSOFT_DRIVERS=nothing");
    ASSERT_EQ(none.code, 0) << none.err;
    const auto lines = TraceOf(Temp("none.jsonl"));
    // Guards the fixed index used next.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[1]["kind"], "log");
    EXPECT_NE(lines[1]["text"].get<std::string>().find("audio: no device ("), std::string::npos);
    const std::string text = AfterStart(Temp("none.jsonl"));
    // Takes the warning off as well, being the first line after run.start; all that follows must
    // equal the silent run.
    EXPECT_EQ(text.substr(text.find('\n') + 1), AfterStart(Temp("off.jsonl")));
}

TEST(Showcase, TheBannerNeedsEnoughDeviceMemory) {
    // One amount on either side of the limit, which so lies above 2048 and at or below 3072. Both
    // runs write to the same trace file, and one gate line is expected each time, so a trace must
    // be replaced and not added to.
    for (const auto& [memory, active] : {std::pair{2048, false}, std::pair{3072, true}}) {
        SCOPED_TRACE(memory);
        const std::string trace = Temp("memory.jsonl");
        ASSERT_EQ(Velkor("run " + Store() + kShowcase + "--frames 3 --memory " + std::to_string(memory) + " --trace \"" +
                         trace + "\"")
                      .code,
                  0);
        const auto gates = OfKind(TraceOf(trace), "memory.gate");
        ASSERT_EQ(gates.size(), 1u);
        EXPECT_EQ(gates[0]["object"], "Banner");
        EXPECT_EQ(gates[0]["active"], active);
        EXPECT_EQ(gates[0]["memory"], memory);
    }
    // Zero is refused as an option, with the option's name in the message.
    const Result bad = Velkor("run --memory 0");
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.err.find("--memory"), std::string::npos) << bad.err;
}

TEST(Showcase, TheScreenshotKeysChangeTheGamesSpeed) {
    const std::string script = Temp("keys.json");
    // Each key is released before the next step, so that the second Q counts as a new press.
    std::ofstream(script) << R"({"steps": [
        {"frame": 5, "do": "press", "key": "Q"}, {"frame": 6, "do": "release", "key": "Q"},
        {"frame": 7, "do": "press", "key": "Q"}, {"frame": 8, "do": "release", "key": "Q"},
        {"frame": 9, "do": "press", "key": "E"}, {"frame": 10, "do": "release", "key": "E"},
        {"frame": 11, "do": "press", "key": "R"}, {"frame": 12, "do": "release", "key": "R"},
        {"frame": 13, "do": "press", "key": "F"}, {"frame": 14, "do": "release", "key": "F"}]})";
    const std::string trace = Temp("keys.jsonl");
    ASSERT_EQ(Velkor("run " + Store() + kShowcase + "--frames 20 --script \"" + script + "\" --trace \"" + trace + "\"").code, 0);
    std::vector<double> scales;
    for (const auto& e : OfKind(TraceOf(trace), "time.scale")) scales.push_back(e["value"]);
    ASSERT_EQ(scales.size(), 5u);
    // Q takes a tenth off the speed and E puts one back: 1 to 0.9, 0.8 and 0.9. These are compared
    // with a tolerance, as tenths are not exact in floating point; R and F give exactly 1 and 0.
    EXPECT_NEAR(scales[0], 0.9, 1e-6);
    EXPECT_NEAR(scales[1], 0.8, 1e-6);
    EXPECT_NEAR(scales[2], 0.9, 1e-6);
    EXPECT_EQ(scales[3], 1.0);
    EXPECT_EQ(scales[4], 0.0);
}

}  // namespace

namespace {

// Each file written here has one fault of its own, and a single run has to name them all.
TEST(Showcase, ValidateNamesBrokenClipsControllersSoundsAndGates) {
    const std::string dir = Temp("content");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/levels");
    std::filesystem::create_directories(dir + "/anim");
    // Lists only a.json. The faults of b.json, of the files in anim and of the sound are expected
    // all the same, so validation must look at the folder and not just follow the list of scenes.
    std::ofstream(dir + "/build.json") << R"({"scenes": ["levels/a.json"]})";
    std::ofstream(dir + "/anim/clip.json") << R"({"$type": "AnimationClip", "length": 0})";
    std::ofstream(dir + "/anim/c.json") << R"({"$type": "AnimatorController", "states": [{"name": "S", "clip": "anim/none.json"}]})";
    // The marker at 3 s lies outside a timeline of 1 s.
    std::ofstream(dir + "/anim/t.json") << R"({"$type": "TimelineAsset", "duration": 1, "markers": [{"name": "M", "time": 3}]})";
    // Begins like a WAV file but has no sound in it, so a check of the first letters alone would
    // let it pass.
    std::ofstream(dir + "/noise.wav") << "RIFF, but no sound";
    // The component lacks the object it is to switch, and the message must name that field.
    std::ofstream(dir + "/levels/a.json") << R"({"$type": "Scene", "objects": [
        {"name": "Gate", "components": [{"$type": "GoodMemory"}]}]})";
    std::ofstream(dir + "/levels/b.json") << R"({"$type": "Scene", "objects": [
        {"name": "Speaker", "components": [{"$type": "AudioSource", "Volume": 2}]}]})";
    const Result result = Velkor("validate \"" + dir + "\"");
    EXPECT_EQ(result.code, 1);
    for (const char* expected : {"anim/clip.json", "\"length\" must be a number of seconds above 0", "anim/none.json",
                                 "anim/t.json", "\"time\" must be in [0, duration]", "noise.wav: not a WAV sound",
                                 "levels/a.json#/objects/0/components/0", "_setActiveObject",
                                 "\"Volume\" must be in [0, 1], got 2"})
        EXPECT_NE(result.err.find(expected), std::string::npos) << expected << "\n" << result.err;
}

}  // namespace

namespace {

// The debug-log lines of a trace file.
std::vector<std::string> LogTexts(const std::string& path) {
    // Works like TraceOf() and OfKind() together, but keeps only the text of each log line.
    std::vector<std::string> texts;
    std::istringstream lines(Slurp(path));
    for (std::string line; std::getline(lines, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event["kind"] == "log") texts.push_back(event["text"]);
    }
    return texts;
}

}  // namespace

TEST(Velkor, TheUIShowcaseIsClickedByScriptByMouseAndAsAPhonesFinger) {
    const std::string script = Temp("clicks.json");
    // The last click goes by position: the pointer is moved and pressed in the same frame, in that
    // order. The point is given as a share of the screen, so it meets the same button on both
    // sizes: about 213 of 1280 and 320 of 1920 across.
    std::ofstream(script) << R"({"steps": [
        {"frame": 3, "do": "ui.click", "object": "HUD/Panel/Play"},
        {"frame": 6, "do": "ui.click", "object": "HUD/Panel/Locked"},
        {"frame": 9, "do": "ui.click", "element": "menu", "document": "Overlay"},
        {"frame": 12, "do": "mouseTo", "viewport": [0.1667, 0.499]},
        {"frame": 12, "do": "press", "key": "Mouse0"},
        {"frame": 13, "do": "release", "key": "Mouse0"},
        {"frame": 15, "do": "command", "name": "DumpUI"}]})";
    const std::string args = "run " + Store() + "--scene levels/tests/UiShowcase.json --script \"" + script +
                             "\" --frames 20 --trace ";
    // A desktop run (1280 × 720): the mouse is pointer -2; a phone run (1920 × 1080): a finger.
    for (const bool phone : {false, true}) {
        const std::string trace = Temp(phone ? "phone.jsonl" : "desktop.jsonl");
        const Result r = Velkor(args + "\"" + trace + "\"" + (phone ? " --phone" : ""));
        ASSERT_EQ(r.code, 0) << r.err;
        const auto texts = LogTexts(trace);
        // Counts whole equal lines, so a button that answered twice to one click would show as 2.
        auto count = [&texts](const std::string& line) { return std::count(texts.begin(), texts.end(), line); };
        EXPECT_EQ(count("UiShowcase: Play clicked"), 1) << phone;
        EXPECT_EQ(count("UiShowcase: Locked clicked"), 0) << phone;  // not interactable
        EXPECT_EQ(count("UiShowcase: Options clicked"), 1) << phone;
        // A value neither run expects; it stays if no pointer event reached the Options button.
        int fingerOfMouse = 99;
        bool dumped = false;
        std::istringstream lines(Slurp(trace));
        for (std::string line; std::getline(lines, line);) {
            const auto event = nlohmann::json::parse(line);
            if (event["kind"] == "ui.pointer" && event["target"] == "HUD/Panel/Options") fingerOfMouse = event["finger"];
            dumped = dumped || event["kind"] == "ui.dump";
        }
        // The same scripted mouse press must arrive as finger 0 on the phone and as the mouse on
        // the desktop.
        EXPECT_EQ(fingerOfMouse, phone ? 0 : -2);
        EXPECT_TRUE(dumped);
    }
}

namespace {

// Takes the text itself and not a path, so that a trace already read can be parsed.
std::vector<nlohmann::json> TraceLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The trace between run.start and run.end, without the lines a driving script writes of itself.
std::vector<nlohmann::json> Played(const std::string& text) {
    // The script's own lines are dropped because a live run and its replay are driven by different
    // scripts: the recording also has steps for the frame times.
    std::vector<nlohmann::json> played;
    bool started = false;
    for (nlohmann::json& line : TraceLines(text)) {
        if (line["kind"] == "run.end") break;
        if (started && line["kind"] != "script") played.push_back(std::move(line));
        // Set only after the line has been dealt with, which keeps run.start itself out of the
        // result.
        started = started || line["kind"] == "run.start";
    }
    return played;
}

TEST(Recording, AWindowRunIsRecordedWithItsFrameTimesAndReplaysToItsTrace) {
    // The hands of a player among zombies: walk, look, jump, swing, stop; then close the window.
    const std::string hands = Temp("hands.json"), recording = Temp("recording.json");
    std::ofstream(hands) << R"({"steps": [
        {"frame": 5, "do": "press", "key": "W"},
        {"frame": 20, "do": "mouseMove", "delta": [40, -5]},
        {"frame": 30, "do": "press", "key": "Space"},
        {"frame": 32, "do": "release", "key": "Space"},
        {"frame": 40, "do": "press", "key": "Mouse0"},
        {"frame": 44, "do": "release", "key": "Mouse0"},
        {"frame": 60, "do": "release", "key": "W"},
        {"frame": 120, "do": "quit"}]})";
    // The live run and both replays must begin with the same store, or saved progress could make
    // them differ.
    ForgetStore();
    // A window run has no --frames here: the quit step at frame 120 ends it, standing in for a
    // closed window.
    const Result live = Velkor("play " + Store() + "--scene levels/tests/ZombieArena.json --audio off --seed 4 --script \"" + hands +
                                   "\" --record \"" + recording + "\" --trace \"" + Temp("live.jsonl") + "\"",
                               "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(live.code, 0) << live.err;

    const auto script = nlohmann::json::parse(Slurp(recording));
    EXPECT_EQ(script["recorded"]["seed"], 4);
    // A set, so its size is the number of different frame times and not the number of frames.
    std::set<double> frameTimes;
    std::vector<std::string> presses;
    for (const nlohmann::json& step : script["steps"]) {
        if (step["do"] == "frameTime") frameTimes.insert(step["seconds"].get<double>());
        if (step["do"] == "press") presses.push_back(step["key"].get<std::string>() + "@" + step["frame"].dump());
    }
    EXPECT_GT(frameTimes.size(), 1u) << "a window's frames differ";
    // The recording must place each press in the very frame in which the hands made it; a shift by
    // one would change the play.
    EXPECT_EQ(presses, (std::vector<std::string>{"W@5", "Space@30", "Mouse0@40"}));
    EXPECT_EQ(script["steps"].back(), (nlohmann::json{{"frame", 120}, {"do", "quit"}}));

    // Two headless replays of one recording: they are compared with each other first, then with
    // the live run.
    std::string traces[2];
    for (std::string& trace : traces) {
        ForgetStore();
        const std::string file = Temp("replay.jsonl");
        const Result replay =
            Velkor("run " + Store() + "--scene levels/tests/ZombieArena.json --seed 4 --script \"" + recording +
                   "\" --trace \"" + file + "\"");
        ASSERT_EQ(replay.code, 0) << replay.err;
        trace = Slurp(file);
    }
    EXPECT_EQ(traces[0], traces[1]);
    // The whole traces cannot be equal, as a window run and a headless one start with different
    // options, so only what was played is compared.
    const std::vector<nlohmann::json> replayed = Played(traces[0]), played = Played(Slurp(Temp("live.jsonl")));
    // The input reached the game: the replay is not just the scene starting alike. (Whether the
    // swing meets a zombie depends on how long the window's frames took, so the walk and jump are
    // what is asked for.)
    ASSERT_TRUE(std::any_of(played.begin(), played.end(), [](const nlohmann::json& l) { return l["kind"] == "movement.state"; }));
    // Does not stop the test on a difference, so that the loop below can still show the first line
    // that differs; the loop keeps to the shorter list.
    EXPECT_EQ(replayed.size(), played.size());
    for (std::size_t i = 0; i < std::min(replayed.size(), played.size()); ++i)
        ASSERT_EQ(replayed[i], played[i]) << "line " << i << " after run.start";
}

TEST(Recording, AKilledRecordingStillLeavesAScriptUpToItsLastWholeFrame) {
    const std::string recording = Temp("recording.json"), store = Temp("preferences.sqlite");
    // An old recording could already hold frame 40 and end the wait at once.
    std::remove(recording.c_str());
    const pid_t pid = Spawn({VELKOR_EXECUTABLE, "play", "--scene", "levels/first.json", "--audio", "off", "--store",
                             store, "--record", recording},
                            {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_GT(pid, 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for frame 40 to reach the file while the program is still running, which shows that
    // steps are written as it goes and not kept for the end. The search text depends on the
    // spacing of the recording.
    while (Slurp(recording).find("\"frame\": 40,") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // SIGKILL cannot be caught, so no code that closes the file gets to run.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Proves that the kill ended it, and that the program had not already gone by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto script = nlohmann::json::parse(Slurp(recording));  // whole, though the writer was killed
    ASSERT_GE(script["steps"].size(), 40u);
    // The steps are in order of frame, so the last one tells how far the recording got.
    const auto last = script["steps"].back()["frame"].get<std::int64_t>();
    // The killed run had no chance to close its store, so the replay gets a new one.
    ForgetStore();
    // No --frames or --seconds is given: the length must come from the recording, and the summary
    // has to count exactly as many frames as its last step names.
    const Result replay = Velkor("run " + Store() + "--scene levels/first.json --script \"" + recording + "\" --summary");
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_NE(replay.out.find("frames:  " + std::to_string(last) + " at"), std::string::npos) << replay.out;
}

}  // namespace
