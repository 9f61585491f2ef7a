#pragma once
// A small world with helpers that build real geometry, stepped at the default fixed step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace PhysicsTesting {

using namespace Engine;

/// A world with helpers; a test that needs several fresh worlds (a table of scenes) makes one per
/// case.
struct PhysicsScene {
    World world;
    Physics& physics = Physics::Of(world);

    GameObject& Box(const std::string& name, const Vector3& position, const Vector3& size, int layer = 0) {
        GameObject& go = world.CreateObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(position);
        go.AddComponent<BoxCollider>().SetSize(size);
        return go;
    }
    GameObject& Sphere(const std::string& name, const Vector3& position, float radius, int layer = 0) {
        GameObject& go = world.CreateObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(position);
        go.AddComponent<SphereCollider>().SetRadius(radius);
        return go;
    }
    /// A 40 x 1 x 40 box whose top is at y = 0.
    GameObject& Floor() { return Box("floor", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}); }
    /// A character capsule standing at `feet` (its transform position is the bottom of the capsule).
    CharacterController& Character(const Vector3& feet, float height = 1.8f, float radius = 0.4f) {
        GameObject& go = world.CreateObject("player");
        go.SetLayer(3);
        go.GetTransform().SetPosition(feet);
        auto& cc = go.AddComponent<CharacterController>();
        cc.SetDimensions(height, {0.0f, 0.5f * height, 0.0f}, radius);
        return cc;
    }
    /// One frame holding exactly one fixed step.
    void FixedStep() { world.Step(world.GetTime().FixedDeltaTime()); }
};

struct PhysicsTest : PhysicsScene, ::testing::Test {};

/// Writes every trigger message it gets as "<object>:enter:<other object>" into a shared log;
/// works while disabled, as trigger messages reach disabled components too.
struct TriggerLog final : Behaviour {
    std::vector<std::string>* log = nullptr;
    bool logFixedUpdate = false;
    void OnTriggerEnter(Collider& other) override { Add("enter", other); }
    void OnTriggerExit(Collider& other) override { Add("exit", other); }
    void FixedUpdate() override {
        if (logFixedUpdate) log->push_back(GetGameObject().Name() + ":FixedUpdate");
    }
    void Add(const char* what, Collider& other) {
        log->push_back(GetGameObject().Name() + ":" + what + ":" + other.GetGameObject().Name());
    }
};

}  // namespace PhysicsTesting
