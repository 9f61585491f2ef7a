/*
 * Tests the player's melee combat, first with a combat built by hand against one motionless
 * zombie, then with the combat the shipped player brings along. In the fixture a test calls Make,
 * aims the eye and runs Frame, which may start a swing; the blow and the end of the animation come
 * only when the test calls HitAttack or EndAttack on the observer. Weapons act through modifiers
 * on shared stats, so many checks read the stats to see which weapon counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/SceneManager.h"
#include "engine/core/Errors.h"
#include "engine/di/Contexts.h"
#include "game/combat/BodySegment.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/combat/PlayerCombat.h"
#include "game/combat/Weapon.h"
#include "game/entities/Player.h"
#include "game/entities/Zombie.h"
#include "game/entities/ZombieSpawner.h"
#include "game/vitals/Health.h"
#include "game/vitals/HitParticle.h"
#include "tests/game/entities/LevelRun.h"

using namespace Velkor;
using namespace Velkor::CombatSystem;
using Engine::Vector3;

namespace {

// Cooldown limits below are worked out in these steps: 0.5 s is 30 frames.
constexpr float kFrame = 1.0f / 60.0f;

// The shipped ZombieArena with only the placed zombie "Loner" left, brain off, at (0, 0, -10), and
// the player far off looking away. A combat of the test's own (its eye, a body with three weapon
// models, its own stats and settings) swings at the loner; the shipped multipliers are head 3,
// body 1, arm 0.7, leg 0.5, and a zombie has 50 health.
struct CombatArena : ::testing::Test {
    // Declared first and so destroyed last: the combat goes before the level whose objects it was
    // given.
    std::unique_ptr<Testing::LevelRun> run;
    Engine::World* world = nullptr;
    EntitySystem::Zombie* loner = nullptr;
    // The combat reads this record live. The pick-up test erases a template after Make and expects
    // the next pick-up to fail.
    Installers::PlayerCombatSettings settings;
    const Installers::ZombieSettings* zombieSettings = nullptr;
    StatsSystem::Stats stats;
    Engine::GameObject* eye = nullptr;
    Engine::GameObject* body = nullptr;
    CombatAnimationObserver* observer = nullptr;
    std::unique_ptr<PlayerCombat> combat;
    std::vector<float> attacks;
    int hits = 0, misses = 0;

    void SetUp() override {
        run = std::make_unique<Testing::LevelRun>("levels/tests/ZombieArena.json", "combat");
        world = &run->world;
        world->Step(kFrame);
        world->FindObjectOfType<::ZombieSpawner>()->DisposeAll();
        auto* player = world->FindObjectOfType<EntitySystem::Player>();
        // The shipped player's own combat swings during world steps. At 40 m from the loner it
        // cannot reach it and spoil the counted hits and misses.
        player->GetTransform().SetPosition({0, 0, 30});
        loner = world->Find("Loner")->GetComponent<EntitySystem::Zombie>();
        loner->AI().SetEnabledBrain(false);
        loner->Agent()->Warp({0, 0, -10});
        loner->GetTransform().SetRotation(Engine::Math::AngleAxis(180, Engine::Math::kUp));
        Engine::DI::Container& playerContainer = world->Module<Engine::DI::Contexts>().NearestContainer(player->GetGameObject());
        // A copy, so the changes the tests make to layers, cooldown and templates leave the
        // container's record alone. The zombie settings below are only pointed to.
        settings = playerContainer.Resolve<Installers::PlayerCombatSettings>();  // its dropped-weapon templates
        settings.AttackCooldown = 0.5f;
        zombieSettings = &playerContainer.Resolve<Installers::ZombieSettings>();
        // No damage and a speed of 1 of its own, so the expected values come from the weapon: the
        // pipe gives 0 + 10 damage and 1 × (1 + 0.5) = 1.5 speed.
        stats.SetAttackDamage(StatsSystem::Stat(0.0f));
        stats.SetAttackSpeed(StatsSystem::Stat(1.0f));
        eye = &world->CreateObject("Eye");
        body = &world->CreateObject("Body");
        observer = &body->AddComponent<CombatAnimationObserver>();
        Carry("Bare hands", -1, 0, 0);
        Carry("Pipe", 0, 10, 0.5f);
        Carry("Machete", 1, 15, 0.25f);
        world->Step(kFrame);  // the loner settles where it was put
    }

    // The weapon becomes a child of the body, where the combat looks for its start Id, so weapons
    // must be carried before Make.
    Weapon& Carry(const char* name, int id, float damage, float speed) {
        auto& weapon = world->CreateObject(name, &body->GetTransform()).AddComponent<Weapon>();
        weapon.Id = id;
        weapon.Damage = damage;
        weapon.AttackSpeed = speed;
        return weapon;
    }
    // Replaces any earlier combat, which is destroyed before Construct runs on the new one. The
    // stats and the attack, hit and miss records carry over, so a test that makes several combats
    // clears attacks itself.
    void Make(int startWeaponId) {
        combat = std::make_unique<PlayerCombat>();
        combat->Construct(eye->GetTransform(), body->GetTransform(), settings, *zombieSettings, stats, *observer,
                          startWeaponId);
        combat->OnAttack += [this](float speed) { attacks.push_back(speed); };
        combat->OnHit += [this](const Engine::RaycastHit&) { ++hits; };
        combat->OnMiss += [this] { ++misses; };
    }
    // Dereferences the lookup unchecked, so the path must match the ragdoll's bone names exactly.
    Engine::Transform& Bone(const char* path) const {
        return *loner->GetTransform().Find(std::string("View_ragdoll/Root/") + path);
    }
    /// The eye `distance` metres in front of the bone (on the +Z side), looking at it.
    void LookAt(const char* bone, float distance) {
        // Reads where the bone is now, so step the world after a warp before aiming.
        const Vector3 target = Bone(bone).Position();
        eye->GetTransform().SetPosition(target + Vector3(0, 0, distance));
        eye->GetTransform().SetRotation(Engine::Math::LookRotation({0, 0, -1}));
    }
    /// One frame of the world, then the combat's tick.
    void Frame() {
        // The world does not know this combat, so it has to be ticked by hand, after the step has
        // moved everything for the frame.
        world->Step(kFrame);
        combat->Tick();
    }
    Weapon& Held() const { return *combat->CurrentWeapon(); }
};

TEST_F(CombatArena, ASwingStartsInTheFrameSomethingOnTheCombatLayersIsWithinReach) {
    settings.CollideLayer = 1u << 9;  // the zombies' layer
    const Engine::Transform& pillar = world->Find("Pillar 1")->GetTransform();
    // The centre plus half the depth gives the face towards +Z. The eye then stands 1 m from it,
    // well within the reach of 2, so only the layer mask can explain the missing swing.
    const Vector3 pillarFace = pillar.Position() + Vector3(0, 0, 0.5f * pillar.LocalScale().z);
    const Vector3 chest = Bone("Hips/Spine/Chest").Position();
    struct Case {
        const char* name;
        Vector3 eyeAt;
        int swings;
    } cases[] = {
        {"the loner's chest 1.5 m ahead (reach 2)", chest + Vector3(0, 0, 1.5f), 1},
        {"the loner's chest 2.5 m ahead", chest + Vector3(0, 0, 2.5f), 0},
        {"a pillar 1 m ahead, outside the combat layers", pillarFace + Vector3(0, 0, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0);
        attacks.clear();
        eye->GetTransform().SetPosition(c.eyeAt);
        eye->GetTransform().SetRotation(Engine::Math::LookRotation({0, 0, -1}));
        // The animation is never ended here, so the first swing blocks the others and three frames
        // still give exactly one.
        for (int i = 0; i < 3; ++i) Frame();
        ASSERT_EQ(static_cast<int>(attacks.size()), c.swings);
        if (c.swings) {
            EXPECT_FLOAT_EQ(attacks[0], 1.5f) << "the AttackSpeed stat with the pipe's +50 %";
            EXPECT_TRUE(combat->IsCooldown());
        }
    }
}

TEST_F(CombatArena, TheBlowCastsAgainAndAHitScalesTheAttackDamageByTheSegment) {
    settings.CollideLayer = 1u << 9;
    Make(0);
    LookAt("Hips/Spine/Chest/Head", 1.2f);
    Frame();
    ASSERT_EQ(attacks.size(), 1u);
    // The swing alone does no damage. The animation's hit event makes the combat cast its ray anew
    // from where the eye is at that moment.
    observer->HitAttack();
    EXPECT_EQ(hits, 1);
    EXPECT_FLOAT_EQ(loner->Health().Value(), 20.0f) << "(0 + 10) × 3 off 50";
    EXPECT_NE(world->FindObjectOfType<VitalSystem::HitParticle>(), nullptr) << "the hit effect";
    EXPECT_EQ(run->Count("combat.hit"), 1);

    // Another weapon replaces the pipe's modifier: a body hit with the machete takes 15.
    Make(1);
    // The stats still carried the pipe's 10, so adding without removing would give 25.
    EXPECT_FLOAT_EQ(stats.AttackDamage().Value(), 15.0f);
    LookAt("Hips", 1.2f);
    observer->HitAttack();
    // The body multiplier is 1, so 20 - 15 = 5. No frame ran since Make, which shows that the blow
    // needs no swing before it.
    EXPECT_FLOAT_EQ(loner->Health().Value(), 5.0f);

    // The zombie stepped aside before the blow: a miss, and so is a collider without a segment.
    loner->Agent()->Warp({3, 0, -10});
    // Lets the warp reach the loner's bones. The eye stays where it was, so the ray now passes 3 m
    // to the side of the target.
    world->Step(kFrame);
    observer->HitAttack();
    // With every layer allowed the ray can strike the ground, which carries no body segment.
    settings.CollideLayer = ~0u;
    LookAt("Hips", 1.2f);
    eye->GetTransform().SetRotation(Engine::Math::LookRotation({0, -1, 0}));  // the ground
    observer->HitAttack();
    EXPECT_EQ(misses, 2);
    EXPECT_EQ(run->Count("combat.miss"), 2);
    EXPECT_FLOAT_EQ(loner->Health().Value(), 5.0f);
}

TEST_F(CombatArena, TheNextSwingComesNoEarlierThanTheCooldownAfterTheAnimationEndsAndNeverInTheFrameItEnds) {
    settings.CollideLayer = 1u << 9;
    for (float cooldown : {0.5f, 0.0f}) {
        SCOPED_TRACE(cooldown);
        settings.AttackCooldown = cooldown;
        Make(0);
        attacks.clear();
        LookAt("Hips/Spine/Chest", 1.5f);
        Frame();
        ASSERT_EQ(attacks.size(), 1u);
        // 60 frames are a full second, longer than either cooldown, so the cooldown cannot be
        // counting from the start of the swing.
        for (int i = 0; i < 60; ++i) Frame();
        EXPECT_EQ(attacks.size(), 1u) << "no swing while the animation runs";
        observer->EndAttack();
        // Counts the frames from the end of the animation to the next swing. The limit of 120 ends
        // the loop if none comes.
        int frames = 0;
        while (attacks.size() == 1 && frames < 120) ++frames, Frame();
        EXPECT_GE(frames * kFrame, cooldown);
        // For 0.5 s this allows about 30 to 32 frames. For a cooldown of 0 it allows at most 2,
        // and the next check at least 2, so the swing must come in exactly the second frame.
        EXPECT_LE(frames * kFrame, cooldown + 2.5f * kFrame);
        EXPECT_GE(frames, 2) << "the frame the cooldown ends starts nothing";
    }
}

TEST_F(CombatArena, PickingUpSwapsTheLyingWeaponForTheHeldKindAndAFailedLookupChangesNothing) {
    auto lying = [this](int id) -> DroppedWeapon& {
        // Every lying weapon is made from the first template and only its Id is changed, since the
        // Id decides what is picked up.
        const Installers::TemplateReference& pipe = settings.DroppedWeapons[0];
        Engine::GameObject& object = world->Instantiate(*pipe.Get(), Vector3(2, 0, 1), Engine::Math::AngleAxis(30, Engine::Math::kUp));
        object.GetTransform().SetLocalScale(Vector3(1.5f));
        auto* dropped = object.GetComponent<DroppedWeapon>();
        dropped->Id = id;
        return *dropped;
    };
    Make(0);
    const float pipeDamage = stats.AttackDamage().Value();

    DroppedWeapon& samePipe = lying(0);
    combat->PickUp(samePipe);
    world->Step(kFrame);
    EXPECT_EQ(Held().Id, 0);
    EXPECT_FALSE(samePipe.IsDestroyQueued()) << "the held kind is not picked up";

    DroppedWeapon& unknown = lying(7);
    // No carried weapon has Id 7. The lookup must throw before anything is swapped, so the held
    // weapon and its damage stay as they were.
    EXPECT_THROW(combat->PickUp(unknown), Engine::InvalidOperation);
    EXPECT_EQ(Held().Id, 0);
    EXPECT_FLOAT_EQ(stats.AttackDamage().Value(), pipeDamage);

    // A machete lying there: the pipe takes its place, turned and scaled as it was.
    DroppedWeapon& machete = lying(1);
    Interactable& lever = world->CreateObject("Lever").AddComponent<Interactable>();
    combat->Interact(lever);
    EXPECT_EQ(Held().Id, 0) << "not a weapon";
    // Interact takes any interactable and picks up only a dropped weapon. The lever above was
    // ignored.
    combat->Interact(machete);
    EXPECT_EQ(Held().Id, 1);
    EXPECT_TRUE(Held().GetGameObject().ActiveSelf());
    EXPECT_FALSE(body->GetTransform().Find("Pipe")->GetGameObject().ActiveSelf());
    EXPECT_TRUE(machete.IsDestroyQueued());
    // Destruction is only queued until the world steps. Without this step the search below could
    // still find the machete.
    world->Step(kFrame);
    std::vector<DroppedWeapon*> all, left;
    world->FindObjectsOfType(all);
    for (DroppedWeapon* d : all)
        if (glm::length(d->GetTransform().Position() - Vector3(2, 0, 1)) < 1e-4f) left.push_back(d);
    // All the test's weapons lie at (2, 0, 1), so the filter by position leaves out any others in
    // the level.
    ASSERT_EQ(left.size(), 3u) << "the same pipe, the unknown one and the pipe left for the machete";
    // The pipe left behind was created last and is taken from the end of the list.
    DroppedWeapon* leftPipe = left.back();
    EXPECT_EQ(leftPipe->Id, 0);
    EXPECT_NEAR(leftPipe->GetTransform().LocalScale().x, 1.5f, 1e-5f);
    EXPECT_NEAR(Engine::Math::Angle(leftPipe->GetTransform().Forward(), Engine::Math::AngleAxis(30, Engine::Math::kUp) * Vector3(0, 0, 1)), 0.0f, 0.01f);

    // No template for the held kind: the lookup fails before the swap.
    settings.DroppedWeapons.erase(settings.DroppedWeapons.begin() + 1);
    DroppedWeapon& pipe = *leftPipe;
    EXPECT_THROW(combat->PickUp(pipe), Engine::InvalidOperation);
    EXPECT_EQ(Held().Id, 1);
    EXPECT_FALSE(pipe.IsDestroyQueued());
    EXPECT_FLOAT_EQ(stats.AttackDamage().Value(), 15.0f);

    // Bare hands leave nothing behind.
    Make(-1);
    combat->PickUp(pipe);
    EXPECT_EQ(Held().Id, 0);
    EXPECT_TRUE(pipe.IsDestroyQueued());
}

TEST_F(CombatArena, NoCarriedWeaponOfTheStartIdIsAnError) {
    // Caught by hand because the message matters: it must name both the Id looked for and the
    // object searched. The fixture already owns the combat when Construct throws, so its
    // destructor has to cope with an unfinished setup.
    try {
        Make(5);
        FAIL() << "no error";
    } catch (const Engine::InvalidOperation& e) {
        EXPECT_NE(std::string(e.what()).find("Id 5"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Body"), std::string::npos) << e.what();
    }
}

// ---- The shipped player ----------------------------------------------------------------------------

TEST(ShippedPlayerCombat, TheArmsSwingByThemselvesAndAHeadHitKillsAZombieAndAnotherCombatReplacesTheWeaponModifiers) {
    Testing::LevelRun run("levels/tests/ZombieArena.json", "shipped");
    Engine::World& world = run.world;
    world.Step(kFrame);
    auto* player = world.FindObjectOfType<EntitySystem::Player>();
    ASSERT_EQ(player->Combat().CurrentWeapon()->GetGameObject().Name(), "Pipe");
    EXPECT_FLOAT_EQ(EntitySystem::Player::PlayerStats->AttackDamage().Value(), 20.0f) << "10 + the pipe's 10";
    world.FindObjectOfType<::ZombieSpawner>()->DisposeAll();
    auto* loner = world.Find("Loner")->GetComponent<EntitySystem::Zombie>();
    loner->AI().SetEnabledBrain(false);
    loner->Agent()->Warp({0, 0, -10});
    world.Step(kFrame);
    const Vector3 head = loner->GetTransform().Find("View_ragdoll/Root/Hips/Spine/Chest/Head")->Position();
    // How far the head is from the player's root. Subtracting it from the wanted head position
    // gives the root position that puts the eyes 1.4 m from the zombie's head.
    const Vector3 offset = player->Head()->Position() - player->GetTransform().Position();
    player->GetTransform().SetPosition(head + Vector3(0, 0, 1.4f) - offset);
    // Half a turn points the player along -Z, towards the zombie, and the reset below makes the
    // head look straight ahead.
    player->GetTransform().SetRotation(Engine::Math::AngleAxis(180, Engine::Math::kUp));
    player->Head()->SetLocalRotation(Engine::Math::Identity());
    // Nothing is called on the observer here: the swing and its blow must come from the player's
    // own update and animation within one second.
    for (int i = 0; i < 60 && !loner->Health().IsDeath(); ++i) world.Step(kFrame);
    EXPECT_TRUE(loner->Health().IsDeath()) << "(10 + 10) × 3 = 60 of 50";
    EXPECT_EQ(run.Count("combat.attack"), 1);
    EXPECT_EQ(run.Count("combat.hit"), 1);

    // The next level's combat, on the same project-wide stats and settings record, replaces the
    // pipe's modifiers rather than adding its own.
    Engine::DI::Container& container = world.Module<Engine::DI::Contexts>().NearestContainer(player->GetGameObject());
    PlayerCombat next;
    // Uses the same stats and settings objects as the player's combat, which still exists, as when
    // one level follows another.
    next.Construct(*player->Head(), *player->Body(), container.Resolve<Installers::PlayerCombatSettings>(),
                   container.Resolve<Installers::ZombieSettings>(), *EntitySystem::Player::PlayerStats,
                   container.Resolve<CombatAnimationObserver>(), 1);
    // Added on top of the pipe's modifier it would be 10 + 10 + 15 = 35.
    EXPECT_FLOAT_EQ(EntitySystem::Player::PlayerStats->AttackDamage().Value(), 25.0f) << "10 + the machete's 15 only";
    EXPECT_FLOAT_EQ(EntitySystem::Player::PlayerStats->AttackSpeed().Value(), 1.25f);
    // The player's own combat still holds the pipe, so this hands that pipe to the new combat.
    // Both stats must return to the pipe's values, with nothing left of the machete's.
    next.ChangeWeapon(*player->Combat().CurrentWeapon());
    EXPECT_FLOAT_EQ(EntitySystem::Player::PlayerStats->AttackDamage().Value(), 20.0f);
    EXPECT_FLOAT_EQ(EntitySystem::Player::PlayerStats->AttackSpeed().Value(), 1.0f);
}

}  // namespace
