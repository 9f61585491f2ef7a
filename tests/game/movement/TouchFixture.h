/*
 * Builds a player rig that tests steer with simulated fingers. The constructor sets the screen
 * size, makes a camera and a floor, then wires the player and the HUD while both root objects are
 * held. It releases the player before the HUD and attaches listeners that record stick moves, look
 * moves and jump presses. Tests send finger events through Down, Drag and Up, then read the
 * recorded values or the movement objects. TouchFixture puts the rig under gtest and steps one
 * frame before the test body.
 */
#pragma once
// The player of MovementFixture wired by hand, with the real MobileMovementController, and a HUD on
// a screen canvas built in code. At 1920 × 1080 a canvas unit is a pixel:
//   joystick area  x 0 – 864,    y 0 – 864   (anchors (0, 0)–(0.45, 0.8)); ring 200, knob 100
//   look area      x 864 – 1920, y 0 – 1080  (covers both buttons)
//   jump           x 1670 – 1860, y 60 – 250
//   crouch         x 1480 – 1630, y 50 – 200
//   interact       x 1680 – 1830, y 300 – 450 (hidden until shown)

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/services/Haptics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"
#include "game/entities/Player.h"
#include "game/movement/Controllers/MobileMovementController.h"
#include "game/movement/TouchControls.h"
#include "game/ui/GameUI.h"
#include "game/ui/UISelector.h"
#include "tests/game/movement/MovementFixture.h"

namespace Velkor::Testing {

// The base is constructed before these members, so world is ready when input and ui are bound to
// its modules. On destruction the members go first, while the objects created in world still
// exist. That is why the destructor hides the HUD before any member is gone.
struct TouchRig : MovementRig {
    Engine::Input& input = world.Module<Engine::Input>();
    Engine::UISystem& ui = world.Module<Engine::UISystem>();
    VitalSystem::Health health;
    Engine::RecordingHaptics haptics;
    Installers::VitalPlayerSettings vital;
    VitalSystem::FallDamage fallDamage;
    Installers::PlayerCombatSettings combatSettings;
    Installers::ZombieSettings zombieSettings;
    CombatSystem::PlayerCombat combat;
    Installers::PlayerInteractableSettings interactableSettings;
    InteractableRaycaster raycaster;
    UISelector selector;
    EntitySystem::Player* player = nullptr;
    Movement::Controllers::MobileMovementController* controller = nullptr;
    Engine::GameObject* hud = nullptr;
    UI::GameUI* gameUI = nullptr;
    Engine::GameObject* touch = nullptr;
    UI::FPSController* controls = nullptr;
    UI::Joystick* joystick = nullptr;
    UI::SwipeLook* look = nullptr;
    UI::CustomButton* jump = nullptr;
    UI::CustomButton* crouch = nullptr;
    UI::CustomButton* interact = nullptr;
    std::vector<Vector2> moves, looks;
    int jumps = 0;

