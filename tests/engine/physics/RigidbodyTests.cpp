/*
 * Drives rigid bodies through fixed physics steps and checks where their transforms end up.
 * BodyTest turns seconds into steps; the first test compares free fall, a kinematic body and a
 * gravity-free one over the same time. The second copies a jointed figure built by RagdollTemplate
 * and takes that copy through a sequence: kinematic triggers, simulated solids, frozen, moved by
 * its root, triggers again, simulated again. Each stage starts from the pose the previous one
 * left, so the stages cannot be reordered.
 */
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

struct BodyTest : PhysicsTest {
    void Run(float seconds) {
        // Rounded because the float quotient may land just under a whole number, and a plain cast
        // would then lose a step; 0.5 s gives 25 steps.
        const int frames = static_cast<int>(std::lround(seconds / 0.02f));
        for (int i = 0; i < frames; ++i) FixedStep();
    }
};

TEST_F(BodyTest, SimulatedBodiesFallAndLandKinematicOnesFollowTheirTransforms) {
    Floor();
    GameObject& falling = Box("falling", {0, 5, 0}, {1, 1, 1});
    falling.AddComponent<Rigidbody>();
    GameObject& held = Box("held", {3, 5, 0}, {1, 1, 1});
    held.AddComponent<Rigidbody>().SetIsKinematic(true);
    GameObject& drifting = Box("drifting", {-3, 5, 0}, {1, 1, 1});
    auto& drift = drifting.AddComponent<Rigidbody>();
    drift.SetUseGravity(false);
    drift.SetVelocity({1, 0, 0});

    Run(0.5f);
    // The 0.25 is 0.5 s squared, so the drop is about 1.23 m and the box should be near 3.77 m,
    // still well above the floor.
    EXPECT_NEAR(falling.GetTransform().Position().y, 5.0f - 0.5f * 9.81f * 0.25f, 0.05f);
    EXPECT_NEAR(falling.GetComponent<Rigidbody>()->Velocity().y, -9.81f * 0.5f, 0.05f);
    Run(2.5f);
    EXPECT_NEAR(falling.GetTransform().Position().y, 0.5f, 0.05f) << "resting on the floor";
    EXPECT_EQ(held.GetTransform().Position(), Vector3(3, 5, 0));
    EXPECT_NEAR(drifting.GetTransform().Position().x, -3.0f + 3.0f, 0.02f);
    EXPECT_NEAR(drifting.GetTransform().Position().y, 5.0f, 1e-4f);

    held.GetTransform().SetPosition({3, 2, 0});  // a kinematic body is where its transform is
    RaycastHit hit;
    // No step runs between the move and this ray, so the query itself has to see the new transform
    // position.
    ASSERT_TRUE(physics.Raycast({3, 2, -5}, {0, 0, 1}, 10, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(&hit.GetGameObject(), &held);
}

// A small figure as a zombie's body is built: bones nested under "View_ragdoll", each a kinematic
// body whose collider is a trigger, joined to its parent bone.
GameObject& RagdollTemplate(World& world) {
    GameObject& view = world.CreateObjectInScene("View_ragdoll", nullptr);
    // The parent must already carry a Rigidbody when joined is true, since that becomes the
    // joint's connected body; the root bone hangs under a plain object and passes false.
    auto bone = [&world](const char* name, Transform& parent, const Vector3& local, const Vector3& box, bool joined) {
        GameObject& go = world.CreateObject(name, &parent);
        go.GetTransform().SetLocalPosition(local);
        go.AddComponent<BoxCollider>().SetSize(box);
        go.GetComponent<BoxCollider>()->SetIsTrigger(true);
        go.AddComponent<Rigidbody>().SetIsKinematic(true);
        if (joined) {
            auto& joint = go.AddComponent<CharacterJoint>();
            joint.SetConnectedBody(parent.GetGameObject().GetComponent<Rigidbody>());
            joint.SetAnchor({0, box.y * 0.5f, 0});  // the top of the bone
            joint.SetAxis({0, 1, 0});
            joint.SetSwingAxis({1, 0, 0});
            joint.SetLimits(10, 30, 30);
        }
        // A plain return would make the deduced return type a Transform by value; the reference
        // wrapper converts back to Transform& at the call, so children attach to the real bone.
        return std::ref(go.GetTransform());
    };
    Transform& hips = bone("Root", view.GetTransform(), {0, 1.0f, 0}, {0.4f, 0.2f, 0.3f}, false);
    Transform& spine = bone("Spine", hips, {0, 0.4f, 0}, {0.4f, 0.5f, 0.25f}, true);
    bone("Head", spine, {0, 0.4f, 0}, {0.25f, 0.25f, 0.25f}, true);
    bone("LeftLeg", hips, {-0.12f, -0.5f, 0}, {0.14f, 0.8f, 0.14f}, true);
    bone("RightLeg", hips, {0.12f, -0.5f, 0}, {0.14f, 0.8f, 0.14f}, true);
    return view;
}

TEST_F(BodyTest, ARagdollFallsAsOneFigureFreezesMovesAsAWholeAndItsCollidersSwitchSolidAndBack) {
    Floor();
    GameObject& body = world.Instantiate(RagdollTemplate(world), {0, 0.1f, 0}, Math::Euler(0, 30, 0));
    std::vector<Rigidbody*> bodies;
    body.GetComponentsInChildren<Rigidbody>(bodies);
    ASSERT_EQ(bodies.size(), 5u);
    std::vector<CharacterJoint*> joints;
    body.GetComponentsInChildren<CharacterJoint>(joints);
    ASSERT_EQ(joints.size(), 4u);
    for (CharacterJoint* joint : joints) {
        Rigidbody* parent = joint->ConnectedBody().Get();
        ASSERT_NE(parent, nullptr);
        // The copied joints have to point at the copy's own bones; one still tied to the
        // template's bone would fail here.
        EXPECT_TRUE(parent->GetTransform().IsChildOf(body.GetTransform())) << "joined within the copy";
    }
    Transform& hips = *body.GetTransform().Find("Root");
    // Reads the hips position on each call, so the same check works after the figure has fallen or
    // been moved. A hit outside the figure counts as a miss.
    auto ray = [&](QueryTriggers triggers) {
        RaycastHit hit;
        const Vector3 at = hips.Position();
        return physics.Raycast(at + Vector3(0, 0, -3), {0, 0, 1}, 6, hit, kAllLayers, triggers) && hit.collider->GetTransform().IsChildOf(body.GetTransform());
    };

    // Alive: held by the animation, hit volumes only.
    Run(0.5f);
    EXPECT_NEAR(hips.Position().y, 1.1f, 1e-4f);
    EXPECT_FALSE(ray(QueryTriggers::Ignore));
    EXPECT_TRUE(ray(QueryTriggers::Collide));

    // Each joint's anchor, as seen from the parent bone, must stay where the child bone has it.
    struct Link {
        Transform* child;
        Transform* parent;
        Vector3 anchor, inParent;
    };
    std::vector<Link> links;
    for (CharacterJoint* joint : joints) {
        Transform& child = joint->GetTransform();
        Transform& parent = joint->ConnectedBody()->GetTransform();
        // Measured while the bones are still in their built pose; jointsHold compares against this
        // fixed point, so taking it after the fall would hide any separation.
        links.push_back({&child, &parent, joint->Anchor(), parent.InverseTransformPoint(child.TransformPoint(joint->Anchor()))});
    }
    auto jointsHold = [&](float tolerance) {
        for (const Link& l : links)
            if (glm::length(l.parent->TransformPoint(l.inParent) - l.child->TransformPoint(l.anchor)) > tolerance) return false;
        return true;
    };

    // Dead: simulated and solid; it falls as one figure.
    for (Rigidbody* b : bodies) {
        b->SetIsKinematic(false);
        b->GetGameObject().GetComponent<Collider>()->SetIsTrigger(false);
    }
    Run(3.0f);
    EXPECT_TRUE(jointsHold(0.05f));
    EXPECT_LT(hips.Position().y, 0.5f) << "down";
    for (Rigidbody* b : bodies) EXPECT_GT(b->GetTransform().Position().y, 0.0f) << b->GetGameObject().Name() << " above the floor";
    EXPECT_TRUE(ray(QueryTriggers::Ignore));

    // Frozen again: it stays as it lies...
    for (Rigidbody* b : bodies) b->SetIsKinematic(true);
    std::vector<Vector3> frozen;
    for (Rigidbody* b : bodies) frozen.push_back(b->GetTransform().Position());
    Run(1.0f);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR(glm::length(bodies[i]->GetTransform().Position() - frozen[i]), 0.0f, 1e-4f);
    // ...and sinks as a whole when its root is moved.
    for (int i = 1; i <= 30; ++i) {
        // Thirty moves of 1/30 m add up to the 1 m subtracted below. Only the root is moved; the
        // bones get there as its descendants.
        body.GetTransform().Translate({0, -1.0f / 30.0f, 0});
        FixedStep();
    }
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR(glm::length(bodies[i]->GetTransform().Position() - (frozen[i] - Vector3(0, 1, 0))), 0.0f, 1e-3f);
    EXPECT_TRUE(ray(QueryTriggers::Ignore)) << "its colliders went with it";

    // Its colliders switch to triggers and back, and the joints keep their rest pose.
    for (Rigidbody* b : bodies) b->GetGameObject().GetComponent<Collider>()->SetIsTrigger(true);
    EXPECT_FALSE(ray(QueryTriggers::Ignore));
    EXPECT_TRUE(ray(QueryTriggers::Collide));
    for (Rigidbody* b : bodies) {
        b->GetGameObject().GetComponent<Collider>()->SetIsTrigger(false);
        b->SetIsKinematic(false);
    }
    Run(1.0f);
    // The links still hold the points measured before the first fall, so separation from either
    // simulated stretch counts.
    EXPECT_TRUE(jointsHold(0.05f));
    EXPECT_TRUE(ray(QueryTriggers::Ignore));
}

}  // namespace
}  // namespace PhysicsTesting
