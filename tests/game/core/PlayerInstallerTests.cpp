/*
 * Builds a small level with a player in it, wires it through project, scene and object contexts,
 * and checks which movement controller results and how the wired parts behave. ProjectSide
 * supplies the project bindings, and PlayerRig::Wire fills the settings, installs the project,
 * builds the objects and installs the scene, in that order; the tests then read the rig. Wiring
 * also sets GameInstaller::PlayerLeveling and Player::PlayerStats, which are static and shared by
 * the whole process, so two rigs must not live at the same time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/di/Contexts.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/services/Haptics.h"
#include "game/combat/CombatAnimationObserver.h"
#include "game/combat/Weapon.h"
#include "game/core/GameInstaller.h"
#include "game/core/PlayerInstaller.h"
#include "game/movement/Controllers/JoystickMovementController.h"
#include "game/movement/Controllers/KeyboardMouseMovementController.h"
#include "game/progression/PlayerLeveling.h"

using namespace Velkor;
using Engine::Vector2;
using Engine::Vector3;
using Installers::PlayerSettings;
using ControlType = PlayerSettings::ControlType;

namespace {

// The project's side of the player's container: the settings records moved into every container
// below, the "PlayerStats" copy, the device facts and haptics. Outlives the world.
struct ProjectSide : Engine::DI::Installer {
    PlayerSettings settings;
    Installers::PlayerMovementSettings movement;
    Installers::VitalPlayerSettings vital;
    Installers::PlayerLevelingSettings leveling;
    Installers::PlayerCombatSettings combat;
    Installers::ZombieSettings zombies;
    Installers::PlayerInteractableSettings interactable;
    // The base values behind the named binding. Wire fills them before the project is installed,
    // so that the bound copy starts from them.
    StatsSystem::Stats baseStats;
    // Empty until Wire knows whether the run counts as inside the editor. InstallBindings
    // dereferences it unchecked, so it must be filled before the project is installed.
    std::optional<Engine::FixedDeviceFacts> device;
    Engine::RecordingHaptics haptics;

    void InstallBindings(Engine::DI::Container& c) override {
        // Bound under a name, so it has to be resolved with that same name. Player::PlayerStats is
        // expected to point at this one copy.
        c.Bind<StatsSystem::Stats>("PlayerStats").FromCopyOf(baseStats);
        c.Bind<PlayerSettings>().FromInstance(settings).MoveIntoSubContainers();
        // The record is bound as the instance itself: initialising the player writes StayHeight
        // into this very member, and the second test reads it back from here.
        c.Bind<Installers::PlayerMovementSettings>().FromInstance(movement).MoveIntoSubContainers();
        c.Bind<Installers::VitalPlayerSettings>().FromInstance(vital).MoveIntoSubContainers();
        c.Bind<Installers::PlayerLevelingSettings>().FromInstance(leveling).MoveIntoSubContainers();
        c.Bind<Installers::PlayerCombatSettings>().FromInstance(combat).MoveIntoSubContainers();
        c.Bind<Installers::ZombieSettings>().FromInstance(zombies).MoveIntoSubContainers();
        c.Bind<Installers::PlayerInteractableSettings>().FromInstance(interactable).MoveIntoSubContainers();
        c.Bind<Engine::IDeviceFacts>().FromInstance(*device);
        c.Bind<Engine::IHaptics>().FromInstance(haptics);
    }
};

struct PlayerRig {
    // Declared ahead of the world, because members are destroyed in reverse order and the world's
    // containers refer to these records.
    ProjectSide project;
    PlayerLeveling leveling;
    std::unique_ptr<Engine::World> world;
    // Owned by the world, as is the player below. Both are null until Wire has run and dangle once
    // the world is reset.
    Engine::GameObject* root = nullptr;
    EntitySystem::Player* player = nullptr;

    // The world goes first, so that its objects are torn down while the leveling and stats
    // pointers still hold. Clearing the pointers afterwards keeps the next test from seeing
    // addresses of a rig that is gone.
    ~PlayerRig() {
        world.reset();
        GameInstaller::PlayerLeveling = nullptr;
        EntitySystem::Player::PlayerStats = nullptr;
    }

    // The player's object in a level, wired with the level, then woken.
    void Wire(bool insideEditor, ControlType type) {
        // The values from here down to the leveling pointer have to be in place before
        // InstallProject, which runs the bindings that hand them out.
        project.settings.ControllerType = type;
        project.device.emplace(4096, insideEditor);
        project.baseStats.SetMoveSpeed(StatsSystem::Stat(5.0f));
        project.baseStats.SetMaxHealth(StatsSystem::Stat(100.0f));
        // A mask, where SetLayer on the floor takes an index: bit 8 selects the layer the floor is
        // put on.
        project.movement.CollideLayer = Engine::LayerBit(8);
        leveling.Initialize(project.leveling);
        GameInstaller::PlayerLeveling = &leveling;
        world = std::make_unique<Engine::World>();
        std::vector<Engine::InputAxis> axes;
        for (const char* name : {"Horizontal", "RightHorizontal", "RightVertical", "Jump", "Crouch", "Mouse X", "Mouse Y"})
            axes.push_back(Engine::InputAxis{.name = name});
        // Inverted, so a stick pushed up, which the device gives as -1, reads as +1 and moves the
        // player forward along z.
        axes.push_back(Engine::InputAxis{.name = "Vertical", .type = Engine::InputAxis::Type::Gamepad,
                                         .gamepadAxis = Engine::GamepadAxis::LeftY, .invert = true});
        world->Module<Engine::Input>().SetAxes(std::move(axes));
        auto& contexts = world->Module<Engine::DI::Contexts>();
        // Install registers the project's installer and InstallProject runs it. The scene's
        // containers take their moved settings from the project, so this comes before
        // InstallScene.
        contexts.Project().Install(project);
        contexts.InstallProject();

        // A level scene with a context of its own: the settings are moved into its container.
        Engine::Scene& scene = world->CreateScene("Yard", "levels/yard.json", 1);
        world->SetActiveScene(scene);
        world->CreateObject("Context").AddComponent<Engine::DI::SceneContext>();
        Engine::GameObject& floor = world->CreateObject("Floor");
        floor.SetLayer(8);
        // The box is one unit thick and centred at -0.5, which puts its top face at height 0, just
        // below the player's start.
        floor.GetTransform().SetPosition(Vector3(0, -0.5f, 0));
        floor.AddComponent<Engine::BoxCollider>().SetSize(Vector3(50, 1, 50));

        root = &world->CreateObject("Player");
        root->GetTransform().SetPosition(Vector3(0, 0.08f, 0));
        // The height of 1.8 is expected again as StayHeight once the player has been initialised.
        root->AddComponent<Engine::CharacterController>().SetDimensions(1.8f, Vector3(0, 1, 0), 0.4f);
        player = &root->AddComponent<EntitySystem::Player>();
        Engine::GameObject& head = world->CreateObject("Head", &root->GetTransform());
        head.GetTransform().SetLocalPosition(Vector3(0, 1.6f, 0));
        Engine::GameObject& view = world->CreateObject("View", &root->GetTransform());
        Engine::GameObject& arms = world->CreateObject("Arms", &view.GetTransform());
        arms.AddComponent<CombatSystem::CombatAnimationObserver>();
        // Id 0 marks the weapon the player is expected to start with; the second test finds it
        // through the Arms object.
        arms.AddComponent<CombatSystem::Weapon>().Id = 0;
        auto& installer = root->AddComponent<Installers::PlayerInstaller>();
        // These references are read while the scene is being installed, so they are assigned
        // before the installer is handed to the object context.
        installer._player = player;
        installer._playerHead = head;
        installer._playerView = view;
        root->AddComponent<Engine::DI::ObjectContext>().Installers.emplace_back(&installer);
        contexts.InstallScene(scene);
        world->ActivateScene(scene);
    }
};

// Inside the editor the setting picks the controller. Outside it the setting is ignored:
// KeyboardMouse ends in the same missing HUD error as Mobile does, which shows that the mobile
// controller was chosen. The value 7 belongs to no control type and must be refused with the
// number in the message.
TEST(PlayerInstaller, TheControllerFollowsTheSettingsOnlyInsideTheEditor) {
    struct Case {
        bool insideEditor;
        ControlType type;
        const char* controller;  // the component added, or the error expected
    };
    // This level has no HUD, so the mobile controller cannot be given its touch controls.
    for (const Case& c : {Case{true, ControlType::KeyboardMouse, "KeyboardMouseMovementController"},
                          Case{true, ControlType::Joystick, "JoystickMovementController"},
                          Case{true, ControlType::Mobile, "no HUD"},
                          Case{false, ControlType::KeyboardMouse, "no HUD"},
                          Case{true, static_cast<ControlType>(7), "out of range"}}) {
        SCOPED_TRACE(c.controller);
        // A new rig for each case, since a throwing Wire leaves it half built. It stands outside
        // the try block, so it is still alive while the handlers run, and its destructor resets
        // the static pointers before the next case.
        PlayerRig f;
        try {
            f.Wire(c.insideEditor, c.type);
            // A case that expects an error but wires without one fails at the name comparison
            // below, as no controller is called "no HUD".
            ASSERT_NE(f.player->MovementController(), nullptr);
            EXPECT_EQ(f.player->MovementController()->TypeName(), c.controller);
        } catch (const std::out_of_range& e) {
            // The handler first checks that this kind of error was the expected one, so a case
            // that fails in the wrong way shows up as a text mismatch.
            EXPECT_STREQ(c.controller, "out of range") << e.what();
            EXPECT_NE(std::string(e.what()).find("ControllerType is 7"), std::string::npos) << e.what();
        } catch (const Engine::InvalidOperation& e) {
            EXPECT_STREQ(c.controller, "no HUD") << e.what();
            EXPECT_NE(std::string(e.what()).find("GameUI"), std::string::npos) << e.what();
        }
    }
}

TEST(PlayerInstaller, TheWiredPlayerHoldsItsPartsAndMovesThroughItsContainer) {
    PlayerRig rig;
    // A reference to the owning pointer, which is still empty here and is filled by Wire. The root
    // and player pointers are plain copies and so are taken after Wire.
    auto& world = rig.world;
    auto& project = rig.project;
    rig.Wire(true, ControlType::Joystick);
    Engine::GameObject* root = rig.root;
    EntitySystem::Player* player = rig.player;
    auto* container = root->GetComponent<Engine::DI::ObjectContext>()->GetContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(EntitySystem::Player::PlayerStats,
              &world->Module<Engine::DI::Contexts>().Project().Resolve<StatsSystem::Stats>("PlayerStats"))
        << "the project's copy, not a copy of its own";
    EXPECT_EQ(&player->Stats(), EntitySystem::Player::PlayerStats);
    EXPECT_EQ(player->Head(), &root->GetTransform().Find("Head")->GetTransform());
    EXPECT_EQ(player->Body(), &root->GetTransform());
    EXPECT_EQ(player->View(), &root->GetTransform().Find("View")->GetGameObject());
    EXPECT_EQ(&container->Resolve<EntitySystem::Entity>(), player);
    EXPECT_EQ(player->Combat().CurrentWeapon()->GetGameObject().Name(), "Arms") << "the start weapon, Id 0";
    EXPECT_EQ(&container->Resolve<InteractableRaycaster>(), &player->InteractableRaycaster()) << "one raycaster, shared";
    EXPECT_FLOAT_EQ(project.movement.StayHeight, 1.8f) << "the core was initialised";
    EXPECT_FLOAT_EQ(player->Health().Value(), 100.0f);

    EntitySystem::Entity* died = nullptr;
    player->Health().OnDeath += [&](EntitySystem::Entity* e) { died = e; };
    world->Module<Engine::Input>().SetGamepadAxis(Engine::GamepadAxis::LeftY, -1.0f);  // pushed up
    // Sixty-one steps at speed 5 cover at most 5 * 61 / 60, about 5.08 units, which lies within
    // the tolerance of 0.1 around 5.
    for (int i = 0; i < 61; ++i) world->Step(1.0f / 60.0f);
    EXPECT_NEAR(root->GetTransform().Position().z, 5.0f, 0.1f) << "a second at running speed, ticked by the container";
    // Death has to reach both sides: the listener receives the dying entity, and the player's own
    // movement is switched off.
    player->Health().Kill();
    EXPECT_EQ(died, player);
    EXPECT_FALSE(player->Movement().Enabled);
}

}  // namespace
