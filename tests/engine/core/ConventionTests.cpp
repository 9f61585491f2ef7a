/*
 * Pins down the conventions that the rest of the engine relies on: left-handed rotations, Euler
 * angles and their range, poses along a chain of parents, references to destroyed objects,
 * component lookup and random ranges. The tests work on small worlds or plain maths values and
 * compare with results worked out by hand or from a matrix. A failure here means a changed
 * convention, which would also shift the meaning of stored angles and poses.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/core/World.h"

using namespace Engine;

namespace {

// Checks each axis with a non-fatal expectation, so one failure shows all the axes that are off.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// The euler member holds pitch, yaw and roll in degrees, in that order; applied is the vector to
// turn.
struct RotationCase {
    const char* name;
    Vector3 euler;
    Vector3 applied;
    Vector3 expected;
};

TEST(Conventions, EulerRotationsTurnAxesTheLeftHandedWay) {
    // A pitch of 30 takes forward to (0, -sin 30, cos 30), which is (0, -0.5, 0.866). The last
    // case fixes the order: pitch takes up to forward, then yaw takes forward to right. With yaw
    // first, up would stay put and end at forward.
    const RotationCase cases[] = {
        {"yaw 90 turns forward to right", {0, 90, 0}, Math::kForward, Math::kRight},
        {"yaw -90 turns forward to left", {0, -90, 0}, Math::kForward, -Math::kRight},
        {"positive pitch looks down", {30, 0, 0}, Math::kForward, {0, -0.5f, 0.8660254f}},
        {"negative pitch looks up", {-90, 0, 0}, Math::kForward, Math::kUp},
        {"roll 90 tips up toward left", {0, 0, 90}, Math::kUp, -Math::kRight},
        {"roll then pitch then yaw", {90, 90, 0}, Math::kUp, Math::kRight},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Math::Euler(c.euler) * c.applied, c.expected);
    }
}

TEST(Conventions, EulerAnglesReadBackInZeroTo360UnderRoll) {
    // Pitches stay within 90 degrees of level, because beyond that the same rotation has a second
    // set of angles that could be read back instead.
    const Vector3 cases[] = {{20, 30, 40}, {-20, 0, 0}, {10, -45, 15}, {0, 0, -30}, {-60, 200, 75}, {0, 359.5f, 0}};
    for (const Vector3& input : cases) {
        SCOPED_TRACE(::testing::Message() << input.x << "," << input.y << "," << input.z);
        const Vector3 back = Math::ToEuler(Math::Euler(input));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            // Measures around the circle, so -20 read back as 340 counts as no difference.
            EXPECT_NEAR(Math::DeltaAngle(back[i], input[i]), 0.0f, 1e-3f) << "axis " << i;
        }
    }
}

TEST(Conventions, EulerAnglesReadBackExactlyNearStraightUpAndDown) {
    for (const float pitch : {89.0f, 89.5f, 89.74f, 89.9f, 89.99f, -89.74f, -89.9f, -89.99f}) {
        const Vector3 input{pitch, 30.0f, 10.0f};
        SCOPED_TRACE(::testing::Message() << "pitch " << pitch);
        const Vector3 back = Math::ToEuler(Math::Euler(input));
        EXPECT_NEAR(Math::DeltaAngle(back.x, pitch), 0.0f, 1e-3f);
        // Yaw and roll are carried by terms of cos(pitch) here: a little float noise is all they may lose.
        const float slack = 2e-5f / std::cos(pitch * Math::kDeg2Rad);
        // The allowance grows as the cosine shrinks: about 0.001 degrees at a pitch of 89 and
        // about 0.11 at 89.99.
        EXPECT_NEAR(Math::DeltaAngle(back.y, 30.0f), 0.0f, slack);
        EXPECT_NEAR(Math::DeltaAngle(back.z, 10.0f), 0.0f, slack);
    }
}

TEST(Conventions, LookingStraightUpReadsBackAsPitch270) {
    const Vector3 back = Math::ToEuler(Math::Euler(-90, 30, 0));
    // Read back in the 0 to 360 range, -90 becomes 270.
    EXPECT_NEAR(back.x, 270.0f, 1e-2f);
    // Yaw and roll share an axis here; together they must still give the same rotation.
    ExpectNear(Math::Euler(back) * Math::kRight, Math::Euler(-90, 30, 0) * Math::kRight, 1e-3f);
}

TEST(Conventions, LookRotationPointsForwardAndKeepsUpUp) {
    // The direction is not of unit length and lies halfway between forward and right, hence the
    // yaw of 45 below.
    const Quaternion q = Math::LookRotation(Vector3(1, 0, 1));
    ExpectNear(q * Math::kForward, glm::normalize(Vector3(1, 0, 1)));
    ExpectNear(q * Math::kUp, Math::kUp);
    ExpectNear(Math::ToEuler(q), {0, 45, 0}, 1e-3f);
    ExpectNear(Math::LookRotation(Math::kUp) * Math::kForward, Math::kUp);  // parallel to up: still defined
    // A zero vector has no direction to normalise, so the result has to be exactly the identity.
    EXPECT_EQ(Math::LookRotation(Vector3(0)), Math::Identity());
}

TEST(Transform, DirectionsFollowTheWorldRotation) {
    World world;
    Transform& t = world.CreateObject("t").GetTransform();
    t.SetEulerAngles({0, 90, 0});
    ExpectNear(t.Forward(), Math::kRight);
    ExpectNear(t.Right(), -Math::kForward);
    ExpectNear(t.Up(), Math::kUp);
}

TEST(Transform, ReparentingKeepsTheWorldPoseAndLocalPoseFollowsTheParent) {
    World world;
    Transform& parent = world.CreateObject("parent").GetTransform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale(Vector3(2));
    Transform& child = world.CreateObject("child").GetTransform();
    child.SetPosition({10, 0, 2});
    child.SetParent(&parent);
    ExpectNear(child.Position(), {10, 0, 2});
    ExpectNear(child.LocalPosition(), {-1, 0, 0});  // 2 m forward of the world is the parent's left, halved
    // Keeping the world scale at 1 under a parent scaled by 2 means that the local scale became
    // 0.5.
    ExpectNear(child.LossyScale(), Vector3(1));
    parent.SetPosition({0, 0, 0});
    ExpectNear(child.Position(), {0, 0, 2});
    // With false the local pose is kept instead, so the old local position (-1, 0, 0) becomes the
    // world position.
    child.SetParent(nullptr, false);
    ExpectNear(child.Position(), {-1, 0, 0});
}

// A point through a chain of three, against the chain's matrix: unscaled chains take a shortcut
// through the cached world pose, a scale anywhere above (even uneven under a turn) does not.
TEST(Transform, PointsAndPositionsFollowTheWholeChainWhateverItsScales) {
    struct Case {
        const char* name;
        Vector3 rootScale, middleScale, leafScale;
    } cases[] = {
        {"no scale", Vector3(1), Vector3(1), Vector3(1)},
        {"the leaf's own scale", Vector3(1), Vector3(1), {2, 1, 0.5f}},
        {"an even scale at the root", Vector3(3), Vector3(1), Vector3(1)},
        {"an uneven scale at the root, turned below", {2, 1, 0.5f}, Vector3(1), Vector3(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Transform& root = world.CreateObject("root").GetTransform();
        Transform& middle = world.CreateObject("middle", &root).GetTransform();
        Transform& leaf = world.CreateObject("leaf", &middle).GetTransform();
        root.SetLocalScale(c.rootScale);
        middle.SetLocalScale(c.middleScale);
        leaf.SetLocalScale(c.leafScale);
        root.SetLocalEulerAngles({10, 30, 0});
        middle.SetLocalPosition({1, 2, 3});
        middle.SetLocalEulerAngles({0, 0, 40});
        leaf.SetLocalPosition({-2, 0.5f, 1});
        leaf.SetLocalEulerAngles({25, 0, 0});
        // The second position moves the root after poses have been read, so a pose cached in the
        // first round must not be used again.
        for (const Vector3& rootAt : {Vector3(0), Vector3(5, -1, 2)}) {
            root.SetLocalPosition(rootAt);
            const glm::mat4 matrix = leaf.LocalToWorld();
            const Vector3 local(0.3f, -0.7f, 1.1f);
            ExpectNear(leaf.TransformPoint(local), Vector3(matrix * glm::vec4(local, 1.0f)));
            // Column 3 of a glm matrix is its translation, which is where the leaf's origin lands.
            ExpectNear(leaf.Position(), Vector3(matrix[3]));
            ExpectNear(middle.TransformPoint(leaf.LocalPosition()), leaf.Position());
        }
    }
}

TEST(Transform, IgnoringTheParentPoseKeepsTheWorldPoseLocalButStaysAChild) {
    World world;
    GameObject& mover = world.CreateObject("mover");
    mover.GetTransform().SetPosition({5, 1, 0});
    mover.GetTransform().SetEulerAngles({0, 45, 0});
    GameObject& canvas = world.CreateObject("canvas", &mover.GetTransform());
    Transform& t = canvas.GetTransform();
    // Set before the local pose, so the values below are world values from the start.
    t.SetIgnoreParentPose(true);
    t.SetLocalPosition({640, 360, 0});
    t.SetLocalScale(Vector3(0.5f));
    GameObject& child = world.CreateObject("child", &t);
    child.GetTransform().SetLocalPosition({10, 0, 0});

    mover.GetTransform().SetPosition({-30, 7, 2});
    ExpectNear(t.Position(), {640, 360, 0});
    // The canvas still passes its own pose on: 640 + 10 * 0.5 = 645.
    ExpectNear(child.GetTransform().Position(), {645, 360, 0});
    // The inverse undoes the offset and then the scale: (650 - 640) / 0.5 = 20.
    ExpectNear(t.InverseTransformPoint({650, 360, 0}), {20, 0, 0});
    t.SetPosition({100, 100, 0});
    ExpectNear(t.LocalPosition(), {100, 100, 0});
    // Only the pose is cut loose. Lookup by path and the active state still go through the parent,
    // and a copy keeps the setting.
    EXPECT_EQ(mover.GetTransform().Find("canvas/child"), &child.GetTransform());
    mover.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(world.Instantiate(canvas).GetTransform().IgnoreParentPose());
}

TEST(Transform, ChildrenKeepTheirOrderAndAreFoundByNameIndexAndPath) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& a = world.CreateObject("a", &root.GetTransform());
    GameObject& b = world.CreateObject("b", &root.GetTransform());
    GameObject& deep = world.CreateObject("deep", &b.GetTransform());
    Transform& r = root.GetTransform();
    EXPECT_EQ(r.ChildCount(), 2);
    EXPECT_EQ(&r.GetChild(0), &a.GetTransform());
    EXPECT_EQ(&r.GetChild(1), &b.GetTransform());
    EXPECT_THROW(r.GetChild(2), std::out_of_range);
    EXPECT_THROW(r.GetChild(-1), std::out_of_range);
    EXPECT_EQ(r.Find("b"), &b.GetTransform());
    EXPECT_EQ(r.Find("b/deep"), &deep.GetTransform());
    EXPECT_EQ(r.Find("deep"), nullptr);  // only direct children by plain name
    b.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(&r.GetChild(0), &b.GetTransform());
    // The new parent is a descendant of the root, which would close the hierarchy into a loop.
    EXPECT_THROW(r.SetParent(&deep.GetTransform()), InvalidOperation);
}

TEST(Ref, TestsFalseOnceItsTargetIsDestroyedAndNeverSeesASlotsNextOccupant) {
    World world;
    GameObject& go = world.CreateObject("a");
    Ref<GameObject> ref(go);
    Ref<Transform> transformRef(go.GetTransform());
    EXPECT_EQ(ref.Get(), &go);
    world.DestroyImmediate(go);
    EXPECT_FALSE(ref);
    // The transform goes with its object, so a reference to either one turns false.
    EXPECT_FALSE(transformRef);
    // Empty means never set. A reference whose target is gone tests false but isn't empty, so the
    // two cases can be told apart.
    EXPECT_FALSE(ref.IsEmpty());
    GameObject& next = world.CreateObject("b");  // may reuse the slot
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Ref<GameObject>(next));
    EXPECT_TRUE(Ref<GameObject>().IsEmpty());
}

TEST(Find, FindsComponentsByTypeOrInterfaceWithInactiveOnlyWhenAsked) {
    // Not a component type itself, so a search for it has to match on the interface that a
    // component also implements.
    struct IMarker {
        virtual ~IMarker() = default;
    };
    struct Marked : Behaviour, IMarker {};
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& child = world.CreateObject("child", &root.GetTransform());
    Marked& m = child.AddComponent<Marked>();
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<IMarker>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<IMarker>(true), &m);
    EXPECT_EQ(world.FindObjectOfType<Marked>(), nullptr);
    EXPECT_EQ(world.FindObjectOfType<Marked>(true), &m);
    // The search starts at the object itself, so the child finds its own transform and not the
    // root's. It passes true because the child is inactive here.
    EXPECT_EQ(child.GetComponentInParent<Transform>(true), &child.GetTransform());
    child.SetActive(true);
    EXPECT_EQ(world.FindObjectOfType<IMarker>(), &m);
    std::vector<Transform*> transforms;
    root.GetComponentsInChildren(transforms);
    // Two, because the search counts the root's own transform as well as the child's.
    EXPECT_EQ(transforms.size(), 2u);
}

TEST(Random, RangesAndDeterminism) {
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.NextUInt(), b.NextUInt());
    Random r(7);
    EXPECT_EQ(r.Range(5, 5), 5);
    // Reversed bounds give back the first argument, just as equal bounds do.
    EXPECT_EQ(r.Range(5, 2), 5);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 10000; ++i) {
        // The upper bound is excluded for integers, so the draws are -2 to 2. Ten thousand draws
        // over five values make it practically certain that both ends turn up.
        const int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        sawLow |= v == -2;
        sawHigh |= v == 2;
        const float f = r.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        // For floats the upper bound itself is allowed, unlike for integers.
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
}

}  // namespace
