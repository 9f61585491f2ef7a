/*
 * Checks how the interactable raycaster drives the HUD: what the ray hits decides which hint is
 * shown, whether the interact button is visible and what a press acts on. The fixture extends the
 * touch rig with boxes placed ahead of the player's head, and its Tick runs a world frame before
 * the raycaster's own tick. Initialize must come before the ticks, since it hides the button and
 * reports a HUD without touch controls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/services/Log.h"
#include "game/signals/InteractableRaycaster.h"
#include "tests/game/movement/TouchFixture.h"

using namespace Velkor;
using namespace Velkor::Testing;

namespace {

using Kind = Interactable::InteractableType;
constexpr int kPickupLayer = 10;
constexpr Vector2 kInteractButton{1755, 375};  // the centre of the fixture's interact button

// The touch rig's player looking along +Z at head height, its ray wired to the rig's HUD and ticked
// after every frame, as the player's container ticks it after the controllers' updates.
struct RayHud : TouchFixture {
    // Counts OnInteract events from the levers that Lever creates, so a test can tell a press that
    // reached its target from one that did nothing.
    int interactions = 0;

    void SetUp() override {
        TouchFixture::SetUp();
        interactableSettings.RayLength = 2.0f;
        interactableSettings.CollideLayer = Engine::LayerBit(0) | Engine::LayerBit(kPickupLayer);
        bodyObject.SetLayer(kSafeLayer);  // never on the ray's layers, as the shipped player
        raycaster.Construct(interactableSettings, head, gameUI);
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            raycaster.Tick();
        }
    }
    // `ahead` is the distance to the box's centre. The box is 0.2 deep, so the face the ray meets
    // is 0.1 nearer: 1.5 puts it at 1.4, within the reach of 2, and 2.6 puts it at 2.5, beyond it.
    Engine::GameObject& Box(const char* name, float ahead, int layer, bool trigger = false) {
        Engine::GameObject& go = world.CreateObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(head.Position() + Vector3(0, 0, ahead));
        auto& box = go.AddComponent<Engine::BoxCollider>();
        box.SetSize({1, 1, 0.2f});
        box.SetIsTrigger(trigger);
        return go;
    }
    // The event handler captures the fixture, so a lever must not raise its event after the
    // fixture is gone.
    Interactable& Lever(float ahead, Kind kind = Kind::Usable) {
        Engine::GameObject& go = Box("Lever", ahead, kPickupLayer);
        auto& lever = go.AddComponent<Interactable>();
        lever.Type = kind;
        lever.OnInteract += [this] { ++interactions; };
        return lever;
    }
    bool ButtonShown() const { return interact->GetGameObject().ActiveSelf(); }
    bool UsableShown() const { return gameUI->UsableVisual()->ActiveSelf(); }
    bool PickableShown() const { return gameUI->PickableVisual()->ActiveSelf(); }
    void TapInteractButton() {
        Down(3, kInteractButton);
        Up(3, kInteractButton);
    }
};

TEST_F(RayHud, TheHudShowsWhatTheNearestHitOnTheMaskedLayersIs) {
    struct Blocker {
        float ahead;
        int layer;
        bool trigger;
    };
    // Blockers stand at 1.0, nearer than the lever at 1.5. On a layer in the ray's mask a blocker
    // hides the lever even when it is a trigger; on a layer outside the mask the ray passes
    // through to the lever.
    const struct {
        const char* name;
        float leverAhead;
        Kind kind;
        std::optional<Blocker> blocker;
        bool usable, pickable, buttons;
    } cases[] = {
        {"a usable lever in reach", 1.5f, Kind::Usable, {}, true, false, true},
        {"a pickable one", 1.5f, Kind::Pickable, {}, false, true, true},
        {"a None interactable: buttons, no hint", 1.5f, Kind::None, {}, false, false, true},
        {"beyond RayLength", 2.6f, Kind::Usable, {}, false, false, false},
        {"behind a wall on a masked layer", 1.5f, Kind::Usable, Blocker{1.0f, 0, false}, false, false, false},
        {"behind a trigger volume on a masked layer", 1.5f, Kind::Usable, Blocker{1.0f, 0, true}, false, false, false},
        {"behind a wall the ray does not test", 1.5f, Kind::Usable, Blocker{1.0f, kGroundLayer, false}, true, false, true},
    };
    raycaster.Initialize();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Interactable& lever = Lever(c.leverAhead, c.kind);
        Engine::GameObject* blocker =
            c.blocker ? &Box("Blocker", c.blocker->ahead, c.blocker->layer, c.blocker->trigger) : nullptr;
        gameUI->UsableVisual()->SetActive(!c.usable);  // the tick sets both hints, changed or not
        gameUI->PickableVisual()->SetActive(!c.pickable);
        Tick();
        EXPECT_EQ(UsableShown(), c.usable);
        EXPECT_EQ(PickableShown(), c.pickable);
        EXPECT_EQ(ButtonShown(), c.buttons);
        // Removing both objects and ticking again checks that the view empties, and gives the next
        // case nothing left over to hit.
        world.Destroy(&lever.GetGameObject());
        if (blocker) world.Destroy(blocker);
        Tick();
        EXPECT_FALSE(UsableShown() || PickableShown() || ButtonShown()) << "gone, so nothing in view";
    }
}

TEST_F(RayHud, TheInteractButtonsStayHiddenUntilATickFindsSomethingAndTheirReleaseInteracts) {
    // Shown beforehand, so finding it hidden afterwards is the work of Initialize.
    interact->GetGameObject().SetActive(true);
    raycaster.Initialize();
    EXPECT_FALSE(ButtonShown()) << "hidden at initialization";
    Tick(2);
    EXPECT_FALSE(ButtonShown());

    Interactable& lever = Lever(1.5f);
    Tick(2);  // shown, then the button's first frame
    ASSERT_TRUE(ButtonShown());
    TapInteractButton();
    EXPECT_EQ(interactions, 1);

    // Disabled, the lever's collider is off: the next tick loses it and hides the button.
    lever.SetEnabled(false);
    Tick();
    EXPECT_FALSE(ButtonShown());
    EXPECT_FALSE(UsableShown());
    // The button is hidden now, so the click is made directly. With no target held, the count
    // stays at 1.
    raycaster.ButtonClicked();
    EXPECT_EQ(interactions, 1);

    // Destroyed between two ticks: the button still shows it, and a press does nothing.
    lever.SetEnabled(true);
    Tick(2);
    ASSERT_TRUE(ButtonShown());
    world.Destroy(&lever.GetGameObject());
    // A world frame without a raycaster tick: the lever is gone, but the raycaster has not looked
    // again and its button is still up.
    Frames(1);
    TapInteractButton();
    EXPECT_EQ(interactions, 1);
}

TEST_F(RayHud, AHudWithoutTouchControlsWarnsOnceAndTheKeyStillInteracts) {
    Engine::LogCapture log;
    // Must come before Initialize, which is where the missing controller is noticed and warned
    // about.
    gameUI->SetFPSController(nullptr);
    raycaster.Initialize();
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "the HUD on HUD has no FPSController"));
    Lever(1.5f);
    Tick();
    EXPECT_TRUE(UsableShown());
    // There are no touch controls to tap, so the click goes straight to the raycaster and still
    // reaches the lever.
    raycaster.ButtonClicked();
    EXPECT_EQ(interactions, 1);
    EXPECT_EQ(log.Lines().size(), 1u) << "nothing more while it ticks";
}

}  // namespace
