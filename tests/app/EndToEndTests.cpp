#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/PreferenceStore.h"

extern char** environ;

namespace {

// Per process and test, so that parallel runs never share a file.
std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "velkor_e2e_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A store of the test's own: a run must never touch the user's data folder.
std::string Store() { return "--store \"" + Temp("preferences.sqlite") + "\" "; }

// Runs the executable with `arguments`; the exit code, stdout and stderr.
struct Result {
    int code;
    std::string out, err;
};
// Runs are strict unless a test says otherwise: an error caught and logged still fails the test.
Result Velkor(std::string arguments, const std::string& environment = "") {
    if (arguments.rfind("run ", 0) == 0) arguments.insert(4, "--strict ");
    const std::string out = Temp("stdout.txt"), err = Temp("stderr.txt");
    const std::string command =
        environment + " \"" VELKOR_EXECUTABLE "\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

TEST(Velkor, AHeadlessRunReplaysTheSameTraceAndSaysWhatHappened) {
    const std::string script = Temp("script.json");
    std::ofstream(script) << R"({"steps": [
        {"frame": 2, "do": "command", "name": "SpawnBox"},
        {"time": 0.5, "do": "press", "key": "W"},
        {"frame": 45, "do": "fingerDown", "finger": 0, "position": [640, 360]},
        {"frame": 46, "do": "fingerMove", "finger": 0, "position": [700, 300]},
        {"frame": 47, "do": "fingerUp", "finger": 0}]})";
    const std::string args = "run " + Store() + "--scene demo --command ToggleSpin --script \"" + script +
                             "\" --seconds 1 --dt 1/60 --seed 3 --summary --trace ";
    const Result a = Velkor(args + "\"" + Temp("a.jsonl") + "\"");
    const Result b = Velkor(args + "\"" + Temp("b.jsonl") + "\"");
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    const std::string trace = Slurp(Temp("a.jsonl"));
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
        spinStopped = spinStopped || (kind == "demo.spin" && event["enabled"] == false && event["frame"] == 0);
        if (kind != "store.save") last = kind;  // the save points write after the quit
        ++count;
    }
    EXPECT_TRUE(spinStopped) << "--command ToggleSpin ran before the first frame";
    EXPECT_EQ(last, "app.quit");
    EXPECT_GE(count, 10);
    EXPECT_NE(a.out.find("frames:  60 at 1/60 s = 1.00 s of game time"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("the time limit was reached; application quit delivered"), std::string::npos) << a.out;
}

TEST(Velkor, BadOptionsAreRefusedWithAMessage) {
    const Result dt = Velkor("run " + Store() + "--dt 1/0");
    EXPECT_EQ(dt.code, 1);
    EXPECT_NE(dt.err.find("--dt: expected seconds per frame"), std::string::npos) << dt.err;
    const Result both = Velkor("run " + Store() + "--frames 3 --seconds 1");
    EXPECT_NE(both.code, 0);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

TEST(Velkor, SigtermQuitsTheRunThroughItsUsualEnd) {
    const std::string trace = Temp("trace.jsonl"), store = Temp("preferences.sqlite");
    std::remove(trace.c_str());
    // Far more frames than the test waits for: only the signal ends this run.
    std::vector<std::string> args{VELKOR_EXECUTABLE, "run", "--strict", "--frames", "1000000000",
                                  "--store",         store, "--trace",  trace};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    // The handlers are in place once the scene is up; a signal before that would just kill it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Slurp(trace).find("\"scene.activate\"") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<nlohmann::json> events;
    std::istringstream lines(Slurp(trace));
    for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
    auto find = [&events](const char* kind) {
        return std::find_if(events.begin(), events.end(), [kind](const nlohmann::json& e) { return e["kind"] == kind; });
    };
    const auto end = find("run.end");
    ASSERT_NE(end, events.end());
    EXPECT_EQ((*end)["reason"], "signal");
    EXPECT_EQ((*end)["signal"], "SIGTERM");
    EXPECT_LT((*end)["frames"], 1000000000);
    const auto quit = find("app.quit");
    ASSERT_EQ(quit, end + 1);
    // The save points ran: the progress reached the store after the quit.
    const auto save = find("store.save");
    ASSERT_NE(save, events.end());
    EXPECT_GT(save, quit);
    EXPECT_EQ((*save)["keys"], (nlohmann::json{"PlayerInventory", "PlayerLeveling"}));
}

// Whether some pixel is close to `rgb` (shading scales colours, so it matches by hue and share).
bool HasColor(const unsigned char* pixels, int count, float r, float g, float b) {
    for (int i = 0; i < count; ++i) {
        const unsigned char* p = pixels + 4 * i;
        const float sum = static_cast<float>(p[0] + p[1] + p[2]) + 1.0f, ref = r + g + b;
        const float dr = p[0] / sum - r / ref, dg = p[1] / sum - g / ref, db = p[2] / sum - b / ref;
        if (dr * dr + dg * dg + db * db < 0.003f && sum > 120.0f) return true;
    }
    return false;
}

TEST(Velkor, PlayReplaysAnInputScriptInTheWindowUpToTheScreenshot) {
    const std::string png = Temp("scripted.png"), trace = Temp("scripted.jsonl"), script = Temp("script.json");
    std::ofstream(script) << R"({"steps": [{"frame": 2, "do": "press", "key": "W"},
                                          {"frame": 3, "do": "command", "name": "SpawnBox"}]})";
    const Result r = Velkor("play " + Store() + "--scene demo --script \"" + script + "\" --trace \"" + trace +
                                "\" --screenshot \"" + png + "\" --frames 6",
                            "SDL_VIDEODRIVER=offscreen");
    if (r.code == 3) GTEST_SKIP() << "no OpenGL context can be had here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = Slurp(trace);
    EXPECT_NE(text.find(R"("kind":"script","do":"press","key":"W","step":0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("kind":"demo.spawn")"), std::string::npos) << "the script's command ran: " << text;
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST(Velkor, AScreenshotOfTheFirstSceneShowsItsColours) {
    const std::string png = Temp("shot.png");
    std::remove(png.c_str());
    const Result r = Velkor("play " + Store() + "--scene levels/first.json --screenshot \"" + png + "\" --frames 10",
                            "SDL_VIDEODRIVER=offscreen");
    if (r.code == 3) GTEST_SKIP() << "no OpenGL context can be had here: " << r.err;
    ASSERT_EQ(r.code, 0) << r.err;

    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "not a PNG: " << png;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    std::set<unsigned> distinct;
    for (int i = 0; i < w * h; i += 7) {
        const unsigned char* p = pixels + 4 * i;
        distinct.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
    }
    // Flat-shaded boxes on a floor under a sky: a dozen or so shades, where a blank picture has one or two.
    EXPECT_GT(distinct.size(), 8u) << "the picture is (nearly) blank";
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
    const unsigned char* lower = pixels + 4 * (h / 4 * w + w / 2);
    EXPECT_GT(top[2], top[0] + 40) << "the sky's top is not blue";
    EXPECT_LT(top[0] + top[1], lower[0] + lower[1]) << "the sky does not lighten towards the horizon";
    stbi_image_free(pixels);
}

}  // namespace

