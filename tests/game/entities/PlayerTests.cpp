/*
 * Exercises a player assembled by hand from health, fall damage, combat, raycaster and movement,
 * and checks how they act together on creation, fatal fall, death, revival and control switches. A
 * test calls Make first, or just after adjusting the leveling, and then works on the live objects.
 * A shared log records the state of the controls at the moment of death, so the tests can tell in
 * which order things happened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/Haptics.h"
#include "game/entities/Player.h"
#include "tests/game/movement/MovementFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;
using EntitySystem::Player;

namespace {

// A player wired by hand the way its container wires it: everything supplied before it wakes.
struct PlayerFixture : MovementFixture {
    VitalSystem::Health health;
    Engine::RecordingHaptics haptics;
    Installers::VitalPlayerSettings vital;
    VitalSystem::FallDamage fallDamage;
    Installers::PlayerInteractableSettings interactable;
    InteractableRaycaster raycaster;
    Engine::GameObject& view = world.CreateObject("View", &body);
    Installers::PlayerCombatSettings combatSettings;
    Installers::ZombieSettings zombieSettings;
    CombatSystem::PlayerCombat combat;
    Movement::MovementController* controller = nullptr;
    Player* player = nullptr;
    std::vector<std::string> log;

    // The static pointer refers to this fixture's stats, which are about to be destroyed, so it
    // must not survive into the next test.
    ~PlayerFixture() override { Player::PlayerStats = nullptr; }
    void Make() {
        // Holds the body back so that components added to it do not wake until Release. Without it
        // the player would wake before its Construct calls had supplied its parts.
        world.Hold(bodyObject);
        Floor();
        Start();
        player = &bodyObject.AddComponent<Player>();
        controller = &bodyObject.AddComponent<Movement::MovementController>();
        controller->Construct(movement, settings);
        health.Construct(player, stats);
        fallDamage.Construct(stats, health, vital, movement, haptics);
        fallDamage.Initialize();
        // Named through the base class because the player's own Construct, called further down
        // with other arguments, hides this one.
        player->Entity::Construct(stats, health);
        world.CreateObject("Hands", &view.GetTransform()).AddComponent<CombatSystem::Weapon>();
        combat.Construct(head, body, combatSettings, zombieSettings, stats,
                         view.AddComponent<CombatSystem::CombatAnimationObserver>(), -1);
        raycaster.Construct(interactable, head);
        player->Construct(movement, combat, fallDamage, raycaster, *controller, head, body, view);
        world.Release(bodyObject);
        // Subscribed after Release, when the player is already awake. It writes down what it finds
        // at the time of the call, so "off" for both controls means they were switched off before
        // this handler ran.
        health.OnDeath += [this](EntitySystem::Entity* who) {
            log.push_back(std::string("death handler: control ") + (movement.Enabled ? "on" : "off") +
                          (controller->Enabled() ? ", input on" : ", input off") + (who == player ? "" : ", stranger"));
        };
        player->OnRevive += [this] { log.push_back("revive"); };
    }
};

TEST_F(PlayerFixture, CreationPublishesTheStatsFillsTheHealthAndAppliesTheLeveling) {
    // Set before Make, so that the player meets the points on waking: 100 + 2 × 1 = 102.
    leveling._maxHealthPoints = 2;  // two points of 1: a maximum of 102
    leveling.UpdateData();
    Make();
    EXPECT_EQ(Player::PlayerStats, &stats);
    EXPECT_FLOAT_EQ(health.MaxValue(), 102.0f);
    EXPECT_FLOAT_EQ(health.Value(), 102.0f) << "the new maximum refilled the health";
    EXPECT_EQ(&player->Movement(), &movement);
    EXPECT_EQ(&player->Combat(), &combat);
    EXPECT_EQ(player->MovementController(), controller);
    EXPECT_EQ(player->Head(), &head);
    EXPECT_EQ(player->View(), &view);
}

TEST_F(PlayerFixture, AFatalFallTurnsControlOffBeforeTheOtherDeathHandlers) {
    Make();
    body.SetPosition(Vector3(0, 40, 0));  // 35 m beyond the threshold: 7 × 20 = 140 damage
    Seconds(4.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"death handler: control off, input off"}));
    EXPECT_TRUE(health.IsDeath());
    // 140 damage against 100 health stops at 0 rather than reaching -40.
    EXPECT_FLOAT_EQ(health.Value(), 0.0f);
    EXPECT_EQ(haptics.Played().size(), 1u);
}

TEST_F(PlayerFixture, DeathOnALivingPlayerAnnouncesItOnceAndReviveRestoresEverything) {
    Make();
    player->Death();
    EXPECT_EQ(log, (std::vector<std::string>{"death handler: control off, input off"}));
    EXPECT_TRUE(health.IsDeath());
    // Stays set through the revival, so the last check needs no new input: the same vector that
    // moved nothing while dead carries the body forward afterwards.
    movement.SetMoveVector(Vector2(0, 1));
    const Vector3 at = body.Position();
    Frames(10);
    EXPECT_EQ(body.Position(), at) << "no control while dead";

    player->Revive();
    EXPECT_EQ(log.back(), "revive");
    // One death and one revival: neither was announced twice.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(health.IsDeath());
    EXPECT_FLOAT_EQ(health.Value(), 100.0f);
    EXPECT_TRUE(movement.Enabled);
    EXPECT_TRUE(controller->Enabled());
    Frames(10);
    EXPECT_GT(body.Position().z, 0.0f);
}

TEST_F(PlayerFixture, ControlAndViewSwitchOnAndOff) {
    Make();
    // Control has two halves, the movement and the component that feeds it input, and both must
    // follow the switch.
    player->DisableControl();
    EXPECT_FALSE(movement.Enabled);
    EXPECT_FALSE(controller->Enabled());
    player->EnableControl();
    EXPECT_TRUE(movement.Enabled && controller->Enabled());
    player->DisableView();
    EXPECT_FALSE(view.ActiveSelf());
    player->EnableView();
    EXPECT_TRUE(view.ActiveSelf());
}

}  // namespace
