/*
 * Builds a small scene in code: coloured primitives, a light, a particle fountain, a main camera
 * and a rig that input flies. BuildDemoScene creates and activates it, and three local components
 * then do the work: one spins the blue box, one turns input into the rig's pose on each update,
 * one offers debug commands. Those commands reach the spinner through a reference to the blue box,
 * and make new boxes with the same helper as the fixed shapes. Subscriptions are made on enable
 * and dropped on disable.
 */
#include "app/DemoScene.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/services/DebugCommands.h"
#include "engine/trace/Trace.h"
#include "engine/visual/Camera.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/Renderers.h"
#include "engine/visual/Screen.h"

namespace Velkor::App {
namespace {
using namespace Engine;

Color ToColor(const float (&c)[3]) { return {c[0], c[1], c[2], 1.0f}; }

/// Turns about Y at a steady rate.
class Spinner final : public Cloneable<Spinner> {
public:
    std::string TypeName() const override { return "Spinner"; }
    float DegreesPerSecond = 45.0f;
    // Scaled by the frame time, so the speed does not depend on the frame rate: 45 degrees a
    // second is a full turn in 8 seconds.
    void Update() override { GetTransform().Rotate({0.0f, DegreesPerSecond * GetWorld().GetTime().DeltaTime(), 0.0f}); }
};

/// Flies the rig: the movement axes move it in the view's plane, "Jump" and "Crouch" lift and
/// lower it, the mouse (cursor locked with H), the right stick or a finger dragged turn it.
class FlyCamera final : public Cloneable<FlyCamera> {
public:
    std::string TypeName() const override { return "FlyCamera"; }
    float Speed = 4.0f;
    float Pitch = 12.0f;
    float Yaw = 0.0f;

    FlyCamera() = default;
    // m_touch is left out of the copy: its callback captures the original's `this`, so a clone
    // makes its own subscription in OnEnable.
    FlyCamera(const FlyCamera& other) : Cloneable(other), Speed(other.Speed), Pitch(other.Pitch), Yaw(other.Yaw) {}

    void OnEnable() override {
        m_touch = GetWorld().Module<Input>().OnPointerMove.SubscribeScoped([this](const PointerEvent& e) {
            // A drag over the screen's height turns half a turn; dragging up looks up.
            const auto h = static_cast<float>(GetWorld().Module<Screen>().Height());
            // Both directions divide by the height, so equal drags turn equally on any aspect
            // ratio: 270 pixels on a screen 1080 high turn 45 degrees. Pitch may leave its range
            // here; Update clamps it before use.
            Yaw += e.delta.x / h * 180.0f;
            Pitch -= e.delta.y / h * 180.0f;
        });
    }
    void OnDisable() override { m_touch.Disconnect(); }