    explicit TouchRig(int width = 1920, int height = 1080) {
        // Set before the canvas is built. The pixel ranges listed at the top hold only for the
        // default size.
        world.Module<Engine::Screen>().SetSize(width, height);
        Engine::GameObject& camera = world.CreateObject("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<Engine::Camera>();
        Box(Vector3(0, -0.5f, 0), Vector3(200, 1, 200));
        Start();
        BuildPlayer();
        BuildHUD();
        // Both objects stay held until here, so the wiring is finished before either is let go.
        // The last link, the controller's Construct with gameUI, is made at the end of BuildHUD.
        world.Release(bodyObject);
        world.Release(*hud);
        // The listeners are attached after both releases, so the lists hold nothing the controls
        // may report while they start up. They capture this, so the rig must stay where it was
        // constructed.
        joystick->OnValueChanged += [this](Vector2 v) { moves.push_back(v); };
        look->OnValueChanged += [this](Vector2 v) { looks.push_back(v); };
        jump->OnPointerDown += [this] { ++jumps; };
    }

    // The HUD lets go of its fingers while the listeners and the core are still there.
    ~TouchRig() {
        if (hud) hud->SetActive(false);
    }

    // Must run before BuildHUD. The player and controller components are added first because
    // health and the player's own Construct take them as arguments. The controller is still
    // incomplete at the end: it needs gameUI, which in turn needs this player, so BuildHUD
    // finishes it.
    void BuildPlayer() {
        world.Hold(bodyObject);
        Engine::GameObject& view = world.CreateObject("View", &body);
        player = &bodyObject.AddComponent<EntitySystem::Player>();
        controller = &bodyObject.AddComponent<Movement::Controllers::MobileMovementController>();
        health.Construct(player, stats);
        fallDamage.Construct(stats, health, vital, movement, haptics);
        fallDamage.Initialize();
        // The qualified name picks the base class's Construct; the player's own, with the movement
        // and combat parts, follows once those parts are constructed.
        player->Entity::Construct(stats, health);
        world.CreateObject("Hands", &view.GetTransform()).AddComponent<CombatSystem::Weapon>();
        combat.Construct(head, body, combatSettings, zombieSettings, stats,
                         view.AddComponent<CombatSystem::CombatAnimationObserver>(), -1);
        raycaster.Construct(interactableSettings, head);
        player->Construct(movement, combat, fallDamage, raycaster, *controller, head, body, view);
    }

    // Position places the pivot relative to the anchors, and size is added to the span between
    // them. With equal anchors, size is therefore the full size; with spread anchors, a size of
    // zero fills the span. The joystick area, anchored from (0, 0) to (0.45, 0.8), gets 1920 ×
    // 0.45 = 864 by 1080 × 0.8 = 864.
    Engine::RectTransform& Rect(const std::string& name, Engine::GameObject& parent, Vector2 anchorMin,
                                Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
        Engine::GameObject& go = world.CreateObject(name, &parent.GetTransform());
        auto& rect = go.AddComponent<Engine::RectTransform>();
        rect.SetAnchorMin(anchorMin);
        rect.SetAnchorMax(anchorMax);
        rect.SetPivot(pivot);
        rect.SetAnchoredPosition(position);
        rect.SetSizeDelta(size);
        return rect;
    }
    // Anchor and pivot are both the bottom right corner, so position is the offset of the button's
    // own corner from that of the touch controls. Jump at (-60, 60) with size 190 ends at x 1920 -
    // 60 = 1860 and starts at 1670. Needs touch to be set.
    UI::CustomButton& Button(const std::string& name, Vector2 position, float size) {
        Engine::RectTransform& rect = Rect(name, *touch, {1, 0}, {1, 0}, {1, 0}, position, {size, size});
        rect.GetGameObject().AddComponent<Engine::Image>().SetRaycastTarget(false);
        return rect.GetGameObject().AddComponent<UI::CustomButton>();
    }

    // Uses the player and controller made by BuildPlayer. Widgets come first, then the references
    // between them, and last the chain from player to gameUI to controller.
    void BuildHUD() {
        hud = &world.CreateObject("HUD");
        world.Hold(*hud);
        hud->AddComponent<Engine::RectTransform>();
        hud->AddComponent<Engine::Canvas>();
        Engine::RectTransform& bar = Rect("Health", *hud, {0, 0}, {0, 0}, {0, 0}, {40, 40}, {420, 44});
        auto& slider = bar.GetGameObject().AddComponent<Engine::Slider>();
        auto& label = Rect("Label", bar.GetGameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                          .GetGameObject()
                          .AddComponent<Engine::Text>();
        // The two prompts share one place below the centre of the screen, and both start hidden.
        Engine::GameObject& usable =
            Rect("UsableVisual", *hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -70}, {200, 60}).GetGameObject();
        Engine::GameObject& pickable =
            Rect("PickableVisual", *hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -70}, {200, 60}).GetGameObject();
        usable.SetActive(false);
        pickable.SetActive(false);

        touch = &Rect("TouchControls", *hud, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}).GetGameObject();
        touch->AddComponent<Engine::Image>().SetColor(Engine::Color(1, 1, 1, 0));
        controls = &touch->AddComponent<UI::FPSController>();
        Engine::RectTransform& area =
            Rect("Joystick Area", *touch, {0, 0}, {0.45f, 0.8f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        // Ring and knob are both centred in the area, at (432, 432) on the default screen, so the
        // ring spans 332 to 532 and the knob 382 to 482 on each axis.
        Engine::RectTransform& ring =
            Rect("Ring", area.GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
        Engine::RectTransform& knob =
            Rect("Knob", area.GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
        joystick = &area.GetGameObject().AddComponent<UI::Joystick>();
        joystick->_joyBackground = ring;
        joystick->_joyHandle = knob;
        // Starts at the same 0.45 anchor where the joystick area ends, so the two meet at x 864
        // without overlapping.
        look = &Rect("Look Area", *touch, {0.45f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                    .GetGameObject()
                    .AddComponent<UI::SwipeLook>();
        jump = &Button("Jump", {-60, 60}, 190);
        crouch = &Button("Crouch", {-290, 50}, 150);
        interact = &Button("Interact", {-90, 300}, 150);
        interact->GetGameObject().SetActive(false);
        controls->Joystick = *joystick;
        controls->SwipeLook = *look;
        controls->JumpButton = *jump;
        controls->CrouchButton = *crouch;
        controls->InteractButtons = {*interact};
        touch->SetActive(false);  // authored hidden: the mobile controller shows it

        gameUI = &hud->AddComponent<UI::GameUI>();
        gameUI->SetPlayerHealthBar(&slider);
        gameUI->SetPlayerHealthLabel(&label);
        gameUI->SetUsableVisual(&usable);
        gameUI->SetPickableVisual(&pickable);
        gameUI->SetFPSController(controls);
        gameUI->Construct(*player);
        // The base part takes the movement and its settings first; the mobile part then takes
        // gameUI, which by now has its touch controls and its player.
        controller->MovementController::Construct(movement, settings);
        controller->Construct(*gameUI);
    }

    // A failed ASSERT returns only from this helper, not from the calling test, which carries on
    // with the failure recorded. In Drag it also skips the flush.
    void Down(int finger, Vector2 at) { ASSERT_TRUE(input.FingerDown(finger, at)); }
    /// A move delivered at once, as the end of a frame's input delivers the moves it gathered.
    void Drag(int finger, Vector2 to) {
        ASSERT_TRUE(input.FingerMove(finger, to));
        input.FlushPointerMoves();
    }
    void Up(int finger, Vector2 at) { ASSERT_TRUE(input.FingerUp(finger, at)); }
    // Forgets what the listeners recorded, so a test can count only what follows. Fingers that are
    // down and the player's state stay as they are.
    void Clear() {
        moves.clear();
        looks.clear();
        jumps = 0;
    }
};

// The rig is built with the default screen size when gtest constructs the fixture, anew for each
// test. A derived fixture that overrides SetUp has to call this one to keep the first frame.
struct TouchFixture : ::testing::Test, TouchRig {
    void SetUp() override { Frames(1); }
};

}  // namespace Velkor::Testing