namespace {

TEST(Velkor, ValidateAcceptsTheShippedContentAndNamesEveryBrokenPlace) {
    const Result shipped = Velkor("validate");
    EXPECT_EQ(shipped.code, 0) << shipped.err;

    const std::string dir = Temp("content");
    std::system(("rm -rf \"" + dir + "\" && mkdir -p \"" + dir + "/levels\"").c_str());
    std::ofstream(dir + "/build.json") << R"({"scenes": ["levels/a.json", "levels/gone.json"]})";
    std::ofstream(dir + "/levels/a.json") << R"({"$type": "Scene", "objects": [{"name": "a", "layer": "seven"}]})";
    const Result broken = Velkor("validate \"" + dir + "\"");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.err.find("levels/gone.json"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("levels/a.json#/objects/0/layer"), std::string::npos) << broken.err;
}

}  // namespace

namespace {

std::string StoredText(const std::string& path, const std::string& key) {
    auto store = Engine::PreferenceStore::Open(path);
    if (!store) return "cannot open: " + store.Error();
    return store->GetString(key, "<missing>");
}

TEST(Velkor, ProgressIsSavedAtQuitReadBackAndADamagedSaveIsKept) {
    const std::string store = Temp("progress.sqlite");
    std::filesystem::remove(store);
    ASSERT_EQ(Velkor("run --frames 3 --store \"" + store + "\"").code, 0);
    const std::string inventory = StoredText(store, "PlayerInventory");
    const std::string leveling = StoredText(store, "PlayerLeveling");
    const auto record = nlohmann::json::parse(inventory);
    EXPECT_EQ(record["Slots"].size(), 22u);
    EXPECT_EQ(record["Resizable"], true);
    EXPECT_EQ(leveling, R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":0})");

    ASSERT_EQ(Velkor("run --frames 3 --store \"" + store + "\"").code, 0);
    EXPECT_EQ(StoredText(store, "PlayerInventory"), inventory);
    EXPECT_EQ(StoredText(store, "PlayerLeveling"), leveling);

    const std::string damaged = R"({"Slots":null,"Resizable":false})";
    {
        auto seed = Engine::PreferenceStore::Open(store);
        ASSERT_TRUE(seed);
        seed->SetString("PlayerInventory", damaged);
        ASSERT_TRUE(seed->Save().Ok());
    }
    const Result run = Velkor("run --frames 3 --store \"" + store + "\"");
    EXPECT_EQ(run.code, 4) << "the damage is logged as an error, which fails a strict run: " << run.err;
    EXPECT_EQ(StoredText(store, "PlayerInventory.damaged"), damaged);
    EXPECT_EQ(StoredText(store, "PlayerInventory"), inventory);
}

}  // namespace