    void Update() override {
        Input& input = GetWorld().Module<Input>();
        const float dt = GetWorld().GetTime().DeltaTime();
        if (input.GetKeyDown(KeyCode::H)) {
            const bool lock = input.CursorLockState() != CursorLockMode::Locked;
            input.SetCursorLockState(lock ? CursorLockMode::Locked : CursorLockMode::None);
            input.SetCursorVisible(!lock);
            GetWorld().Module<Trace>().Write("demo.cursor", {{"locked", lock}});
        }
        if (input.CursorLockState() == CursorLockMode::Locked) {
            Yaw += input.GetAxis("Mouse X") * 2.0f;
            Pitch -= input.GetAxis("Mouse Y") * 2.0f;  // mouse up looks up: a negative pitch
        }
        // The stick sets a turn rate, hence dt: held at 1 it turns 120 degrees a second, or 2
        // degrees in a 1/60 s frame. The mouse turn above is not scaled by dt.
        Yaw += input.GetAxis("RightHorizontal") * 120.0f * dt;
        Pitch += input.GetAxis("RightVertical") * 120.0f * dt;  // stick pulled down looks down
        // Stopping short of 90 keeps a horizontal part in the view direction; straight up or down,
        // its projection below would have no length to normalise.
        Pitch = Math::Clamp(Pitch, -89.0f, 89.0f);
        const Quaternion rotation = Math::Euler(Pitch, Yaw, 0.0f);

        const float speed = Speed * (input.GetKey(KeyCode::LeftShift) ? 2.5f : 1.0f);
        // Flattened and then normalised, so that looking down neither sinks the rig nor slows it.
        // `right` needs no flattening, because the rotation has no roll.
        const Vector3 forward = Math::SafeNormalize(Math::ProjectOnPlane(rotation * Math::kForward, Math::kUp));
        const Vector3 right = rotation * Math::kRight;
        const float lift = (input.GetButton("Jump") ? 1.0f : 0.0f) - (input.GetButton("Crouch") ? 1.0f : 0.0f);
        const Vector3 move =
            right * input.GetAxis("Horizontal") + forward * input.GetAxis("Vertical") + Math::kUp * lift;
        Transform& t = GetTransform();
        t.SetPositionAndRotation(t.Position() + move * speed * dt, rotation);
    }

private:
    ScopedConnection m_touch;
};

// Declared ahead of its definition because SpawnBox, inside the class below, calls it.
GameObject& Shape(World& world, const char* name, PrimitiveType mesh, const Vector3& position, const Vector3& scale,
                  const Color& color);

/// The demo's debug commands, offered while it is enabled: "SpawnBox" drops a box of a random
/// colour somewhere on the floor, "ToggleSpin" stops or starts the blue box.
class DemoCommands final : public Cloneable<DemoCommands> {
public:
    std::string TypeName() const override { return "DemoCommands"; }
    Ref<GameObject> SpinTarget;  ///< the object whose Spinner "ToggleSpin" switches

    DemoCommands() = default;
    DemoCommands(const DemoCommands& other) : Cloneable(other), SpinTarget(other.SpinTarget) {}

    void OnEnable() override {
        DebugCommands& commands = GetWorld().Module<DebugCommands>();
        m_spawn = commands.Add("SpawnBox", [this] { SpawnBox(); });
        m_spin = commands.Add("ToggleSpin", [this] { ToggleSpin(); });
    }
    void OnDisable() override {
        m_spawn.Disconnect();
        m_spin.Disconnect();
    }

private:
    void SpawnBox() {
        World& world = GetWorld();
        Random& random = world.GetRandom();
        // The height is half of the unit cube's, which rests it on the floor at y = 0. The draws
        // come from the world's generator, which Session::Prepare seeds with --seed.
        const Vector3 at(random.Range(-8.0f, 8.0f), 0.5f, random.Range(-4.0f, 10.0f));
        const Color color{random.Value(), random.Value(), random.Value(), 1.0f};
        GameObject& box = Shape(world, "Spawned Box", PrimitiveType::Cube, at, {1, 1, 1}, color);
        world.Module<Trace>().Write(
            "demo.spawn",
            {{"name", box.Name()}, {"position", {at.x, at.y, at.z}}, {"color", {color.r, color.g, color.b}}});
    }
    void ToggleSpin() {
        // Nothing is switched or traced when the reference is empty or the object has no Spinner.
        if (!SpinTarget) return;
        auto* spinner = SpinTarget->GetComponent<Spinner>();
        if (!spinner) return;
        spinner->SetEnabled(!spinner->Enabled());
        GetWorld().Module<Trace>().Write("demo.spin", {{"enabled", spinner->Enabled()}});
    }

