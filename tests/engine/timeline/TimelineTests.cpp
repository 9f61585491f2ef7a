/*
 * These tests run a timeline player in a small world with fixed steps of 0.1 s and compare what it
 * writes to the scene with the log of its callbacks. The fixture builds a one-second timeline with
 * one moving track, one activation track and three markers, then wakes the player once everything
 * is bound. The last test takes another path: it writes JSON content to a temporary folder, loads
 * it as a scene and checks the reported errors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/timeline/TimelinePlayer.h"

using namespace Engine;

namespace {

constexpr float kDt = 0.1f;

// Members are destroyed in reverse order, so the world and its player go before the asset the
// player points to.
struct TimelineTest : ::testing::Test {
    TimelineAsset asset;
    World world;
    GameObject& director = world.CreateObject("Director");
    GameObject& camera = world.CreateObject("Camera");
    GameObject& wave = world.CreateObject("Wave");
    std::vector<std::string> log;
    TimelinePlayer* player = nullptr;

    TimelineTest() {
        asset.duration = 1.0f;
        TimelineTrack move{"Fly", TimelineTrackType::Transform, {}, {}};
        AnimationChannel x;
        x.property = AnimatedProperty::LocalPosition;
        // The position runs from 0 to 10 over the one second, so the expected x is ten times the
        // timeline's time: 0.3 s gives 3.
        x.x = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
        move.channels.push_back(x);
        asset.tracks.push_back(move);
        asset.tracks.push_back({"Show", TimelineTrackType::Activation, {}, {{0.3f, 0.6f}}});
        asset.markers = {{"Start", 0.0f}, {"Mid", 0.5f}, {"End", 1.0f}};
        asset.OnValidate();
        // The object stays inactive while the component is filled in, so the player wakes with its
        // timeline, bindings and reactions already in place.
        director.SetActive(false);
        player = &director.AddComponent<TimelinePlayer>();
        player->Timeline = &asset;
        player->Bindings = {{"Fly", &camera}, {"Show", &wave}};
        player->Reactions.resize(3);
        for (int i = 0; i < 3; ++i) {
            player->Reactions[i].marker = asset.markers[i].name;
            // An entry holds the marker's name and the frame it fired in, for example "Mid@5", so
            // the log checks both order and timing.
            player->Reactions[i].reaction.AddListener(Callback<void()>([this, i] {
                log.push_back(asset.markers[i].name + "@" + std::to_string(world.GetTime().FrameCount()));
            }));
        }
        player->OnStarted += [this] { log.push_back("started"); };
        player->OnStopped += [this] { log.push_back("stopped"); };
        director.SetActive(true);
    }
    float X() const { return camera.GetTransform().LocalPosition().x; }
};

TEST_F(TimelineTest, PlayingWritesTheTracksFiresEachMarkerOnceAndEndsBackAtZero) {
    player->Play();
    EXPECT_EQ(log, std::vector<std::string>{"started"});
    world.Step(kDt);
    EXPECT_NEAR(X(), 1.0f, 1e-5f);
    EXPECT_FALSE(wave.ActiveSelf());
    for (int i = 0; i < 3; ++i) world.Step(kDt);
    EXPECT_TRUE(wave.ActiveSelf());
    for (int i = 0; i < 20; ++i) world.Step(kDt);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Time(), 0.0f);
    EXPECT_NEAR(X(), 10.0f, 1e-5f);  // the last frame stays
    EXPECT_FALSE(wave.ActiveSelf());
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1], "Start@1");
    EXPECT_EQ(log[2], "Mid@5");
    // Only the name is compared, which leaves open the exact frame in which the summed float steps
    // reach the end.
    EXPECT_EQ(log[3].substr(0, 4), "End@");
    EXPECT_EQ(log[4], "stopped");
}

TEST_F(TimelineTest, SettingTheTimeSkipsMarkersAndTheEndFinishesAtTheNextAdvance) {
    player->Play();
    world.Step(kDt);
    player->SetTime(0.7f);
    world.Step(kDt);
    // The step adds 0.1 s to the 0.7 s that was set, hence 8. The jump passed the marker at 0.5 s,
    // and the log below has no "Mid".
    EXPECT_NEAR(X(), 8.0f, 1e-4f);
    // Placing the time on the end does not stop the player by itself; the next step does. The
    // "End" marker sits exactly at the time that was set, so it counts as skipped as well.
    player->SetTime(player->Duration());
    world.Step(kDt);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(log, (std::vector<std::string>{"started", "Start@1", "stopped"}));

    player->SetTime(5.0f);
    EXPECT_EQ(player->Time(), 1.0f);  // clamped
    player->SetTime(0.4f);
    // The player is stopped here and no step follows, so the values below come from this call
    // alone: 0.4 s gives x = 4 and lies inside the wave's interval.
    player->Evaluate();  // writes, fires nothing
    EXPECT_NEAR(X(), 4.0f, 1e-5f);
    EXPECT_TRUE(wave.ActiveSelf());
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(TimelineTest, StoppingOrDisablingGoesBackToZeroAndPlayDoesNothingWhenItCannot) {
    player->Play();
    // The log at the end has a single "started" for these two calls.
    player->Play();  // already playing
    for (int i = 0; i < 3; ++i) world.Step(kDt);
    player->Stop();
    EXPECT_EQ(player->Time(), 0.0f);
    EXPECT_NEAR(X(), 3.0f, 1e-5f);  // left as last written
    player->Play();
    // This is the world's fourth frame. Playback began again from 0, so the first marker fires a
    // second time, as "Start@4".
    world.Step(kDt);
    // Disabling takes the same way out as Stop and logs "stopped". The Play that follows adds no
    // "started", because a disabled player refuses it.
    player->SetEnabled(false);
    EXPECT_FALSE(player->IsPlaying());
    player->Play();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(log, (std::vector<std::string>{"started", "Start@1", "stopped", "started", "Start@4", "stopped"}));
}

// Each case puts a different player component into the same scene and loads it. The first lacks a
// binding, the second has the binding but names an unknown marker, and the third is complete and
// must load without errors.
TEST(TimelineContent, UnboundTracksAndReactionsToNoMarkerAreErrors) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("velkor_tl_" + std::to_string(getpid()));
    auto write = [&root](const std::string& path, const std::string& text) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("build.json", R"({"scenes": ["levels/a.json"]})");
    write("t.json", R"({"$type": "TimelineAsset", "duration": 2, "tracks": [{"name": "Show", "type": "Activation",
        "intervals": [{"start": 0, "end": 1}]}], "markers": [{"name": "Bell", "time": 1.5}]})");
    const struct {
        std::string player, error;
    } cases[] = {
        {R"({"$type": "TimelinePlayer", "Timeline": "t.json"})", "the track \"Show\" of t.json is bound to no object"},
        {R"({"$type": "TimelinePlayer", "Timeline": "t.json", "Bindings": [{"track": "Show", "object": {"$ref": "A"}}],
             "Reactions": [{"marker": "Gong", "reaction": []}]})",
         "t.json has no marker \"Gong\""},
        {R"({"$type": "TimelinePlayer", "Timeline": "t.json", "Bindings": [{"track": "Show", "object": {"$ref": "A"}}],
             "Reactions": [{"marker": "Bell", "reaction": [{"target": {"$ref": "A"}, "method": "SetActive", "argument": true}]}]})",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        write("levels/a.json", R"({"$type": "Scene", "objects": [{"name": "A"}, {"name": "D", "components": [)" + c.player + "]}]}");
        // A new world for each case keeps content loaded for the previous scene text from being
        // used again.
        World world;
        // The root must be set before loading, since the scene index and the paths in the files
        // are looked up under it. Index 0 is the only scene listed in build.json.
        world.Module<ContentLibrary>().SetRoot(root);
        const auto op = world.Module<SceneManager>().LoadSceneNow(0);
        std::string errors;
        for (const ContentError& e : op->Errors()) errors += e.message + "\n";
        // Searching for an empty string succeeds in any text, so the case without errors needs a
        // comparison of its own.
        if (c.error.empty())
            EXPECT_EQ(errors, "");
        else
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
    std::filesystem::remove_all(root);
}

}  // namespace
