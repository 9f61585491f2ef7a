/*
 * Checks how interactables, observers and route markers behave in a small scene loaded from JSON,
 * and how a raycaster picks the interactable a button press acts on. The Level tests write a build
 * list and one scene to a temporary folder, load it, step the world and look at which objects and
 * colliders are on. The raycaster tests build their scene in code: a frame steps the world and
 * then ticks the raycaster, and a press uses what the last tick found.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Log.h"
#include "game/signals/Interaction.h"
#include "game/signals/InteractableRaycaster.h"

using namespace Velkor;

namespace {

// One scene of the test's own, loaded from a content folder and stepped at 60 frames a second.
struct Level : ::testing::Test {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("velkor_interaction_" + std::to_string(getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine::World world;

    ~Level() override { std::filesystem::remove_all(root); }
    std::vector<std::string> Load(const std::string& objects) { return LoadInto(world, objects); }
    // Loads `objects` as scene 0 of a one-scene build list and returns each content error as
    // "pointer: message"; an empty list means no errors. A further call overwrites both files, so
    // one test can load several scenes in turn.
    std::vector<std::string> LoadInto(Engine::World& into, const std::string& objects) {
        std::filesystem::create_directories(root / "levels");
        std::ofstream(root / "build.json") << R"({"scenes": ["levels/a.json"]})";
        std::ofstream(root / "levels/a.json") << R"({"$type": "Scene", "objects": [)" + objects + "]}";
        into.Module<Engine::ContentLibrary>().SetRoot(root);
        const auto load = into.Module<Engine::SceneManager>().LoadSceneNow(0);
        std::vector<std::string> errors;
        for (const Engine::ContentError& e : load->Errors()) errors.push_back(e.pointer + ": " + e.message);
        return errors;
    }
    void Step(float seconds) {
        // Adding a half rounds to the nearest whole frame: 0.05 seconds gives 3 frames, 0.5 gives
        // 30 and 0.6 gives 36.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.Step(1.0f / 60.0f);
    }
    // Finds inactive objects too, so a test can look at one after it was switched off. The first
    // match wins; a missing name throws.
    Engine::GameObject& Named(std::string_view name) const {
        for (Engine::GameObject* go : world.Objects())
            if (go && go->Name() == name) return *go;
        throw std::runtime_error("no " + std::string(name));
    }
    // A kinematic box moved to `position`, as something walking in.
    Engine::GameObject& Visitor(const char* tag, Engine::Vector3 position) {
        Engine::GameObject& go = world.CreateObject("Visitor");
        go.SetTag(tag);
        go.GetTransform().SetPosition(position);
        go.AddComponent<Engine::BoxCollider>();
        go.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
        return go;
    }
};

TEST_F(Level, AnInteractableAuthoredDisabledHidesItsColliderUntilEnabled) {
    ASSERT_EQ(Load(R"({"name": "Lever", "components": [{"$type": "BoxCollider"}, {"$type": "Interactable", "$enabled": false, "Type": 1}]},
        {"name": "Lamp"},
        {"name": "Watch", "components": [{"$type": "InteractableObserver", "_listeningObject": {"$ref": "Lever"},
            "OnInteract": [{"target": {"$ref": "Lamp"}, "method": "SetActive", "argument": false}]}]})"),
              std::vector<std::string>{});
    Step(0.05f);
    auto& lever = *Named("Lever").GetComponent<Interactable>();
    Engine::Collider& collider = *Named("Lever").GetComponent<Engine::Collider>();
    EXPECT_FALSE(collider.Enabled());
    lever.SetEnabled(true);
    EXPECT_TRUE(collider.Enabled());
    lever.Interact();
    EXPECT_FALSE(Named("Lamp").ActiveSelf()) << "the observer's list ran";
    world.Destroy(&Named("Watch"));
    // The step lets the destruction finish. The lamp is then switched on by hand, so that its
    // staying on proves the observer's list did not run.
    Step(0.05f);
    Named("Lamp").SetActive(true);
    lever.Interact();  // the observer is gone: nothing calls it
    EXPECT_TRUE(Named("Lamp").ActiveSelf());
}

TEST_F(Level, RequirementsAreContentErrors) {
    // Each case breaks one rule and must give exactly one error, since the whole list is compared.
    // The marker case has its trigger collider, so only the finish object is missing. A failed
    // OnValidate is reported at the object, an empty required field at its component.
    const struct {
        const char* objects;
        const char* error;
    } cases[] = {
        {R"({"name": "A", "components": [{"$type": "Interactable"}]})",
         "/objects/0: OnValidate of Interactable failed: Interactable needs a collider on its object \"A\""},
        {R"({"name": "A", "components": [{"$type": "BoxCollider"}, {"$type": "Interactable", "Type": 3}]})",
         "/objects/0: OnValidate of Interactable failed: Type 3 is not 0 (None), 1 (Usable) or 2 (Pickable)"},
        {R"({"name": "A", "components": [{"$type": "BoxCollider"}, {"$type": "TriggerEnterObserver"}]})",
         "/objects/0: OnValidate of TriggerEnterObserver failed: TriggerEnterObserver needs a trigger collider on its "
         "object \"A\""},
        {R"({"name": "A", "components": [{"$type": "BoxCollider", "IsTrigger": true}, {"$type": "desablingMarkers", "isLast": true}]})",
         "/objects/0: OnValidate of desablingMarkers failed: a last marker (isLast) needs its finish object"},
        {R"({"name": "A", "components": [{"$type": "InteractableObserver"}]})",
         "/objects/0/components/0: field \"_listeningObject\" must not be empty"},
    };
    for (const auto& c : cases) {
        const Engine::LogCapture quiet;
        Engine::World fresh;
        EXPECT_EQ(LoadInto(fresh, c.objects), std::vector<std::string>{c.error}) << c.objects;
    }
}

TEST_F(Level, ARouteMarkerPassedByAnythingShowsTheNextAndArmsItselfASecondAfterItIsShown) {
    ASSERT_EQ(Load(R"({"name": "Marker", "transform": {"position": [0, 0, 5]}, "components": [
            {"$type": "BoxCollider", "IsTrigger": true, "$enabled": false},
            {"$type": "desablingMarkers", "nextTarget": {"$ref": "Next"}, "destroyTarget": {"$ref": "Sign"}}]},
        {"name": "Next", "active": false}, {"name": "Sign"})"),
              std::vector<std::string>{});
    Engine::GameObject& marker = Named("Marker");
    // The collider starts disabled. It must still be off after these 30 frames and on after 66,
    // which is 1.1 seconds.
    Step(0.5f);
    EXPECT_FALSE(marker.GetComponent<Engine::Collider>()->Enabled()) << "armed only after a second";
    Step(0.6f);
    ASSERT_TRUE(marker.GetComponent<Engine::Collider>()->Enabled());
    // Placed at the marker's own position, so the two boxes overlap. The tag separates two
    // effects: any visitor shows the next object, but this one must not remove the sign.
    Visitor("Untagged", {0.0f, 0.0f, 5.0f});
    Step(0.1f);
    EXPECT_TRUE(Named("Next").ActiveSelf());
    EXPECT_TRUE(Named("Sign").ActiveSelf()) << "not the player: the sign stays";
    EXPECT_FALSE(marker.ActiveSelf());
    // The collider goes off as the marker hides, so showing the marker again starts the one-second
    // wait afresh.
    EXPECT_FALSE(marker.GetComponent<Engine::Collider>()->Enabled());

    marker.SetActive(true);  // shown again, with the visitor still inside
    Step(0.5f);
    EXPECT_TRUE(marker.ActiveSelf()) << "it does not react before its second is over";
    // The visitor has not moved, so once the collider is armed around it, the marker reacts
    // without a new arrival.
    Step(0.6f);
    EXPECT_FALSE(marker.ActiveSelf());
}

}  // namespace

namespace {

// A head at the origin looking along +Z, and boxes placed in front of it.
struct RayScene {
    Engine::World world;
    Installers::PlayerInteractableSettings settings{.RayLength = 2.0f, .CollideLayer = 1 << 0 | 1 << 10};
    Engine::GameObject& head = world.CreateObject("Head");
    InteractableRaycaster raycaster;

    RayScene() {
        raycaster.Construct(settings, head.GetTransform());
        raycaster.Initialize();
    }
    Engine::GameObject& Box(const char* name, float z, int layer, bool trigger, bool interactable) {
        Engine::GameObject& go = world.CreateObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition({0, 0, z});
        auto& box = go.AddComponent<Engine::BoxCollider>();
        // The box is 0.2 deep and centred on z, so its near face lies at z - 0.1: a lever at 1.5
        // is hit at 1.4, while one at 2.6 starts at 2.5, past the ray's length of 2.
        box.SetSize({1, 1, 0.2f});
        box.SetIsTrigger(trigger);
        if (interactable) go.AddComponent<Interactable>().Type = Interactable::InteractableType::Usable;
        return go;
    }
    // The world steps first, so the ray is cast after the latest changes to objects and colliders
    // have been stepped.
    void Frame() {
        world.Step(1.0f / 60.0f);
        raycaster.Tick();
    }
};

}  // namespace

TEST(InteractableRaycaster, FindsOnlyTheNearestHitWithinReachOnItsLayers) {
    struct Blocker {
        float z;
        int layer;
        bool trigger;
    };
    // The nearest hit on a masked layer decides, interactable or not. A blocker at 1.0 is met at
    // 0.9, before the lever at 1.4, so on layer 0 it hides the lever even as a trigger, and the
    // find is null. On layer 8 the ray ignores it and reaches the lever.
    const struct {
        const char* name;
        float leverZ;
        int leverLayer;
        std::optional<Blocker> blocker;
        bool found;
    } cases[] = {
        {"in reach", 1.5f, 10, {}, true},
        {"beyond RayLength", 2.6f, 10, {}, false},
        {"on a layer outside the mask", 1.5f, 8, {}, false},
        {"behind a wall on a masked layer", 1.5f, 10, Blocker{1.0f, 0, false}, false},
        {"behind a trigger volume", 1.5f, 10, Blocker{1.0f, 0, true}, false},
        {"behind a wall on an unmasked layer", 1.5f, 10, Blocker{1.0f, 8, false}, true},
    };
    for (const auto& c : cases) {
        RayScene scene;
        Engine::GameObject& lever = scene.Box("Lever", c.leverZ, c.leverLayer, false, true);
        if (c.blocker) scene.Box("Blocker", c.blocker->z, c.blocker->layer, c.blocker->trigger, false);
        scene.Frame();
        EXPECT_EQ(scene.raycaster.LastInteractable(), c.found ? lever.GetComponent<Interactable>() : nullptr)
            << c.name;
    }
}

TEST(InteractableRaycaster, APressActsOnTheLastTickRaycasterListenersFirst) {
    RayScene scene;
    Engine::GameObject& lever = scene.Box("Lever", 1.5f, 10, false, true);
    auto& interactable = *lever.GetComponent<Interactable>();
    std::vector<std::string> calls;
    auto a = scene.raycaster.OnInteract.SubscribeScoped([&](Interactable& i) {
        calls.push_back(&i == &interactable ? "raycaster" : "raycaster with another");
    });
    auto b = interactable.OnInteract.SubscribeScoped([&] { calls.push_back("object"); });

    scene.raycaster.ButtonClicked();  // no tick yet: nothing in view
    EXPECT_TRUE(calls.empty());

    scene.Frame();
    scene.raycaster.ButtonClicked();
    EXPECT_EQ(calls, (std::vector<std::string>{"raycaster", "object"}));

    // Disabling switches the collider off: the next tick loses it, and a press then does nothing.
    interactable.SetEnabled(false);
    scene.raycaster.ButtonClicked();
    // Two calls from the earlier press and two from this one make four.
    EXPECT_EQ(calls.size(), 4u) << "the press acts on the last tick's find, without a new ray";
    scene.Frame();
    EXPECT_EQ(scene.raycaster.LastInteractable(), nullptr);

    interactable.SetEnabled(true);
    scene.Frame();
    ASSERT_EQ(scene.raycaster.LastInteractable(), &interactable);
    calls.clear();
    scene.world.Destroy(&lever);
    // Steps the world without a tick, so the raycaster's last find is the lever just destroyed.
    // The press has to notice that and call nobody.
    scene.world.Step(1.0f / 60.0f);
    scene.raycaster.ButtonClicked();  // destroyed before the next tick
    EXPECT_TRUE(calls.empty());
}