    ScopedConnection m_spawn;
    ScopedConnection m_spin;
};

// Each call makes its own Material, so recolouring one shape leaves the others alone. The name
// serves both the object and its material.
GameObject& Shape(World& world, const char* name, PrimitiveType mesh, const Vector3& position, const Vector3& scale,
                  const Color& color) {
    GameObject& go = world.CreateObject(name);
    go.GetTransform().SetPosition(position);
    go.GetTransform().SetLocalScale(scale);
    auto& renderer = go.AddComponent<MeshRenderer>();
    renderer.Mesh = mesh;
    renderer.SetSharedMaterial(std::make_shared<Material>(std::string(name), color));
    return go;
}

}  // namespace

Scene& BuildDemoScene(World& world) {
    Scene& scene = world.CreateScene("Demo", "", -1);
    world.SetActiveScene(scene);
    Trace& trace = world.Module<Trace>();
    trace.Write(
        "scene.load",
        {{"name", scene.Name()}, {"path", scene.Path()}, {"buildIndex", scene.BuildIndex()}, {"source", "built in"}});

    GameObject& camera = world.CreateObject("Main Camera");
    camera.SetTag(std::string(Camera::kMainCameraTag));
    camera.AddComponent<Camera>().SetClipPlanes(0.1f, 200.0f);

    GameObject& rig = world.CreateObject("Camera Rig");
    // The pitch of 12 and yaw of 0 repeat FlyCamera's defaults, because its Update overwrites this
    // rotation from its own fields; change one without the other and the view jumps.
    rig.GetTransform().SetPositionAndRotation({0.0f, 3.0f, -9.0f}, Math::Euler(12.0f, 0.0f, 0.0f));
    rig.AddComponent<CameraRig>().SetFieldOfView(60.0f);
    rig.AddComponent<FlyCamera>();

    GameObject& sun = world.CreateObject("Sun");
    sun.GetTransform().SetRotation(Math::Euler(50.0f, -30.0f, 0.0f));
    sun.AddComponent<Light>().Intensity = 0.9f;

    Shape(world, "Floor", PrimitiveType::Plane, {0, 0, 0}, {3, 1, 3}, {0.46f, 0.48f, 0.5f, 1});
    Shape(world, "Red Box", PrimitiveType::Cube, {-3.0f, 0.75f, 0.5f}, {1.5f, 1.5f, 1.5f}, ToColor(DemoColors::kRed));
    Shape(world, "Green Box", PrimitiveType::Cube, {0.0f, 1.0f, 3.0f}, {2, 2, 2}, ToColor(DemoColors::kGreen));
    GameObject& blueBox =
        Shape(world, "Blue Box", PrimitiveType::Cube, {3.0f, 0.75f, 0.5f}, {1.5f, 1.5f, 1.5f}, ToColor(DemoColors::kBlue));
    blueBox.AddComponent<Spinner>();
    Shape(world, "Yellow Ball", PrimitiveType::Sphere, {-1.2f, 0.6f, -2.5f}, {1.2f, 1.2f, 1.2f},
          ToColor(DemoColors::kYellow));
    Shape(world, "Orange Capsule", PrimitiveType::Capsule, {1.5f, 1.0f, -2.0f}, {0.8f, 1, 0.8f},
          {0.95f, 0.5f, 0.1f, 1});
    Shape(world, "Purple Pillar", PrimitiveType::Cylinder, {6.0f, 1.5f, 5.0f}, {1, 1.5f, 1}, {0.55f, 0.25f, 0.7f, 1});

    GameObject& fountain = world.CreateObject("Fountain");
    // Just above the green box, whose top is at 1 + 2 / 2 = 2. A pitch of -90 turns forward
    // straight up, so the cone sprays upwards.
    fountain.GetTransform().SetPositionAndRotation({0.0f, 2.05f, 3.0f}, Math::Euler(-90.0f, 0.0f, 0.0f));
    auto& particles = fountain.AddComponent<ParticleSystem>();
    ParticleSettings& s = particles.Settings;
    s.startLifetime = {1.2f, 1.8f};
    s.startSpeed = {3.0f, 4.5f};
    s.startSize = {0.15f, 0.3f};
    s.startColor = {0.7f, 0.9f, 1.0f, 0.9f};
    s.gravityModifier = 0.6f;
    s.rateOverTime = 60.0f;
    s.coneAngle = 18.0f;
    s.coneRadius = 0.2f;
    // At 60 a second, each living at most 1.8 s, about 108 particles are alive at once, well under
    // this cap.
    s.maxParticles = 400;
    s.worldSpace = true;

    world.CreateObject("Debug Commands").AddComponent<DemoCommands>().SpinTarget = Ref<GameObject>(&blueBox);

    // Activated last, when the objects above have their components and settings.
    world.ActivateScene(scene);
    trace.Write("scene.activate", {{"name", scene.Name()}, {"buildIndex", scene.BuildIndex()}});

    return scene;
}

}  // namespace Velkor::App
