/*
 * Checks when enemy health bars show, swap between main and second slider, and hide. The fixture
 * loads a real level, stops its zombies in front of the camera and gives each one a bar tied to a
 * group of the fixture's own. A test damages or kills a zombie, steps the world, and reads from
 * the sliders' active flags which one is showing. View times are measured in whole frames of 1/60
 * s, so the order and number of steps decide the outcome. The last test turns to the bars that the
 * level's own zombies carry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/di/Contexts.h"
#include "engine/ui/Controls.h"
#include "engine/ui/LookAtConstraint.h"
#include "engine/visual/Camera.h"
#include "game/entities/Player.h"
#include "game/entities/Zombie.h"
#include "game/entities/ZombieSpawner.h"
#include "game/vitals/EnemyProgressbar.h"
#include "game/vitals/Health.h"
#include "tests/game/entities/LevelRun.h"

using namespace Velkor;
using namespace Velkor::VitalSystem;
using Engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The shipped ZombieArena, the camera at the player's eyes looking along +Z, the three spawned
// zombies held still 4 m ahead, each given a bar (a canvas under an anchor 2.1 m above its feet
// with two sliders), and a bar group with a view time of 0.5 s.
struct Bars : ::testing::Test {
    std::unique_ptr<Testing::LevelRun> run;
    Engine::World* world = nullptr;
    EntitySystem::Player* player = nullptr;
    EnemyProgressbarGroup* group = nullptr;
    // Filled in the same loop as bars, so zombies[i] and bars[i] belong together, in the spawner's
    // order.
    std::vector<EntitySystem::Zombie*> zombies;
    std::vector<EnemyProgressbar*> bars;

    void SetUp() override {
        run = std::make_unique<Testing::LevelRun>("levels/tests/ZombieArena.json", "bars");
        world = &run->world;
        world->Step(kFrame);
        player = world->FindObjectOfType<EntitySystem::Player>();
        player->Combat().CurrentWeapon()->AttackDistance = 0.0f;  // the test does the hitting
        // The settings come from the container nearest the player, so the group works with the
        // values of the loaded level.
        Engine::DI::Container& level = world->Module<Engine::DI::Contexts>().NearestContainer(player->GetGameObject());
        group = &world->CreateObject("Bars").AddComponent<EnemyProgressbarGroup>();
        group->Construct(level.Resolve<Installers::PlayerMovementSettings>(), level.Resolve<Installers::PlayerCombatSettings>());
        const float xs[] = {-1.5f, 0.0f, 1.5f};
        int i = 0;
        for (EntitySystem::Zombie* zombie : world->FindObjectOfType<::ZombieSpawner>()->Zombies()) {
            // With the brain off and the path cleared, the zombie stays where it is warped to,
            // which keeps its bar in view.
            zombie->AI().SetEnabledBrain(false);
            zombie->Agent()->Warp({xs[i++], 0, 4});
            zombie->Agent()->ResetPath();
            zombies.push_back(zombie);
            // A child of the zombie, so the bar above it follows wherever the zombie is moved.
            Engine::GameObject& anchor = world->CreateObject("Bar anchor", &zombie->GetTransform());
            anchor.GetTransform().SetLocalPosition({0, 2.1f, 0});
            Engine::GameObject& canvas = world->CreateObject("Bar", &anchor.GetTransform());
            auto& bar = canvas.AddComponent<EnemyProgressbar>();
            bar._mainSlider = world->CreateObject("Main", &canvas.GetTransform()).AddComponent<Engine::Slider>();
            bar._secondSlider = world->CreateObject("Second", &canvas.GetTransform()).AddComponent<Engine::Slider>();
            bar.Construct(*group, *zombie);
            bars.push_back(&bar);
        }
        ASSERT_EQ(zombies.size(), 3u);
        world->Step(kFrame);
    }
    void Seconds(float seconds) {
        // Rounds to the nearest whole frame, because a quotient such as 0.2 s over 1/60 s may fall
        // just under 12 and would lose a frame if truncated.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world->Step(kFrame);
    }
    /// "main", "second" or "hidden".
    std::string Shown(int i) const {
        const bool main = bars[i]->_mainSlider->GetGameObject().ActiveSelf();
        const bool second = bars[i]->_secondSlider->GetGameObject().ActiveSelf();
        // Checked on every call, so each test that asks for a bar's state also tests that its two
        // sliders exclude each other.
        EXPECT_FALSE(main && second) << "never both";
        return main ? "main" : second ? "second" : "hidden";
    }
    void Hit(int i, float damage = 5.0f) { zombies[i]->Health().ApplyDamage(damage); }
};

TEST_F(Bars, TheLastHitIsTheMainBarAndEachHidesItsViewTimeAfterItsOwnHit) {
    EXPECT_EQ(Shown(0), "hidden") << "never hit";
    Hit(0);
    // Read without a step in between: the hit itself brings up the bar.
    EXPECT_EQ(Shown(0), "main");
    // A hit of 5 on a full health of 50 leaves 45.
    EXPECT_FLOAT_EQ(bars[0]->_mainSlider->Value(), 45.0f);
    EXPECT_FLOAT_EQ(bars[0]->_mainSlider->MaxValue(), 50.0f);
    Seconds(0.2f);
    Hit(2);
    world->Step(kFrame);
    EXPECT_EQ(Shown(2), "main");
    // The newer hit takes the main bar, and the earlier one moves to its second slider instead of
    // vanishing.
    EXPECT_EQ(Shown(0), "second");
    EXPECT_EQ(Shown(1), "hidden");
    Seconds(0.3f);  // A's hit 0.52 s ago
    EXPECT_EQ(Shown(0), "hidden");
    // This hit is 1 + 18 = 19 frames old, about 0.32 s, so it is still inside the 0.5 s view time.
    EXPECT_EQ(Shown(2), "main");
    // Rounds to 13 frames, which makes the second hit 32 frames old, about 0.53 s.
    Seconds(0.22f);
    EXPECT_EQ(Shown(2), "hidden");
    EXPECT_TRUE(group->Showed().empty());
}

TEST_F(Bars, ABarBehindTheCameraOrADeadEnemysBarHidesAtOnceAndAHiddenOneIsKeptOnce) {
    Hit(1);
    world->Step(kFrame);
    ASSERT_EQ(Shown(1), "main");
    // Half a turn about the up axis puts the zombies, which stand ahead at z = 4, behind the view.
    // The hit is only three frames old at the check, so the view time cannot be what hides the
    // bar.
    player->GetTransform().SetRotation(Engine::Math::AngleAxis(180, Engine::Math::kUp));
    world->Step(kFrame);
    world->Step(kFrame);
    EXPECT_EQ(Shown(1), "hidden") << "behind the camera";
    // Turned back so that the next hits happen in front of the camera again.
    player->GetTransform().SetRotation(Engine::Math::Identity());
    world->Step(kFrame);

    Hit(0);
    world->Step(kFrame);
    ASSERT_EQ(Shown(0), "main");
    // No step follows, so the bar must hide within the call. Its hit is one frame old, far from
    // timing out.
    zombies[0]->Health().Kill();
    EXPECT_EQ(Shown(0), "hidden") << "its death hides it";
    // A zombie whose bar has timed out is killed: its entry is hidden again, not added twice.
    Hit(2);
    Seconds(0.6f);
    ASSERT_EQ(Shown(2), "hidden");
    zombies[2]->Health().Kill();
    EXPECT_EQ(Shown(2), "hidden");
    const auto& hidden = group->Hidden();
    // A count of exactly one fails both for a duplicate entry and for an entry that was lost.
    EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(), [&](const auto* d) { return d->Bar.Get() == bars[2]; }), 1);
}

// The bars the zombie templates carry, wired to the level's own group. Shown, a bar faces the
// camera; hidden, it stops turning.
TEST_F(Bars, EveryShippedZombieCarriesABarAboveItsRootThatAHitShowsFacingTheCamera) {
    // A reference to the live transform, so each pass of the loop compares against where the
    // camera is at that moment.
    const Engine::Transform& eye = Engine::Camera::Main(*world)->GetTransform();
    std::vector<Engine::LookAtConstraint*> constraints;
    for (std::size_t i = 0; i < zombies.size(); ++i) {
        Engine::Transform* node = zombies[i]->GetTransform().Find("BarAnchor/Bar");
        ASSERT_TRUE(node) << zombies[i]->GetGameObject().Name();
        auto* bar = node->GetGameObject().GetComponent<EnemyProgressbar>();
        ASSERT_TRUE(bar);
        // The anchor the bar uses must be its direct parent, the node whose height is measured
        // next.
        EXPECT_EQ(&bar->Anchor(), node->Parent());
        EXPECT_NEAR(bar->Anchor().Position().y - zombies[i]->GetTransform().Position().y, 2.1f, 1e-3f);
        EXPECT_FALSE(bar->_mainSlider->GetGameObject().ActiveSelf()) << "hidden until hit";
        auto* constraint = node->GetGameObject().GetComponent<Engine::LookAtConstraint>();
        ASSERT_TRUE(constraint);
        constraints.push_back(constraint);
        EXPECT_FALSE(constraint->Enabled()) << "a hidden bar does not turn";
        Hit(static_cast<int>(i));
        world->Step(kFrame);
        // The crosshair may pick the fixture's own bar on the same zombie as the main one.
        EXPECT_TRUE(bar->_mainSlider->GetGameObject().ActiveSelf() || bar->_secondSlider->GetGameObject().ActiveSelf())
            << zombies[i]->GetGameObject().Name();
        // The main slider's value is compared even when the second slider is the one showing, so
        // it has to follow the health either way.
        EXPECT_FLOAT_EQ(bar->_mainSlider->Value(), zombies[i]->Health().Value());
        // The direction from the camera to the bar. The bar's forward has to point the same way,
        // away from the viewer, and a dot product above 0.9999 allows about 0.8 degrees of error.
        const Vector3 away = glm::normalize(node->Position() - eye.Position());
        EXPECT_GT(glm::dot(node->Forward(), away), 0.9999f) << "faces the camera in the frame it shows";
    }
    // The last zombie was hit most recently and the others have waited longer, so one wait covers
    // them all.
    Seconds(0.6f);
    for (const Engine::LookAtConstraint* constraint : constraints) EXPECT_FALSE(constraint->Enabled()) << "timed out";
}

}  // namespace
