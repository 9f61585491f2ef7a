/*
 * Loads the arena level in process and steps it at a fixed 60 frames a second, checking the
 * zombies' noticing, pathing, attacks, damage, death, pooling and spawning. The fixture looks up
 * the player, the spawner and the placed zombie after the first step. Most brain and combat tests
 * then clear the spawned zombies away and place the player at a chosen distance and angle from the
 * remaining one. Results are read from live objects and from counts of trace lines. The pooling
 * tests depend on time: a body stays out for about 11 s after the kill, and its zombie cannot be
 * reused until then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/content/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/trace/Trace.h"
#include "engine/visual/ParticleSystem.h"
#include "game/combat/BodySegment.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/core/GameInstaller.h"
#include "game/core/LevelInstaller.h"
#include "game/entities/Zombie.h"
#include "game/entities/ZombieSpawner.h"
#include "game/progression/PlayerLeveling.h"
#include "game/vitals/Health.h"
#include "tests/game/entities/LevelRun.h"

using namespace Velkor;
using namespace Velkor::EntitySystem;
using Engine::Vector3;
using SegmentType = CombatSystem::BodySegment::SegmentType;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Degrees times this give radians; dividing radians by it gives degrees again.
constexpr float kDeg = 3.14159265f / 180.0f;

// The shipped ZombieArena: a floor with pillars, the player at the origin, a spawner of three
// zombies 12 m ahead and a placed zombie, "Loner", at (9, 0, 3) facing +X. Shipped zombie
// settings: radii 3 and 15, view cone 120, attack radius 1.6, hit radius 2, attack cone 90.
struct ZombieArena : ::testing::Test {
    // Owns the world; the raw pointers below point into it and must not outlive it.
    std::unique_ptr<Testing::LevelRun> run;
    Engine::World* world = nullptr;
    Player* player = nullptr;
    ZombieSpawner* spawner = nullptr;
    Zombie* loner = nullptr;

    // The step has to come before the lookups and the tests, because the spawner's zombies and the
    // navigation mesh exist only after it.
    void SetUp() override {
        run = std::make_unique<Testing::LevelRun>("levels/tests/ZombieArena.json", "arena");
        world = &run->world;
        world->Step(kFrame);  // bake, spawn
        player = world->FindObjectOfType<Player>();
        spawner = world->FindObjectOfType<ZombieSpawner>();
        loner = world->Find("Loner")->GetComponent<Zombie>();
        ASSERT_TRUE(player && spawner && loner);
    }

    // Rounds to the nearest whole frame, so 0.2 s is 12 steps. Truncating could lose one when the
    // float division lands just under a whole number.
    void Seconds(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world->Step(kFrame);
    }
    int Count(const std::string& kind) const { return run->Count(kind); }
    // Read through a static of the installer, so tests compare with a value taken beforehand
    // instead of assuming a total.
    int Xp() const { return GameInstaller::PlayerLeveling->AllLevelsXp(); }
    // Resolved from the container nearest the spawner, so a test's Create draws on the same pool
    // the spawner uses.
    Zombie::Factory& Factory() {
        return world->Module<Engine::DI::Contexts>().NearestContainer(spawner->GetGameObject()).Resolve<Zombie::Factory>();
    }
    /// Puts the player so that his head is at `head`.
    void PlacePlayerHead(const Vector3& head) {
        // Moves the root by the head's offset from it: with a head 1.6 m above the root, a target
        // height of 1.6 puts the root at 0. The rotation is left alone, so the offset still holds
        // after the move.
        player->GetTransform().SetPosition(head - (player->Head()->Position() - player->GetTransform().Position()));
    }
    /// Only the loner remains, standing at (0, 0, -10) facing +X, its brain fresh.
    void LonerAlone() {
        // The other zombies go first, so that they cannot reach or strike the player during a test
        // about this one.
        spawner->DisposeAll();
        loner->Agent()->Warp({0, 0, -10});
        loner->GetTransform().SetRotation(Engine::Math::AngleAxis(90, Engine::Math::kUp));
        loner->Agent()->ResetPath();
        loner->AI().Initialize();
    }
    /// The player's head `distance` metres from the loner's, `angle` degrees off its forward.
    void PlayerFromLoner(float distance, float angle) {
        // Angles are measured from world +X, so they are degrees off its forward only while it
        // faces that way, as LonerAlone leaves it. An angle of 180 gives (-distance, 0, 0),
        // straight behind. Both heads end up at the same height.
        const Vector3 head = loner->Head()->Position();
        PlacePlayerHead(head + distance * Vector3(std::cos(angle * kDeg), 0, std::sin(angle * kDeg)));
    }
    // Lets a test raise the animation's hit and end events by hand, at a moment it chooses.
    static CombatSystem::CombatAnimationObserver& Observer(Zombie& zombie) {
        return *zombie.GetGameObject().GetComponentInChildren<CombatSystem::CombatAnimationObserver>(true);
    }
    // Paths start below Root. A kill moves the body out from under its zombie, so a bone needed
    // afterwards must be looked up before the kill.
    static Engine::Transform& Bone(Zombie& zombie, const char* path) {
        return *zombie.GetTransform().Find(std::string("View_ragdoll/Root/") + path);
    }
};

// ---- The brain ----------------------------------------------------------------------------------

TEST_F(ZombieArena, TheBrainNoticesThePlayerNearWithoutSightAndFartherOnlyInItsConeWhenTheRayMeetsHim) {
    // One case on each side of each limit: 2 m is inside the near radius of 3, so facing away does
    // not matter; the 120 degree cone reaches 60 to either side, so 50 is in and 70 is out; 16 m
    // is past the far radius of 15. Without his collider the sight ray has nothing to meet.
    struct Case {
        const char* name;
        float distance, angle;
        bool playerCollider, noticed;
    } cases[] = {
        {"2 m behind", 2, 180, true, true},
        {"10 m, 70 degrees off", 10, 70, true, false},
        {"10 m, 50 degrees off", 10, 50, true, true},
        {"10 m, 50 degrees off, nothing on the player layer", 10, 50, false, false},
        {"16 m straight ahead", 16, 0, true, false},
    };
    LonerAlone();
    auto* capsule = player->GetGameObject().GetComponent<Engine::Collider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh brain and no path, or a case that noticed him would leave its timer and path to
        // the next.
        loner->AI().Initialize();
        loner->Agent()->ResetPath();
        PlayerFromLoner(c.distance, c.angle);
        capsule->SetEnabled(c.playerCollider);
        world->Step(kFrame);
        EXPECT_EQ(loner->AI().Timer > 0.0f, c.noticed);
        EXPECT_EQ(loner->Agent()->HasPath(), c.noticed);
    }
    capsule->SetEnabled(true);
}

// At 2.5 m the player is within the near radius, so a working brain would notice and chase him;
// standing still therefore shows the freeze.
TEST_F(ZombieArena, ADeadPlayerOrASwitchedOffBrainFreezesTheZombie) {
    for (bool playerDead : {false, true}) {
        SCOPED_TRACE(playerDead ? "dead player" : "brain off");
        LonerAlone();
        PlayerFromLoner(2.5f, 0);
        if (playerDead)
            player->Death();
        else
            loner->AI().SetEnabledBrain(false);
        const Vector3 at = loner->GetTransform().Position();
        Seconds(2.0f);
        EXPECT_EQ(loner->GetTransform().Position(), at);
        EXPECT_FALSE(loner->Agent()->HasPath());
        EXPECT_FALSE(loner->Combat().IsAttack());
        // Both are undone after either case, so the second does not start with the brain still
        // off.
        player->Revive();
        loner->AI().SetEnabledBrain(true);
    }
}

TEST_F(ZombieArena, OnConsecutivePartialPathsOddZombiesKeepTheirPathAndEvenOnesRepathOnlyForAMetre) {
    struct Case {
        // The wanted remainder of the brain's Id divided by 2. Initialize hands out a new Id, so
        // it is called until the parity fits.
        int parity;
        float secondShift, thirdShift;
        // Both shifts are measured from the first target at z = 3. The even zombie ignores 3.5,
        // only half a metre on, and takes 5, two metres on; the odd one stays at 3 for both.
        float endAfterSecond, endAfterThird;  // z of where the agent's path ends
    } cases[] = {
        {0, 0.5f, 2.0f, 3.0f, 5.0f},
        {1, 0.5f, 2.0f, 3.0f, 3.0f},
    };
    LonerAlone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parity ? "odd" : "even");
        while (loner->AI().Id() % 2 != c.parity) loner->AI().Initialize();
        loner->Agent()->ResetPath();
        const Vector3 off(30, 0, 3);  // outside the floor: partial paths to its edge
        loner->AI().Go(off);
        loner->AI().Go(off);  // now the path it replaced was partial too
        ASSERT_EQ(loner->Agent()->PathStatus(), Engine::NavMeshPathStatus::Partial);
        loner->AI().Go(off + Vector3(0, 0, c.secondShift));
        // Only z is compared, since x is cut off at the floor's edge.
        EXPECT_NEAR(loner->Agent()->Destination().z, c.endAfterSecond, 0.1f);
        loner->AI().Go(off + Vector3(0, 0, c.thirdShift));
        EXPECT_NEAR(loner->Agent()->Destination().z, c.endAfterThird, 0.1f);
    }
}

// ---- Combat -------------------------------------------------------------------------------------

TEST_F(ZombieArena, AnAttackStartsWithinReachAndItsBlowLandsOnlyWithinTheHitRadius) {
    // The 90 degree attack cone reaches 45 to either side, so 20 degrees attacks and 50 does not.
    // The attack starts at 1.4 m, inside the 1.6 m radius; the blow is judged afterwards against
    // the 2 m hit radius, so 1.9 lands and 2.1 misses. The last case never reaches a blow and its
    // distance goes unused.
    struct Case {
        const char* name;
        float angle, blowDistance;
        bool attacks, hit;
    } cases[] = {
        {"20 degrees off, stays at 1.9 m", 20, 1.9f, true, true},
        {"20 degrees off, steps back to 2.1 m", 20, 2.1f, true, false},
        {"50 degrees off", 50, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LonerAlone();
        // The previous case attacked moments ago, well inside the 1.5 s cooldown, so its combat
        // state has to be cleared.
        loner->Combat().ResetCombat();
        player->Revive();
        PlayerFromLoner(1.4f, c.angle);
        world->Step(kFrame);
        EXPECT_EQ(loner->Combat().IsAttack(), c.attacks);
        if (!c.attacks) continue;
        EXPECT_TRUE(loner->Agent()->IsStopped());
        Seconds(0.2f);  // it has turned to face him
        const Vector3 towards = player->Head()->Position() - loner->Head()->Position();
        // Keeps the player in the direction he is already in and changes only the distance, so a
        // miss cannot come from the angle.
        PlayerFromLoner(c.blowDistance, std::atan2(towards.z, towards.x) / kDeg);
        const float before = player->Health().Value();
        Observer(*loner).HitAttack();
        EXPECT_FLOAT_EQ(player->Health().Value(), before - (c.hit ? 10.0f : 0.0f));
        // Closes the attack by hand, so that it does not run on into the next case.
        Observer(*loner).EndAttack();
    }
}

// The attack starts at 0 s and ends at 1 s, and the cooldown runs until 2.5 s: refused at 2.3 s,
// allowed at 2.6 s. Counted from the start of the attack, the cooldown would be over by 2.3 s.
TEST_F(ZombieArena, TwoAttacksAreTheAnimationAndTheCooldownApart) {
    LonerAlone();
    // With the brain off it cannot start an attack of its own between the test's two.
    loner->AI().SetEnabledBrain(false);
    ZombieCombat& combat = loner->Combat();
    ASSERT_TRUE(combat.TryAttack());
    Seconds(0.9f);
    EXPECT_TRUE(combat.IsAttack()) << "the attack animation lasts 1 s";
    Seconds(0.2f);
    EXPECT_FALSE(combat.IsAttack()) << "its end event came";
    Seconds(1.2f);  // 2.3 s: the 1.5 s cooldown counts from the end
    EXPECT_FALSE(combat.TryAttack());
    Seconds(0.3f);
    EXPECT_TRUE(combat.TryAttack());
}

TEST_F(ZombieArena, SegmentsScaleTheBlowByTheirMultiplierAndABlowOnARagdollChangesNothing) {
    LonerAlone();
    struct Case {
        const char* bone;
        // A blow of 10 takes 30, 10, 7 and 5 from a full 50.
        float left;  // of 50, after a blow of 10 (shipped multipliers 3, 1, 0.7, 0.5)
    } cases[] = {{"Hips/Spine/Chest/Head", 20}, {"Hips", 40}, {"Hips/Spine/Chest/ArmL", 43}, {"Hips/LegR", 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        // Back to 50 for each bone, so the blows do not add up.
        loner->Health().Initialize();
        auto* segment = Bone(*loner, c.bone).GetGameObject().GetComponent<CombatSystem::BodySegment>();
        // No health is ever -1, so an event that does not fire fails the comparison. The value
        // reported is the health left after the blow.
        float reported = -1;
        auto seen = segment->OnTakeDamage.SubscribeScoped([&](float health, float) { reported = health; });
        segment->ApplyDamage(10);
        EXPECT_FLOAT_EQ(loner->Health().Value(), c.left);
        EXPECT_FLOAT_EQ(reported, c.left);
    }
    EXPECT_EQ(Count("zombie.damage"), 4);

    // A multiplier of 0 hits without damage; on a dead zombie's ragdoll the events still fire.
    Installers::BodyDamageSettings none;
    none._bodyDamageMultiply = {0, 0, 0, 0};
    auto* head = Bone(*loner, "Hips/Spine/Chest/Head").GetGameObject().GetComponent<CombatSystem::BodySegment>();
    loner->Health().Initialize();
    int damaged = 0, deaths = 0;
    auto damage = loner->Health().OnTakeDamage.SubscribeScoped([&](float, float) { ++damaged; });
    auto death = loner->Health().OnDeath.SubscribeScoped([&](Entity*) { ++deaths; });
    // Kept so that the head can get its real multipliers back before the blow on the ragdoll.
    const auto& shipped = world->Module<Engine::DI::Contexts>()
                              .NearestContainer(loner->GetGameObject())
                              .Resolve<Installers::BodyDamageSettings>();
    head->Construct(none, loner->Health(), *loner);
    head->ApplyDamage(100);
    EXPECT_EQ(damaged, 1);
    EXPECT_FLOAT_EQ(loner->Health().Value(), 50);
    head->Construct(shipped, loner->Health(), *loner);
    // Kill raises the death event but not the damage event, so the damage count moves from 1 to 2
    // only with the blow that follows. That blow neither takes health below 0 nor raises a second
    // death.
    loner->Health().Kill();
    ASSERT_EQ(deaths, 1);
    EXPECT_FALSE(loner->BodyIsHome());
    head->ApplyDamage(10);
    EXPECT_EQ(damaged, 2);
    EXPECT_EQ(deaths, 1);
    EXPECT_FLOAT_EQ(loner->Health().Value(), 0);
}

// ---- Death --------------------------------------------------------------------------------------

TEST_F(ZombieArena, ADeadZombieFallsBurstsAtItsChestSinksAndItsBodyComesHomeBeforeItIsHandedOutAgain) {
    // The body and its bones are fetched while they still hang under the zombie; after the kill
    // these paths no longer lead to them.
    Zombie& zombie = *spawner->Zombies()[0];
    Engine::GameObject& body = zombie.GetTransform().Find("View_ragdoll")->GetGameObject();
    Engine::Transform& hips = Bone(zombie, "Hips");
    Engine::Transform& chest = Bone(zombie, "Hips/Spine/Chest");
    const int xp = Xp();
    const float chestHeight = chest.Position().y;
    const Vector3 hipsPose = hips.LocalPosition();
    // Experience, the return to the pool and the handing over of the body all happen inside this
    // call, so they are checked before a single step.
    zombie.Health().Kill();
    EXPECT_EQ(Xp(), xp + 10);
    EXPECT_FALSE(zombie.GetGameObject().ActiveSelf()) << "back in its pool";
    EXPECT_FALSE(zombie.BodyIsHome());
    // The effect's two sounds, the cry playing from the start and the dissolve waiting for the dust.
    std::vector<Engine::AudioSource*> sounds;
    // The body now hangs under the death effect's object, so its parent is where the sounds are
    // found.
    body.GetTransform().Parent()->GetGameObject().GetComponents(sounds);
    ASSERT_EQ(sounds.size(), 2u);
    auto sound = [&](const char* clip) -> Engine::AudioSource& {
        return *(sounds[0]->Clip->Name() == clip ? sounds[0] : sounds[1]);
    };
    EXPECT_TRUE(sound("ZombieDeath").IsPlaying());
    EXPECT_FALSE(sound("Dissolve").IsPlaying());
    Seconds(1.0f);
    EXPECT_LT(chest.Position().y, chestHeight - 0.4f) << "the ragdoll topples";

    // The dead zombie is in the pool but its body is out, so the pool must pass it over and make a
    // fourth after the level's three.
    Zombie& other = Factory().Create(nullptr);
    EXPECT_NE(&other, &zombie) << "its body is out: not ready";
    EXPECT_TRUE(other.GetGameObject().Name().ends_with(" 4")) << "a new one";

    Seconds(2.1f);  // 3.1 s
    auto* dust = body.GetTransform().Parent()->GetGameObject().GetComponentInChildren<Engine::ParticleSystem>(true);
    ASSERT_NE(dust, nullptr);
    EXPECT_TRUE(dust->IsPlaying());
    EXPECT_TRUE(sound("Dissolve").IsPlaying());
    // Measured to the chest as it lies now, so dust left at the height where the zombie stood
    // would fail.
    EXPECT_LT(glm::distance(dust->GetTransform().Position(), chest.Position()), 0.3f);
    Seconds(5.0f);  // 8.1 s: sunk and hidden
    EXPECT_FALSE(body.ActiveSelf());
    // Hidden is not home: the body is still with the effect, and the zombie stays unavailable for
    // about three more seconds.
    EXPECT_EQ(Count("zombie.body"), 0);
    Seconds(3.0f);  // 11.1 s
    EXPECT_EQ(Count("zombie.body"), 1);
    EXPECT_TRUE(zombie.BodyIsHome());
    EXPECT_TRUE(body.ActiveSelf());
    // The same factory call that had to make a new zombie at 1 s now returns this one, in its
    // template pose and with its hips a trigger again.
    EXPECT_EQ(&Factory().Create(nullptr), &zombie);
    EXPECT_LT(glm::distance(hips.LocalPosition(), hipsPose), 1e-5f) << "at its template pose";
    EXPECT_TRUE(hips.GetGameObject().GetComponent<Engine::Collider>()->IsTrigger());
    EXPECT_EQ(Xp(), xp + 10) << "experience once";
}

// The kill comes before the attack's own end event, so the attack flag has to be cleared some
// other way before the zombie is used again.
TEST_F(ZombieArena, AZombieKilledMidAttackAttacksAgainWhenHandedOutAgain) {
    Zombie& zombie = *spawner->Zombies()[0];
    ASSERT_TRUE(zombie.Combat().TryAttack());
    zombie.Health().Kill();
    // Just longer than the time a body is out; the zombie would not be handed out earlier.
    Seconds(11.0f);
    ASSERT_TRUE(zombie.BodyIsHome());
    spawner->DisposeAll();
    // The other two zombies are back in the pool as well, and the test does not assume which comes
    // first, so it takes up to three.
    for (int i = 0; i < 3 && !zombie.GetGameObject().ActiveSelf(); ++i) Factory().Create(nullptr);
    ASSERT_TRUE(zombie.GetGameObject().ActiveSelf());
    EXPECT_FALSE(zombie.Combat().IsAttack());
    EXPECT_TRUE(zombie.Combat().TryAttack());
}

TEST_F(ZombieArena, APlacedZombieStaysWhereItDiedWithNothingLeftToChaseOrBlock) {
    LonerAlone();
    // Five metres straight ahead is in plain view, so a brain still running would go after him.
    PlayerFromLoner(5, 0);
    const Vector3 at = loner->GetTransform().Position();
    loner->Health().Kill();
    Seconds(2.0f);
    EXPECT_EQ(loner->GetTransform().Position(), at);
    EXPECT_FALSE(loner->AI().EnabledBrain());
    EXPECT_FALSE(loner->Agent()->Enabled());
    EXPECT_FALSE(loner->GetGameObject().GetComponent<Engine::Collider>()->Enabled());
    Seconds(10.0f);
    // A placed zombie has no pool to return to: its body is destroyed with the effect instead of
    // coming home, so no homecoming is traced either.
    EXPECT_EQ(world->Find("Loner/View_ragdoll"), nullptr) << "its body went with the effect";
    EXPECT_EQ(Count("zombie.body"), 0);
}

// ---- Spawners -----------------------------------------------------------------------------------

TEST_F(ZombieArena, TheSpawnerSpawnsInPointOrderAndKillAllEmptiesItsListWithAKillEach) {
    ASSERT_EQ(spawner->Zombies().size(), 3u);
    EXPECT_EQ(Count("spawner.spawn"), 3);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_LT(glm::distance(spawner->Zombies()[i]->GetTransform().Position(), spawner->_spawnPoints[i]->Position()),
                  0.05f);
    int despawned = 0;
    auto seen = spawner->OnDespawnE.SubscribeScoped([&](Zombie&) { ++despawned; });
    const int xp = Xp();
    // Each kill takes its zombie off the spawner's list while KillAll is working through it,
    // raises the despawn event once and pays 10 experience, 30 for the three.
    spawner->KillAll();
    EXPECT_EQ(despawned, 3);
    EXPECT_TRUE(spawner->Zombies().empty());
    EXPECT_EQ(Xp(), xp + 30);

    spawner->Spawn();
    spawner->Spawn();
    EXPECT_EQ(spawner->Zombies().size(), 6u) << "waves add up; the pool grows while bodies are out";
}

// The second spawner is built by hand, so it gets its factory through Construct and its single
// point directly. It shares the arena's pool.
TEST_F(ZombieArena, SpawnListenersSeeTheZombieBeforeItIsPlacedAndARandomTurnIsAboutTheVerticalOnly) {
    Engine::GameObject& object = world->CreateObject("Second Spawner");
    Engine::GameObject& point = world->CreateObject("Point", &object.GetTransform());
    point.GetTransform().SetPositionAndRotation({-10, 0, -12}, Engine::Math::AngleAxis(30, Engine::Math::kUp));
    auto& second = object.AddComponent<ZombieSpawner>();
    second.Construct(Factory());
    second._spawnPoints.emplace_back(&point.GetTransform());
    second._randomizeRotation = true;
    // Taken inside the listener: more than a metre from the point means the zombie is not placed
    // yet, so a spawn listener cannot rely on its position.
    float distanceAtSpawn = 0;
    auto seen = second.OnSpawnE.SubscribeScoped(
        [&](Zombie& z) { distanceAtSpawn = glm::distance(z.GetTransform().Position(), point.GetTransform().Position()); });
    second.Spawn();
    ASSERT_EQ(second.Zombies().size(), 1u);
    Zombie& zombie = *second.Zombies()[0];
    EXPECT_GT(distanceAtSpawn, 1.0f);
    EXPECT_LT(glm::distance(zombie.GetTransform().Position(), point.GetTransform().Position()), 0.05f);
    // A random turn about any other axis would tilt its up vector and bring the dot product below
    // 1.
    EXPECT_NEAR(glm::dot(zombie.GetTransform().Up(), Engine::Math::kUp), 1.0f, 1e-5f);

    // The spawner goes first: its zombie's later death reaches nobody.
    world->Destroy(&object);
    world->Step(kFrame);
    // Counted after the spawner is gone, so only a despawn caused by the later death could change
    // it. The death itself is still traced.
    const int despawns = Count("spawner.despawn");
    zombie.Health().Kill();
    EXPECT_EQ(Count("spawner.despawn"), despawns);
    EXPECT_EQ(Count("zombie.death"), 1);
}

// Unloading takes the zombies away without killing them, so it must pay no experience and trace no
// death. The total stays readable after the load because it comes from a static.
TEST_F(ZombieArena, LeavingTheLevelCountsNoKills) {
    const int xp = Xp();
    world->Module<Engine::SceneManager>().LoadSceneNow("levels/first.json");
    world->Step(kFrame);
    EXPECT_EQ(Count("spawner.despawn"), 0);
    EXPECT_EQ(Count("zombie.death"), 0);
    EXPECT_EQ(Xp(), xp);
}

// ---- Content errors -----------------------------------------------------------------------------

TEST_F(ZombieArena, ALevelInstallerRefusesANegativePoolAndMakesNoZombieWithoutTemplates) {
    // The object's name matters here: the error below has to quote it.
    Engine::GameObject& object = world->CreateObject("Bare Level");
    auto& installer = object.AddComponent<Installers::LevelInstaller>();
    installer._zombiePoolCapacity = -1;
    EXPECT_THROW(installer.OnValidate(), std::invalid_argument);
    // Caught by hand instead of with EXPECT_THROW so that the message can be read; it has to name
    // the component, the object and the empty field.
    try {
        installer.ZombieTemplate();
        ADD_FAILURE() << "no templates, yet a zombie";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("LevelInstaller on \"Bare Level\": _zombieTemplates is empty"),
                  std::string::npos);
    }
}

}  // namespace
