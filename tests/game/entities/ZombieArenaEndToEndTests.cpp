// The zombie arena played by the velkor executable, headless: three zombies see the player, close
// in and strike; the one that comes straight at him meets his swing, the others a debug command
// kills and, once their bodies are home, another brings the same ones back. Read back from the
// run's trace.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/HeadlessRun.h"

namespace {

/// What the game did: every line but the run's own (which name its files).
std::vector<nlohmann::json> Game(const Velkor::Testing::RunResult& run) {
    std::vector<nlohmann::json> found;
    for (const auto& line : run.trace) {
        const std::string kind = line["kind"];
        for (const char* prefix : {"zombie.", "spawner.", "player.", "anim.", "combat."})
            if (kind.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

Velkor::Testing::RunResult Arena(const std::string& tag) {
    return Velkor::Testing::RunHeadless(
        VELKOR_EXECUTABLE,
        "--scene levels/tests/ZombieArena.json --script \"" VELKOR_ARENA_SCRIPT "\" --seconds 22", tag);
}

TEST(ZombieArena, ThreeZombiesSeeThePlayerCrowdRoundHimStrikeDieAndComeBackTheSameEveryRun) {
    const Velkor::Testing::RunResult run = Arena("a");
    ASSERT_EQ(run.code, 0) << run.err;

    std::set<std::string> spawned, seen;
    for (const auto& line : run.Of("zombie.spawn"))
        if (line["pooled"] == true && line["time"] < 1.0) spawned.insert(line["zombie"].get<std::string>());
    ASSERT_EQ(spawned.size(), 3u);
    for (const auto& line : run.Of("zombie.notice")) {
        EXPECT_NE(line["zombie"], "Loner") << "the placed zombie faces away";
        if (line["time"] < 8.0) {
            EXPECT_EQ(line["how"], "seen");
            seen.insert(line["zombie"].get<std::string>());
        }
    }
    EXPECT_EQ(seen, spawned);

    bool struck = false;
    for (const auto& line : run.Of("player.damage")) struck |= line["time"] < 8.0;
    EXPECT_TRUE(struck);

    // The pipe's first blow, on the head of the zombie in front: (10 + 10) × 3 of 50.
    const auto hits = run.Of("combat.hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["segment"], "Head");
    EXPECT_LT(hits[0]["time"].get<double>(), 8.0);
    EXPECT_EQ(run.Of("combat.attack").size(), 1u);

    // Killed round the player: where they fell, none closer than 0.75 m to another that fell with it.
    const auto deaths = run.Of("zombie.death");
    ASSERT_EQ(deaths.size(), 3u);
    EXPECT_EQ(deaths[0]["zombie"], hits[0]["entity"]);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j) {
            const auto& a = deaths[i]["position"];
            const auto& b = deaths[j]["position"];
            const double across = std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
            if (deaths[i]["time"] == deaths[j]["time"]) {
                EXPECT_GE(across, 0.75) << deaths[i]["zombie"] << " and " << deaths[j]["zombie"];
            }
            EXPECT_LT(std::hypot(a[0].get<double>(), a[2].get<double>()), 3.0) << "round the player";
        }
    EXPECT_EQ(run.Of("zombie.xp").size(), 3u);

    // Their bodies come home before the second wave, which hands out the same three.
    const auto bodies = run.Of("zombie.body");
    ASSERT_EQ(bodies.size(), 3u);
    std::set<std::string> again;
    for (const auto& line : run.Of("zombie.spawn"))
        if (line["time"] > 19.0) {
            again.insert(line["zombie"].get<std::string>());
            EXPECT_EQ(line["pooled"], true);
        }
    for (const auto& body : bodies) EXPECT_LT(body["time"].get<double>(), 20.0);
    EXPECT_EQ(again, spawned);

    const Velkor::Testing::RunResult second = Arena("b");
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(Game(second), Game(run));
}

// The player looks down at the first zombie to reach him and swings at its leg, then looks up and
// swings at its head: the blow that kills lands after the whole death it sets off.
TEST(ZombieArena, ALegHitThenAHeadHitKillTheFirstZombieInTheSameOrderEveryRun) {
    const auto story = [](const Velkor::Testing::RunResult& run) {
        std::vector<std::string> lines;
        std::string victim;
        double death = -1.0;
        long deathFrame = 0;
        int hits = 0;
        for (const auto& line : run.trace) {
            const std::string kind = line["kind"];
            if (kind == "combat.attack" && hits < 2) lines.push_back(kind);
            if (kind == "log" && line["text"].get<std::string>().rfind("health: ", 0) == 0) lines.push_back(line["text"]);
            if (kind == "combat.hit" && hits < 2) {
                lines.push_back(kind + " " + line["segment"].get<std::string>());
                victim = line["entity"];
                ++hits;
            }
            if (!line.contains("zombie") || (line["zombie"] != victim && !(victim.empty() && kind == "zombie.damage")))
                if (kind != "spawner.despawn") continue;
            if (kind == "zombie.damage")
                lines.push_back(kind + " " + line["segment"].get<std::string>() + " " + line["damage"].dump() + " " +
                                line["health"].dump());
            else if (kind == "zombie.death") {
                death = line["time"];
                deathFrame = line["frame"];
                lines.push_back(kind);
            } else if (kind == "zombie.xp")
                lines.push_back(kind + " " + line["xp"].dump());
            else if (kind == "spawner.despawn" && death >= 0.0 && line["time"] == death)
                lines.push_back(kind + " " + line["count"].dump());
            else if (kind == "zombie.despawn")
                lines.push_back(kind + " waiting " + line["waiting"].dump());
            else if (kind == "zombie.ragdoll" || kind == "zombie.body") {
                // Frames (of 1/60 s) after the death.
                const long after = line["frame"].get<long>() - deathFrame;
                lines.push_back(kind + (line.contains("step") ? " " + line["step"].get<std::string>() : std::string()) +
                                " " + std::to_string(after));
            }
        }
        return lines;
    };
    const auto arena = [](const std::string& tag) {
        return Velkor::Testing::RunHeadless(
            VELKOR_EXECUTABLE,
            "--scene levels/tests/ZombieArena.json --script \"" VELKOR_ARENA_COMBAT_SCRIPT "\" --seconds 17", tag);
    };
    const Velkor::Testing::RunResult run = arena("leg-a");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> expected = {
        "combat.attack", "health: 40; damage: 10", "zombie.damage Leg 10.0 40.0", "combat.hit Leg",
        "combat.attack", "zombie.death", "zombie.ragdoll fall 0", "zombie.xp 10", "spawner.despawn 2",
        "zombie.despawn waiting 1", "health: 0; damage: 60", "zombie.damage Head 60.0 0.0", "combat.hit Head",
        // Dust at 3 s; the sinking is traced as it ends with the hiding, 7.85 s; home at 10.85 s.
        "zombie.ragdoll dissolve 180", "zombie.ragdoll sink 471", "zombie.ragdoll hide 471",
        "zombie.body 651", "zombie.ragdoll end 651"};
    EXPECT_EQ(story(run), expected);

    const Velkor::Testing::RunResult second = arena("leg-b");
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(Game(second), Game(run));
}

// The same fight as the player hears and sees it: every swing sounds and shows on the arms, every
// blow lands with its sound and a light pulse (or misses with its own), and dying drops the arms.
TEST(ZombieArena, EverySwingBlowAndTheDeathHaveTheirSoundsPulsesAndArms) {
    const Velkor::Testing::RunResult run = Velkor::Testing::RunHeadless(
        VELKOR_EXECUTABLE,
        "--scene levels/tests/ZombieArena.json --script \"" VELKOR_ARENA_COMBAT_SCRIPT "\" --seconds 17", "presentation");
    ASSERT_EQ(run.code, 0) << run.err;
    auto at = [&run](const std::string& kind, const std::string& object, const std::string& key, const std::string& value) {
        std::vector<long> frames;
        for (const auto& line : run.Of(kind))
            if (line["object"] == object && line[key] == value) frames.push_back(line["frame"].get<long>());
        return frames;
    };
    auto frames = [&run](const std::string& kind) {
        std::vector<long> found;
        for (const auto& line : run.Of(kind)) found.push_back(line["frame"].get<long>());
        return found;
    };
    const auto swings = frames("combat.attack");
    ASSERT_EQ(swings.size(), 2u);
    EXPECT_EQ(at("audio.play", "Effects", "clip", "Attack"), swings);
    EXPECT_EQ(at("anim.state", "Arms", "state", "Attack"), swings);

    const auto hits = frames("combat.hit");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(at("audio.play", "Effects", "clip", "Hit"), hits);
    EXPECT_EQ(at("audio.play", "Effects", "clip", "Miss"), frames("combat.miss"));
    std::vector<long> light;
    for (const auto& line : run.Of("haptics")) {
        EXPECT_EQ(line["impact"], "Light");
        light.push_back(line["frame"].get<long>());
    }
    EXPECT_EQ(light, hits) << "one light pulse per blow that lands";

    const auto deaths = frames("player.death");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(at("audio.play", "Effects", "clip", "PlayerDeath"), deaths);
    EXPECT_EQ(at("anim.state", "Arms", "state", "Death"), std::vector<long>{deaths[0] + 1}) << "the next frame's advance";
    EXPECT_EQ(at("audio.play", "Effects", "clip", "TakeDamage").size(), run.Of("player.damage").size());
}

}  // namespace
