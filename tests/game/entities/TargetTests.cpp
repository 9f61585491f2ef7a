/*
 * Builds a small level around one target and checks what it logs, how it heals after its health
 * runs out, and where its health bar appears. The rig wires the target through nested contexts as
 * a level would: project first, then the scene with an optional player, then the target's own
 * container. One frame is stepped at the end, so a test starts with the bar already placed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/di/Contexts.h"
#include "engine/services/Log.h"
#include "engine/ui/UIDocument.h"
#include "engine/visual/Camera.h"
#include "game/core/TargetInstaller.h"
#include "game/entities/Target.h"

using namespace Velkor;
using Engine::Vector3;
using Engine::UIElements::DisplayStyle;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A player known to the level (never wired: the target only logs it).
struct LevelSide : Engine::DI::Installer {
    // Null means that no player is bound, which is the case the target reports as missing.
    EntitySystem::Player* player = nullptr;
    void InstallBindings(Engine::DI::Container& c) override {
        if (player) c.Bind<EntitySystem::Player>().FromInstance(*player);
    }
};

// A camera at the origin looking along +Z, a screen document, and a target 5 m ahead with a
// maximum health of `maxHealth`, wired through its own container.
struct TargetRig {
    StatsSystem::Stats stats;
    LevelSide level;
    std::unique_ptr<EntitySystem::Player> player;
    std::unique_ptr<Engine::World> world;
    Engine::Camera* camera = nullptr;
    Target* target = nullptr;

    explicit TargetRig(float maxHealth, bool withPlayer = false) {
        stats.SetMaxHealth(StatsSystem::Stat(maxHealth));
        if (withPlayer) {
            player = std::make_unique<EntitySystem::Player>();
            level.player = player.get();
        }
        // Created after the stats and the player, which the bindings refer to.
        world = std::make_unique<Engine::World>();
        auto& contexts = world->Module<Engine::DI::Contexts>();
        contexts.InstallProject();
        Engine::Scene& scene = world->CreateScene("Range", "levels/range.json", 1);
        world->SetActiveScene(scene);
        auto& sceneContext = world->CreateObject("Context").AddComponent<Engine::DI::SceneContext>();
        auto& levelInstaller = world->CreateObject("Level").AddComponent<LevelInstallerComponent>();
        levelInstaller.side = &level;
        // Installers must be in their contexts before InstallScene runs below, and the target's
        // document and camera must be assigned by then too.
        sceneContext.Installers.emplace_back(&levelInstaller);
        camera = &world->CreateObject("Camera").AddComponent<Engine::Camera>();
        auto& document = world->CreateObject("Screen").AddComponent<Engine::UIDocument>();

        Engine::GameObject& object = world->CreateObject("Dummy");
        object.GetTransform().SetPosition(Vector3(0, 0, 5));
        target = &object.AddComponent<Target>();
        target->_document = document;
        target->_camera = *camera;
        auto& installer = object.AddComponent<Installers::TargetInstaller>();
        installer._stats = stats;
        installer._target = *target;
        object.AddComponent<Engine::DI::ObjectContext>().Installers.emplace_back(&installer);
        contexts.InstallScene(scene);
        world->ActivateScene(scene);
        // The bar is placed during a frame, so without this step its style would not yet be filled
        // in.
        world->Step(kFrame);
    }
    // Takes the world down while the level side and the player that its container refers to still
    // exist.
    ~TargetRig() { world.reset(); }

    // Lets the plain installer above sit on a game object: it forwards the bindings and has no
    // fields to reflect.
    struct LevelInstallerComponent final : Engine::Reflected<>, Engine::DI::Installer {
        LevelSide* side = nullptr;
        void Reflect(Engine::FieldVisitor&) {}
        void InstallBindings(Engine::DI::Container& c) override { side->InstallBindings(c); }
    };

    bool BarShown() const { return target->Bar()->style.display != DisplayStyle::None; }
};

TEST(Target, LogsWhetherThePlayerIsMissing) {
    for (const bool withPlayer : {false, true}) {
        // Started before the rig, because the target writes its line while the rig is being built.
        // The text answers "is the player missing", so it reads "false" when one is bound.
        const Engine::LogCapture log;
        const TargetRig rig(100.0f, withPlayer);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, withPlayer ? "false" : "true")) << withPlayer;
        EXPECT_FALSE(log.Contains(Engine::LogLevel::Info, withPlayer ? "true" : "false")) << withPlayer;
    }
}

TEST(Target, EveryDropToZeroHealsItAndTheBarShowsTheHeal) {
    struct Case {
        float maxHealth;
        float shown;  // after the heal: 100, or the maximum if lower
    };
    // The heal gives at most 100: a target of 250 comes back with 100, and one of 60 with its full
    // 60.
    for (const Case& c : {Case{250.0f, 100.0f}, Case{60.0f, 60.0f}}) {
        TargetRig rig(c.maxHealth);
        VitalSystem::Health& health = rig.target->Health();
        EXPECT_FLOAT_EQ(rig.target->Bar()->value(), c.maxHealth) << "full before the first hit";
        health.ApplyDamage(10.0f);
        EXPECT_FLOAT_EQ(rig.target->Bar()->value(), c.maxHealth - 10.0f);
        EXPECT_FLOAT_EQ(rig.target->Bar()->highValue(), c.maxHealth);
        // The second round starts from the healed value and shows that the heal is not a one-time
        // event.
        for (int drop = 0; drop < 2; ++drop) {
            int deaths = 0;
            // The subscription ends with the loop's body, so the next round counts from 0 with a
            // single handler.
            const auto counted = health.OnDeath.SubscribeScoped([&](EntitySystem::Entity*) { ++deaths; });
            health.ApplyDamage(1000.0f);
            EXPECT_EQ(deaths, 1) << c.maxHealth << " drop " << drop;
            // No frame is stepped after the damage: the heal and the bar's update both happen
            // within the ApplyDamage call.
            EXPECT_FLOAT_EQ(health.Value(), c.shown) << c.maxHealth << " drop " << drop;
            EXPECT_FLOAT_EQ(rig.target->Bar()->value(), c.shown) << c.maxHealth << " drop " << drop;
        }
    }
}

TEST(Target, TheBarFollowsTheBoxAboveItAndHidesBehindTheCamera) {
    TargetRig rig(100.0f);
    ASSERT_TRUE(rig.target->Bar());
    EXPECT_TRUE(rig.BarShown());
    const Engine::Vector3 centre = rig.target->Box().center;
    EXPECT_NEAR(centre.y, 2.0f, 1e-4f) << "2 m above the target";
    // The target stands at x = 0 and the bar is 0.75 wide, so half of it is 0.375.
    EXPECT_NEAR(centre.x, -0.375f, 1e-4f) << "moved half the width to the left, so the bar is centred";
    const auto& style = rig.target->Bar()->style;
    // These style values are optional, so they are checked before being read below.
    ASSERT_TRUE(style.width && style.height && style.left && style.top);
    EXPECT_GT(style.width->value, 0.0f);
    // The box is 0.75 by 0.1, so a bar 75 wide would be 10 high, whatever the distance.
    EXPECT_NEAR(style.height->value, style.width->value * 0.1f / 0.75f, 1e-3f) << "keeps the bar's proportions";

    rig.camera->GetTransform().SetRotation(Engine::Math::LookRotation(Vector3(0, 0, -1)));
    // Turning the camera changes nothing by itself; the bar follows on the next frame.
    rig.world->Step(kFrame);
    EXPECT_FALSE(rig.BarShown()) << "behind the camera";
    rig.camera->GetTransform().SetRotation(Engine::Math::LookRotation(Vector3(0, 0, 1)));
    rig.world->Step(kFrame);
    EXPECT_TRUE(rig.BarShown()) << "turned back towards it";
}

}  // namespace
