/*
 * Runs timed stat buffs through a real world loop, then covers the record's JSON form, the
 * roulette draw and the inventory action that starts a buff. The fixture publishes its stats
 * through a static pointer and binds a buff holder into the project container, so stepping the
 * world counts the buffs down; tests then compare stat values, modifier counts, the holder's list
 * and the JSON trace. Expected end ticks come from replaying the float countdown, since dividing
 * can be a tick off. The remaining time is kept in the shared record itself, so one record added
 * twice has two entries drawing on the same timer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/RecordSerializer.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/di/Contexts.h"
#include "engine/trace/Trace.h"
#include "game/core/GameInstaller.h"
#include "game/entities/Player.h"
#include "game/inventory/AddBuffAction.h"
#include "game/progression/PlayerBuffing.h"
#include "game/progression/RouletteSpin.h"
#include "game/progression/StatsBuff.h"
#include "game/vitals/Health.h"
#include "tests/game/progression/BuffTiming.h"

using namespace Velkor;
using StatsSystem::ModifierData;
using StatsSystem::ModifierType;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Gives a record one modifier for each of the four stats, so each running entry adds four
// modifiers. The length is in minutes: 0.5 becomes a 30 second timer. Move speed is a fraction,
// 0.5 meaning +50 %, while the other three are flat amounts.
std::shared_ptr<StatsBuff> Buff(float minutes, float moveSpeed = 0.5f, float maxHealth = 20.0f) {
    auto buff = std::make_shared<StatsBuff>();
    buff->_time = minutes;
    buff->_moveSpeedModifier = ModifierData(moveSpeed, ModifierType::PercentAdd, 200);
    buff->_jumpHeightModifier = ModifierData(0.5f, ModifierType::Flat);
    buff->_maxHealthModifier = ModifierData(maxHealth, ModifierType::Flat);
    buff->_resistFallDmgModifier = ModifierData(0.1f, ModifierType::Flat);
    return buff;
}

// The player's stats (the shipped base values) published for buffs, and a holder ticked by the
// project container of a world stepped at 1/60 s, whose trace is recorded.
struct BuffFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the holder goes before the stats and the world it
    // works on. The trace stream goes first of all, while the world still exists.
    Engine::World world;
    StatsSystem::Stats stats;
    PlayerBuffing buffing{world};
    std::ostringstream traced;

    void SetUp() override {
        stats.SetMoveSpeed(StatsSystem::Stat(5));
        stats.SetJumpHeight(StatsSystem::Stat(1.5f));
        stats.SetMaxHealth(StatsSystem::Stat(100));
        stats.SetResistanceFallDamage(StatsSystem::Stat(0));
        // A static pointer to a member of this fixture: it has to be cleared again before the
        // fixture dies, or the next test would see stats that no longer exist.
        EntitySystem::Player::PlayerStats = &stats;
        Engine::DI::Container& project = world.Module<Engine::DI::Contexts>().Project();
        // The binding has to exist before Wire, which is what connects the holder to the world's
        // ticks.
        project.Bind<PlayerBuffing>().FromInstance(buffing).WithInterfaces();
        project.Wire();
        world.Module<Engine::Trace>().SetOutput(&traced);
    }
    void TearDown() override {
        // The world outlives the stream, so the trace must let go of it here.
        world.Module<Engine::Trace>().SetOutput(nullptr);
        EntitySystem::Player::PlayerStats = nullptr;
    }

    // Sums over the four stats a buff touches. With n entries running and no other owner the
    // result is 4n, which lets a test spot a modifier left behind.
    std::size_t ModifierCount() {
        return stats.MoveSpeed().Modifiers().size() + stats.JumpHeight().Modifiers().size() +
               stats.MaxHealth().Modifiers().size() + stats.ResistanceFallDamage().Modifiers().size();
    }
    // Parses what has been traced so far, so call it after the events of interest. The result is a
    // copy and does not grow with later steps. A line that isn't valid JSON throws and fails the
    // test.
    std::vector<nlohmann::json> Traced(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        std::istringstream lines(traced.str());
        for (std::string line; std::getline(lines, line);)
            if (auto json = nlohmann::json::parse(line); json["kind"] == kind) found.push_back(json);
        return found;
    }
};

using BuffTiming::FramesUntilZero;

TEST_F(BuffFixture, ABuffEndsAtTheTickItsTimerReachesZeroRemovingOnlyItsOwnModifiers) {
    // The address of this local serves as the modifier's owner, distinct from any buff, so removal
    // by owner must pass it over.
    int other = 0;  // another owner's modifier stays
    stats.MoveSpeed().AddModifier(std::make_shared<StatsSystem::Modifier>(1.0f, ModifierType::Flat, &other));
    const auto buff = Buff(0.5f);
    buffing.AddBuff(buff);
    EXPECT_EQ(ModifierCount(), 5u);
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 9.0f);  // (5 + 1) × 1.5

    // Replays the same subtraction in float to learn the exact tick, then checks that it stays
    // within one of 30 × 60 = 1800.
    const int frames = FramesUntilZero(30.0f, kFrame);
    ASSERT_NEAR(frames, 1800, 1);
    // Stops one tick short, so the next checks pin the end to a single step: still running with
    // time left here, gone after one more.
    for (int i = 0; i < frames - 1; ++i) world.Step(kFrame);
    EXPECT_EQ(buffing.Buffs().size(), 1u);
    EXPECT_GT(buff->_timer, 0.0f);
    world.Step(kFrame);
    EXPECT_TRUE(buffing.Buffs().empty());
    EXPECT_EQ(ModifierCount(), 1u);
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 6.0f);

    const auto start = Traced("buff.start"), end = Traced("buff.end");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]["timer"], 30.0);
    EXPECT_EQ(start[0]["count"], 1);
    // Order is move speed, jump height, maximum health, fall resistance. The last is 0.1f because
    // JSON numbers are held as doubles, and 0.1f widened to double is not equal to 0.1.
    EXPECT_EQ(start[0]["stats"], (nlohmann::json{9, 2, 120, 0.1f}));
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]["reason"], "expired");
    // The buff was added before the first step, so the frame number equals the number of ticks it
    // lasted.
    EXPECT_EQ(end[0]["frame"], frames);
    EXPECT_EQ(end[0]["count"], 0);
    EXPECT_EQ(end[0]["stats"], (nlohmann::json{6, 1.5, 100, 0}));
}

TEST_F(BuffFixture, TheSameRecordTwiceSharesOneTimerAndGoesWholeInOneFrame) {
    const auto buff = Buff(0.5f);
    buffing.AddBuff(buff);
    // Uses up about 10 of the 30 seconds, so that the second add has a visible effect on the
    // timer.
    for (int i = 0; i < 600; ++i) world.Step(kFrame);
    buffing.AddBuff(buff);
    EXPECT_FLOAT_EQ(buff->_timer, 30.0f) << "restarted";
    EXPECT_EQ(buffing.Buffs().size(), 2u);
    EXPECT_EQ(ModifierCount(), 8u);
    // Percentages of this type add up before they multiply: 5 × (1 + 0.5 + 0.5) = 10, where
    // compounding would give 11.25.
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 10.0f);  // two runs of +50 % summed

    // Both entries advance the one timer: half the time, and both go in the same frame.
    const int frames = FramesUntilZero(30.0f, 2 * kFrame);
    // Each tick takes two frame lengths off the shared timer, so about 900 steps finish it instead
    // of 1800.
    for (int i = 0; i < frames - 1; ++i) world.Step(kFrame);
    EXPECT_EQ(buffing.Buffs().size(), 2u);
    world.Step(kFrame);
    EXPECT_TRUE(buffing.Buffs().empty());
    EXPECT_EQ(ModifierCount(), 0u);
    EXPECT_FLOAT_EQ(stats.MoveSpeed().Value(), 5.0f);
}

// Three separate records with equal contents show that removal goes by the record's identity:
// taking out b leaves a and c in their order.
TEST_F(BuffFixture, RemovingEndsBuffsAtOnce) {
    const auto a = Buff(1), b = Buff(1), c = Buff(1);
    for (const auto& buff : {a, b, c}) buffing.AddBuff(buff);
    EXPECT_EQ(ModifierCount(), 12u);
    buffing.RemoveBuff(b);
    EXPECT_EQ(buffing.Buffs(), (std::vector{a, c}));
    EXPECT_EQ(ModifierCount(), 8u);
    // Brings the holder back to three entries, so RemoveAllBuffs has several to clear and still
    // traces a single end line.
    buffing.AddBuff(b);
    buffing.RemoveAllBuffs();
    EXPECT_TRUE(buffing.Buffs().empty());
    EXPECT_EQ(ModifierCount(), 0u);
    buffing.RemoveAllBuffs();  // nothing left: nothing traced
    const auto end = Traced("buff.end");
    ASSERT_EQ(end.size(), 2u);
    EXPECT_EQ(end[0]["reason"], "removed");
    // The count is what remains after the removal: two of three here, none after the clear below.
    EXPECT_EQ(end[0]["count"], 2);
    EXPECT_EQ(end[1]["reason"], "all");
    EXPECT_EQ(end[1]["count"], 0);
}

TEST_F(BuffFixture, BuffsCountScaledTime) {
    // One sixtieth of a minute is a one second timer, so 600 unscaled frames would have ended it
    // many times over.
    const auto paused = Buff(1.0f / 60.0f);
    world.GetTime().SetTimeScale(0);
    buffing.AddBuff(paused);
    const float timer = paused->_timer;
    for (int i = 0; i < 600; ++i) world.Step(kFrame);
    EXPECT_EQ(buffing.Buffs().size(), 1u) << "a paused game keeps its buffs";
    // Exact equality is meant: at time scale 0 a tick subtracts nothing, so not even rounding may
    // move the timer.
    EXPECT_EQ(paused->_timer, timer);
    buffing.RemoveAllBuffs();

    world.GetTime().SetTimeScale(0.5f);
    const auto slowed = Buff(1.0f / 60.0f);
    buffing.AddBuff(slowed);
    // The frames of the paused part are already counted, so the length is measured from this
    // number.
    const std::int64_t added = world.GetTime().FrameCount();
    // At half speed a tick takes 1/120 s off the timer, so one second lasts about 120 frames.
    const int frames = FramesUntilZero(slowed->_timer, 0.5f * kFrame);
    EXPECT_NEAR(frames, 120, 1);
    while (!buffing.Buffs().empty() && world.GetTime().FrameCount() < 1000) world.Step(kFrame);
    EXPECT_EQ(world.GetTime().FrameCount() - added, frames);
}

TEST_F(BuffFixture, MaxHealthBonusRefillsHealthAtStartAndClampsItAtTheEnd) {
    VitalSystem::Health health;
    health.Construct(nullptr, stats);
    health.Initialize();
    std::vector<float> maxima, values;
    health.OnMaxValueChanged += [&](float max) { maxima.push_back(max); };
    health.OnValueChanged += [&](float value) { values.push_back(value); };
    health.SetValue(50);
    // Drops the event of setting 50, so the list holds just what the buff causes.
    values.clear();

    // The zero move speed bonus leaves maximum health as the part that matters here.
    const auto buff = Buff(1, 0.0f, 20.0f);
    buffing.AddBuff(buff);
    EXPECT_EQ(maxima, (std::vector<float>{120}));
    // Health jumps from 50 to the new maximum of 120, not to 70: a raised maximum refills it. When
    // the maximum falls back, 120 is cut to 100.
    EXPECT_EQ(values, (std::vector<float>{120}));
    buffing.RemoveBuff(buff);
    EXPECT_EQ(maxima, (std::vector<float>{120, 100}));
    EXPECT_EQ(values, (std::vector<float>{120, 100}));
    EXPECT_EQ(health.Value(), 100);

    // A dead player whose buff ends is full again but stays dead.
    buffing.AddBuff(buff);
    health.Kill();
    buffing.RemoveAllBuffs();
    EXPECT_EQ(health.Value(), 100);
    EXPECT_TRUE(health.IsDeath());
}

// The check for published stats must come before any change in AddBuff; otherwise a failed add
// would leave an entry or a trace line behind.
TEST_F(BuffFixture, WithoutAPlayerAddingABuffFailsAndChangesNothing) {
    EntitySystem::Player::PlayerStats = nullptr;
    try {
        buffing.AddBuff(Buff(1));
        FAIL() << "no error";
    } catch (const Engine::InvalidOperation& e) {
        EXPECT_STREQ(e.what(), "PlayerBuffing.AddBuff: no player has published its stats yet");
    }
    EXPECT_TRUE(buffing.Buffs().empty());
    EXPECT_TRUE(Traced("buff.start").empty());
}

TEST(StatsBuffContent, ReadsItsModifiersAndRefusesAnUnknownModifierType) {
    std::shared_ptr<StatsBuff> buff;
    const Engine::LoadStatus ok = Engine::ReadRecord(
        R"({"_time":0.1,"_moveSpeedModifier":{"value":0.5,"modifierType":200,"order":200},)"
        R"("_maxHealthModifier":{"value":20}})",
        buff, {"buff", nullptr});
    ASSERT_TRUE(ok) << ok.Message();
    ASSERT_TRUE(buff);
    EXPECT_FLOAT_EQ(buff->_time, 0.1f);
    EXPECT_EQ(buff->_moveSpeedModifier.modifierType, ModifierType::PercentAdd);
    EXPECT_EQ(buff->_moveSpeedModifier.order, 200);
    // The input gives this modifier just a value, so type and order keep their defaults of 100 and
    // 100.
    EXPECT_EQ(buff->_maxHealthModifier.modifierType, ModifierType::Flat);  // the defaults
    EXPECT_EQ(buff->_maxHealthModifier.order, 100);
    // Writing puts out every field, including the two modifiers the input left out, which appear
    // with value 0 and the defaults.
    EXPECT_EQ(Engine::WriteRecord(buff),
              R"({"_time":0.1,"_moveSpeedModifier":{"value":0.5,"modifierType":200,"order":200},)"
              R"("_jumpHeightModifier":{"value":0,"modifierType":100,"order":100},)"
              R"("_maxHealthModifier":{"value":20,"modifierType":100,"order":100},)"
              R"("_resistFallDmgModifier":{"value":0,"modifierType":100,"order":100}})");

    // An unlisted number, zero, the type's name as text and a fraction are each refused with one
    // error; 200.5 is not cut down to 200.
    for (const char* type : {"250", "0", "\"Flat\"", "200.5"}) {
        SCOPED_TRACE(type);
        std::shared_ptr<StatsBuff> bad;
        const Engine::LoadStatus status = Engine::ReadRecord(
            std::string(R"({"_jumpHeightModifier":{"modifierType":)") + type + "}}", bad, {"buff", nullptr});
        ASSERT_FALSE(status);
        ASSERT_EQ(status.errors.size(), 1u);
        EXPECT_EQ(status.errors[0].pointer, "/_jumpHeightModifier/modifierType");
        EXPECT_NE(status.errors[0].message.find("100 (Flat), 200 (PercentAdd) or 300 (PercentMult)"), std::string::npos);
    }
}

TEST(RouletteSpin, TheFinalAngleLandsInsideTheDrawnSector) {
    Engine::Random random(7);
    bool sawIndexTwo = false;
    for (int i = 0; i < 200; ++i) {
        const RouletteSpin spin = RouletteSpin::Draw(random, 4, 3, 5, 2.0f, 4.0f);
        // The upper bound of a whole-number draw is excluded: four sectors give 0 to 3, and the
        // range 3 to 5 gives 3 or 4 turns.
        ASSERT_TRUE(spin.Index >= 0 && spin.Index < 4);
        ASSERT_TRUE(spin.Circles == 3 || spin.Circles == 4);
        ASSERT_TRUE(spin.Duration >= 2.0f && spin.Duration <= 4.0f);
        const float turns = static_cast<float>(spin.Circles) * 360.0f;
        // Four sectors are 90° wide, and a tenth of that, 9°, is kept free at both edges, so the
        // offset lies between 9° and 81°. The angle is negative, which turns the larger distance
        // into the lower bound.
        EXPECT_LE(spin.FinalAngle, -(spin.Index * 90.0f + 9.0f + turns));
        EXPECT_GE(spin.FinalAngle, -(spin.Index * 90.0f + 81.0f + turns));
        if (spin.Index == 2) {
            sawIndexTwo = true;
            // Sector 2 worked out: at least 180 + 9 + 3 × 360 = 1269, at most 180 + 81 + 4 × 360 =
            // 1701.
            EXPECT_TRUE(spin.FinalAngle <= -1269.0f && spin.FinalAngle >= -1701.0f);
        }
    }
    EXPECT_TRUE(sawIndexTwo);

    const RouletteSpin exact = RouletteSpin::Draw(random, 4, 3, 3, 1.0f, 1.0f);
    EXPECT_EQ(exact.Circles, 3) << "an empty range of turns gives its lower bound";
    const Engine::AnimationCurve linear = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    // With a duration of 1 and a linear curve, half the time is half the angle.
    EXPECT_FLOAT_EQ(exact.AngleAt(0.5f, linear), exact.FinalAngle / 2);
    EXPECT_FLOAT_EQ(exact.AngleAt(1.0f, linear), exact.FinalAngle);
    EXPECT_THROW(RouletteSpin::Draw(random, 0, 3, 5, 1, 2), std::invalid_argument);
}

TEST(RouletteSpin, DrawsInItsOrderFromTheGivenGenerator) {
    // Two generators with one seed yield the same numbers, so b can replay by hand what Draw takes
    // from a. The checks below must keep their order, since each one advances b; swapping draws
    // inside Draw changes the result for a given seed.
    Engine::Random a(42), b(42);
    const RouletteSpin spin = RouletteSpin::Draw(a, 6, 2, 4, 1.5f, 3.0f);
    EXPECT_EQ(spin.Index, b.Range(0, 6));
    // Six sectors are 60° wide, so a tenth off each edge leaves 6° to 54°.
    EXPECT_EQ(spin.Offset, b.Range(6.0f, 54.0f));
    EXPECT_EQ(spin.Circles, b.Range(2, 4));
    EXPECT_EQ(spin.Duration, b.Range(1.5f, 3.0f));
}

}  // namespace

namespace {

TEST_F(BuffFixture, AnItemActionStartsItsOwnRecordSharedByEveryPieceAndKeptInTheStoredInventory) {
    using namespace InventorySystem;
    auto action = std::make_shared<AddBuff>();
    action->_buff = Buff(0.5f);
    auto use = std::make_shared<SingleDeleteAction>();
    use->OnUseAction = action;
    BaseItemData potion;
    potion.ID = 7;
    potion.ItemTemplate = std::make_shared<UsableItem>(nullptr, use);
    // One slot with room for two, filled with both pieces below, so the two uses draw on the same
    // stack.
    Inventory inventory(true, {{true, ItemGroup::Any, 2}});
    int last = 0;
    inventory.TryAddItem(potion.CreateItem(), 2, last, true);

    // The failed use must not cost a piece: the two successful uses that follow need both.
    EXPECT_THROW(UseItem(inventory.Slots()[0], inventory), Engine::InvalidOperation) << "no buff holder yet";
    GameInstaller::PlayerBuffing = &buffing;
    ASSERT_TRUE(UseItem(inventory.Slots()[0], inventory));
    ASSERT_TRUE(UseItem(inventory.Slots()[0], inventory));
    EXPECT_EQ(buffing.Buffs(), (std::vector{action->_buff, action->_buff})) << "one record, used by reference";
    EXPECT_EQ(inventory.Slots()[0]->Count(), 0) << "both pieces used up; the buff runs on";
    // The holder belongs to this fixture, so the static pointer must not outlive the test.
    GameInstaller::PlayerBuffing = nullptr;

    // The action is written with its buff's contents in place, so a stored inventory carries the
    // values themselves.
    const std::string stored = Engine::WriteRecord(*action);
    EXPECT_NE(stored.find(R"("_buff":{"_time":0.5,"_moveSpeedModifier":{"value":0.5,"modifierType":200,"order":200})"),
              std::string::npos)
        << stored;
}

}  // namespace
