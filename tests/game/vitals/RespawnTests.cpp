/*
 * Plays the Outpost level without a screen to check check points, respawning, the damage overlay,
 * the respawn screen and the analytics events they send. The fixture loads the level and finds the
 * player and his respawn; a test then places the player or hurts him, steps the world and looks at
 * scene objects by name. Physics, fades and rewards need steps to take effect, whereas health
 * events reach their observers within the call. The recorded events and pulses add up over a whole
 * test, so later expectations include earlier ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/di/Contexts.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/AdMediation.h"
#include "engine/services/Analytics.h"
#include "engine/services/DebugCommands.h"
#include "engine/services/DeviceFacts.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/GameInstaller.h"
#include "game/core/GameProject.h"
#include "game/entities/Player.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/services/AnalyticsEvents.h"
#include "game/vitals/Respawn.h"
#include "game/vitals/RespawnScreens.h"
#include "tests/game/ProjectFixture.h"

using namespace Velkor;

namespace {

// The shipped project and the Outpost level in a world of their own, as a run has them.
struct Outpost : ::testing::Test {
    // Declared before the project, so it is constructed first and destroyed last, and covers the
    // loading as well.
    Engine::LogCapture quiet;
    // Process id and test name keep tests that run at the same time from sharing a database file.
    Testing::Project project{Testing::Open(::testing::TempDir() + "velkor_outpost_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite")};
    Engine::World& world = project.world;
    Engine::RecordingAnalytics& analytics = project.analytics;
    EntitySystem::Player* player = nullptr;
    VitalSystem::PlayerRespawn* respawn = nullptr;

    // A failed load throws here and so fails the test before its body runs. A level without a
    // player or respawn only leaves the pointers null, which is why tests assert them first.
    Outpost() {
        world.Module<Engine::SceneWiring>();
        const auto load = world.Module<Engine::SceneManager>().LoadSceneNow("levels/tests/Outpost.json");
        if (!load->IsDone()) throw std::runtime_error("the Outpost does not load");
        for (Engine::GameObject* go : world.Objects()) {
            if (!go) continue;
            if (auto* p = go->GetComponent<EntitySystem::Player>()) player = p;
            if (auto* r = go->GetComponent<VitalSystem::PlayerRespawn>()) respawn = r;
        }
        Step(3);
    }
    // Runs before the members are destroyed, so the world quits while the project, analytics and
    // log capture still exist.
    ~Outpost() override { world.Quit(); }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f);
    }
    // The path is relative to the root. A missing object throws with its full path instead of
    // handing back null, so a renamed one is easy to spot.
    Engine::GameObject& At(std::string_view root, std::string_view path) const {
        Engine::Transform* found = Named(root).GetTransform().Find(std::string(path));
        if (!found) throw std::runtime_error("no " + std::string(root) + "/" + std::string(path));
        return found->GetGameObject();
    }
    float FlashAlpha() const { return At("Damage Overlay", "Flash").GetComponent<Engine::Image>()->GetColor().a; }
    // Counts from the start of the test, as nothing here clears the played haptics.
    std::size_t Pulses() const {
        return static_cast<std::size_t>(std::count(project.haptics.Played().begin(), project.haptics.Played().end(),
                                                   Engine::HapticImpact::Medium));
    }
    // Considers only objects without a parent and returns the first match. Hidden ones are found
    // too: the tests ask for "Start" while it is inactive.
    Engine::GameObject& Named(std::string_view name) const {
        for (Engine::GameObject* go : world.Objects())
            if (go && go->Name() == name && !go->GetTransform().Parent()) return *go;
        throw std::runtime_error("no " + std::string(name));
    }
    // Keeps the firing order and leaves out events of other kinds.
    std::vector<std::string> DesignEvents() const {
        std::vector<std::string> names;
        for (const Engine::AnalyticsEvent& e : analytics.Events())
            if (e.kind == Engine::AnalyticsEvent::Kind::Design) names.push_back(e.names.at(0));
        return names;
    }
};

TEST_F(Outpost, TakingACheckPointHidesItShowsThePreviousAndMovesTheRespawnPose) {
    ASSERT_TRUE(player && respawn);
    EXPECT_FALSE(Named("Start").ActiveSelf()) << "the player stands in the start check point";
    const Engine::Vector3 at(1.0f, 0.08f, 15.0f);
    // Moving is not enough: the check point is taken during the following steps.
    player->GetTransform().SetPosition(at);
    player->GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    Step(3);
    EXPECT_FALSE(Named("Gate").ActiveSelf());
    EXPECT_TRUE(Named("Start").ActiveSelf());
    EXPECT_NEAR(respawn->_playerPos.y, player->GetTransform().Position().y, 0.15f);
    EXPECT_NEAR(respawn->_playerPos.z, 15.0f, 0.05f);
    // The pose includes the facing, so the 90 degree turn made before the steps must be in it.
    EXPECT_NEAR(Engine::Math::ToEuler(respawn->_playerRot).y, 90.0f, 0.01f);

    // Something else than the player walking into the start volume changes nothing.
    Engine::GameObject& crate = world.CreateObject("Crate");
    // "Start" is showing again at this point, so if the crate could take it, "Start" would hide
    // and "Gate" would come back.
    crate.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
    crate.AddComponent<Engine::BoxCollider>();
    crate.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    Step(3);
    EXPECT_TRUE(Named("Start").ActiveSelf());
    EXPECT_FALSE(Named("Gate").ActiveSelf());
}

TEST_F(Outpost, ARespawnNeedsADeadPlayerAndRunsTheReviveObservers) {
    ASSERT_TRUE(player && respawn);
    // The inner catch checks the message and throws again, because EXPECT_THROW itself sees only
    // the type.
    EXPECT_THROW(
        {
            try {
                respawn->Respawn();
            } catch (const Engine::InvalidOperation& e) {
                EXPECT_STREQ(e.what(), "Player don't death, what revive?!");
                throw;
            }
        },
        Engine::InvalidOperation);
    // Away from the start check point, so that ending at z = 0 proves the move back.
    player->GetTransform().SetPosition({0.0f, 0.08f, 7.0f});
    Step(1);
    player->Health().ApplyDamage(500.0f);
    // No step is needed between the damage and its event.
    EXPECT_EQ(DesignEvents(), std::vector<std::string>{"Outpost:PlayerDied"});
    respawn->Respawn();
    EXPECT_FALSE(player->Health().IsDeath());
    EXPECT_EQ(player->Health().Value(), player->Health().MaxValue());
    EXPECT_NEAR(player->GetTransform().Position().z, 0.0f, 1e-4f) << "back at the start check point";
    EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"Outpost:PlayerDied", "Outpost:PlayerRevived"}));
}

TEST_F(Outpost, ThePitTriggerSendsForThePlayerOnlyAndOnceUnlessToldOtherwise) {
    auto count = [this] {
        const auto names = DesignEvents();
        return std::count(names.begin(), names.end(), "Outpost:EnteredPit");
    };
    // One walk is a fresh entry: the player first stands outside at z = 20 for two frames, then
    // inside at z = 24. Without the steps outside, a second walk would start within the volume and
    // enter nothing.
    auto walkIn = [this] {
        player->GetTransform().SetPosition({0.0f, 0.08f, 20.0f});
        Step(2);
        player->GetTransform().SetPosition({0.0f, 0.08f, 24.0f});
        Step(2);
    };
    Engine::GameObject& crate = world.CreateObject("Crate");
    crate.GetTransform().SetPosition({0.0f, 1.0f, 24.0f});
    crate.AddComponent<Engine::BoxCollider>();
    crate.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    Step(2);
    EXPECT_EQ(count(), 0) << "not the player";
    walkIn();
    // The first walk has disabled the trigger, so this one adds no event.
    walkIn();
    EXPECT_EQ(count(), 1) << "disableAfterFirst";
    auto& trigger = *Named("Pit Rim").GetComponent<AnalyticsCustomEventTrigger>();
    EXPECT_FALSE(trigger.Enabled());
    trigger.disableAfterFirst = false;
    trigger.SetEnabled(true);
    for (int i = 0; i < 3; ++i) walkIn();
    // One event from before and three from the walks since.
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(trigger.ShortEventName(), "EnteredPit");
    EXPECT_EQ(trigger.FullEventName(), "Outpost:EnteredPit");
}

TEST_F(Outpost, ALevelWithoutPlayerRespawnIgnoresItsCheckPoints) {
    Engine::GameObject& volume = world.CreateObject("Lone");
    volume.GetTransform().SetPosition({0.0f, 0.0f, 5.0f});
    volume.AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
    volume.AddComponent<CheckPoint>();  // never injected: as in a level without a respawn
    // Stands in the lone volume, which must neither hide itself nor disturb the level's own check
    // points.
    player->GetTransform().SetPosition({0.0f, 0.08f, 5.0f});
    Step(3);
    EXPECT_TRUE(volume.ActiveSelf());
    EXPECT_TRUE(Named("Gate").ActiveSelf());
}


TEST_F(Outpost, EveryHitFlashesTheOverlayFromWhereItStandsThenItFadesOut) {
    ASSERT_TRUE(player);
    EXPECT_EQ(FlashAlpha(), 0.0f) << "cleared on its first frame";
    player->Health().ApplyDamage(10.0f);
    Step(18);  // 0.3 s of the 1 s fade in, linear
    // The fade in climbs to 0.25 in 1 s, so 0.3 s gives 0.3 × 0.25 = 0.075.
    EXPECT_NEAR(FlashAlpha(), 0.075f, 0.005f);
    player->Health().ApplyDamage(10.0f);
    Step(42);  // 1 s after the first hit: the second went on from where the first had got to
    // 18 + 42 frames make 1 s. Had the second hit started again from zero, 42 frames would give
    // only 0.7 × 0.25 = 0.175.
    EXPECT_NEAR(FlashAlpha(), 0.25f, 0.005f);
    Step(30);
    // Half of the 1 s fade out: 0.25 / 2.
    EXPECT_NEAR(FlashAlpha(), 0.125f, 0.01f) << "fading out";
    // One frame more than the other half needs, so the exact zero does not hang on rounding.
    Step(31);
    EXPECT_EQ(FlashAlpha(), 0.0f);

    // Every application pulses and flashes: 0 damage, and a dead player.
    player->Health().ApplyDamage(0.0f);
    player->Health().ApplyDamage(500.0f);
    player->Health().ApplyDamage(5.0f);
    // Two hits from the first part and these three.
    EXPECT_EQ(Pulses(), 5u);
    Step(30);
    // Three hits within one frame raise the flash no faster than one: half a second still gives
    // half of 0.25.
    EXPECT_NEAR(FlashAlpha(), 0.125f, 0.01f);
}

TEST_F(Outpost, DeathShowsTheRespawnScreenWhoseRewardBringsThePlayerBackOnceAndReviveClearsTheFlash) {
    ASSERT_TRUE(player && respawn);
    Engine::GameObject& screen = Named("Respawn Screen");
    auto& button = *At("Respawn Screen", "Respawn Button").GetComponent<Engine::Button>();
    EXPECT_FALSE(screen.ActiveSelf());
    player->GetTransform().SetPosition({0.0f, 0.08f, 7.0f});
    Step(1);
    player->Health().ApplyDamage(500.0f);
    // Shown within the damage call, before any step.
    EXPECT_TRUE(screen.ActiveSelf());
    Step(30);
    // Kept to compare with after the revive; half a second of fade in is about 0.125.
    const float flashed = FlashAlpha();
    EXPECT_GT(flashed, 0.1f);

    // Two taps before the reward arrives: the first request respawns; the revive hides the screen,
    // which ends the second request with it.
    Step(1);  // the button's first frame
    button.OnClick.Invoke();
    button.OnClick.Invoke();
    // Drops what was logged so far, so that the check for the revive error below concerns only the
    // rewards.
    quiet.Clear();
    Step(1);
    EXPECT_FALSE(player->Health().IsDeath());
    EXPECT_EQ(player->Health().Value(), player->Health().MaxValue());
    EXPECT_NEAR(player->GetTransform().Position().z, 0.0f, 1e-4f) << "at the start check point";
    EXPECT_FALSE(screen.ActiveSelf()) << "hidden by the revive observer";
    Step(1);
    EXPECT_FALSE(quiet.Contains(Engine::LogLevel::Error, "Player don't death"));
    Step(3);
    // A flash left alone would still be rising at this point, so a lower alpha can only come from
    // the revive.
    EXPECT_LT(FlashAlpha(), flashed) << "the revive fades the overlay out";

    // Shown to a living player, the button's reward fails to respawn him: logged, and the next
    // click, once he is dead, works.
    screen.SetActive(true);
    Step(1);
    button.OnClick.Invoke();
    Step(1);
    EXPECT_TRUE(quiet.Contains(Engine::LogLevel::Error, "Player don't death, what revive?!"));
    player->Health().ApplyDamage(500.0f);
    // The screen has stayed active since the failed reward, so the button needs no new first
    // frame.
    button.OnClick.Invoke();
    Step(1);
    EXPECT_FALSE(player->Health().IsDeath()) << "the next click works";
    const auto names = DesignEvents();
    // The first reward and the last one; the failed one in between sends no event.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Outpost:PlayerRevived"), 2);
}

TEST_F(Outpost, TheLeverLightsTheLamp) {
    auto& lever = *At("Outer Gate", "Bars/Lever").GetComponent<Interactable>();
    EXPECT_FALSE(At("Lamp", "Glow").ActiveSelf());
    // Called directly, so the player need not stand near. The lamp and the event follow within the
    // call.
    lever.Interact();
    EXPECT_TRUE(At("Lamp", "Glow").ActiveSelf());
    EXPECT_FALSE(At("Lamp", "Bulb").ActiveSelf());
    EXPECT_EQ(DesignEvents(), std::vector<std::string>{"Outpost:LampLit"});
}

}  // namespace
