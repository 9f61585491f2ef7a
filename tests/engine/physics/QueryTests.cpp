/*
 * Checks what rays, swept spheres and overlap tests report, and how layers and trigger settings
 * filter them. QueryScene sets up one row of obstacles for the filter cases; the other physics
 * tests build their own shapes on the plain fixture. The world is never stepped here, so moved,
 * rescaled, re-parented or copied objects must show up in the very next query. Expected distances
 * follow from the box sizes, measured to the faces and not to the centres.
 */
#include <array>

#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

constexpr int kWalls = 8;
constexpr int kVolumes = 9;

// Along +Z from the origin at head height: a disabled box, a box on an inactive object, a trigger
// volume, then two walls; a floor below.
struct QueryScene : PhysicsTest {
    void SetUp() override {
        // The names have to be registered before Mask is used, because GetMask throws on a name it
        // does not know.
        physics.GetLayers().SetName(kWalls, "Walls");
        physics.GetLayers().SetName(kVolumes, "Volumes");
        Floor();
        // Placed nearer to the origin than everything that may be hit, so a query that wrongly
        // reported it would return it first.
        Box("disabled", {0, 1, 2}, {2, 2, 0.2f}, kWalls).GetComponent<Collider>()->SetEnabled(false);
        Box("inactive", {0, 1, 2.5f}, {2, 2, 0.2f}, kWalls).SetActive(false);
        // Its front face is at 3 - 0.25 = 2.75; the walls' front faces are at 4.9 and 7.9.
        Box("volume", {0, 1, 3}, {2, 2, 0.5f}, kVolumes).GetComponent<Collider>()->SetIsTrigger(true);
        Box("near wall", {0, 1, 5}, {4, 4, 0.2f}, kWalls);
        Box("far wall", {0, 1, 8}, {4, 4, 0.2f}, kWalls);
    }
    LayerMask Mask(std::initializer_list<std::string_view> names) { return physics.GetLayers().GetMask(names); }
};

struct CastCase {
    const char* name;
    float radius;  // 0: a ray
    Vector3 origin;
    // Need not have unit length: the floor case passes (0, -2, 0) and still expects a distance of
    // 1 in metres. A zero direction finds nothing.
    Vector3 direction;
    // For a sphere this limits the travel of its centre, so 4.6 misses a wall that is touched
    // after 4.65.
    float maxDistance;
    // Refers to an array that lives as long as the case table; a copy of a case that outlived the
    // table would dangle.
    std::initializer_list<std::string_view> layers;
    QueryTriggers triggers;
    const char* expected;  // null: nothing is hit
    // How far the ray or the sphere's centre travels before contact. With radius 0.25 the near
    // wall comes at 4.9 - 0.25 = 4.65.
    float distance;
};

TEST_F(QueryScene, RaysAndSphereCastsFindTheNearestColliderTheirMaskAndTriggerChoiceAllow) {
    const Vector3 forward{0, 0, 1};
    const Vector3 eye{0, 1, 0};
    const auto ignore = QueryTriggers::Ignore;
    const auto collide = QueryTriggers::Collide;
    // A wall the query starts in is skipped, not reported at distance zero. From z = 5, inside the
    // near wall, a ray reaches the far one after 7.9 - 5 = 2.9. A sphere at z = 4.8 already
    // overlaps the near wall and reaches the far one after 7.9 - 0.25 - 4.8 = 2.85; moving
    // backwards from there it finds nothing.
    const CastCase cases[] = {
        // Disabled and inactive colliders in the way are never hit.
        {"ray: nearest of two walls", 0, eye, forward, 100, {"Walls"}, ignore, "near wall", 4.9f},
        {"ray: trigger included", 0, eye, forward, 100, {"Walls", "Volumes"}, collide, "volume", 2.75f},
        {"ray: trigger ignored", 0, eye, forward, 100, {"Walls", "Volumes"}, ignore, "near wall", 4.9f},
        {"ray: trigger outside the mask", 0, eye, forward, 100, {"Walls"}, collide, "near wall", 4.9f},
        {"ray: walls outside the mask", 0, eye, forward, 100, {"Default"}, ignore, nullptr, 0},
        {"ray: too short", 0, eye, forward, 4.8f, {"Walls"}, ignore, nullptr, 0},
        {"ray: starting inside a wall finds the next", 0, {0, 1, 5}, forward, 100, {"Walls"}, ignore, "far wall", 2.9f},
        {"ray: down to the floor", 0, eye, {0, -2, 0}, 100, {"Default"}, ignore, "floor", 1.0f},
        {"ray: no direction", 0, eye, {0, 0, 0}, 100, {"Walls"}, ignore, nullptr, 0},
        {"sphere: nearest of two walls", 0.25f, eye, forward, 100, {"Walls"}, ignore, "near wall", 4.65f},
        {"sphere: trigger included", 0.25f, eye, forward, 100, {"Walls", "Volumes"}, collide, "volume", 2.5f},
        {"sphere: trigger ignored", 0.25f, eye, forward, 100, {"Walls", "Volumes"}, ignore, "near wall", 4.65f},
        {"sphere: too short", 0.25f, eye, forward, 4.6f, {"Walls"}, ignore, nullptr, 0},
        {"sphere: starting partly in a wall finds the next", 0.25f, {0, 1, 4.8f}, forward, 100, {"Walls"}, ignore,
         "far wall", 2.85f},
        {"sphere: starting on the floor does not find it", 0.25f, {0, 0.2f, 0}, forward, 100, {"Default"}, ignore,
         nullptr, 0},
        {"sphere: moving away from what it starts in", 0.25f, {0, 1, 4.8f}, -forward, 100, {"Walls"}, ignore, nullptr,
         0},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const LayerMask mask = Mask(c.layers);
        const bool found = c.radius > 0 ? physics.SphereCast(c.origin, c.radius, c.direction, c.maxDistance, hit, mask, c.triggers)
                                        : physics.Raycast(c.origin, c.direction, c.maxDistance, hit, mask, c.triggers);
        ASSERT_EQ(found, c.expected != nullptr);
        // A miss leaves no hit to inspect, and the case without a direction could not be
        // normalised below.
        if (!found) continue;
        EXPECT_EQ(hit.GetGameObject().Name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        const Vector3 direction = glm::normalize(c.direction);
        // The normal faces the query; the point lies on the surface the sweep reached.
        EXPECT_LT(glm::dot(hit.normal, direction), -0.99f);
        // The contact lies one radius ahead of the stopped centre: 4.65 + 0.25 = 4.9 for the
        // sphere, and the plain distance for a ray.
        EXPECT_NEAR(glm::dot(hit.point - c.origin, direction), hit.distance + c.radius, 2e-3f);
    }
}

TEST_F(QueryScene, OverlapsFindEachColliderOnceWithinTheirMaskAndCapacity) {
    const LayerMask everything = kAllLayers;
    // A sphere between the trigger volume and the near wall, touching both and the floor.
    const Vector3 center{0, 0.3f, 4.0f};
    // The centre is 0.3 above the floor, 0.75 behind the volume's back face and exactly 0.9 from
    // the near wall, so bare contact has to count as an overlap.
    EXPECT_TRUE(physics.CheckSphere(center, 0.9f, everything, QueryTriggers::Ignore));
    EXPECT_FALSE(physics.CheckSphere(center, 0.9f, Mask({"Volumes"}), QueryTriggers::Ignore));
    EXPECT_TRUE(physics.CheckSphere(center, 0.9f, Mask({"Volumes"}), QueryTriggers::Collide));
    EXPECT_FALSE(physics.CheckSphere({0, 1, 2}, 0.3f, everything, QueryTriggers::Collide)) << "disabled and inactive";

    std::array<Collider*, 8> found{};
    const int count = physics.OverlapSphere(center, 0.9f, found, everything, QueryTriggers::Collide);
    std::vector<std::string> names;
    // The return value says how many leading entries were filled in; the rest of the array is not
    // the query's answer.
    for (int i = 0; i < count; ++i) names.push_back(found[static_cast<std::size_t>(i)]->GetGameObject().Name());
    // Sorted so that the check does not depend on the order in which colliders are found.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"floor", "near wall", "volume"}));
    std::array<Collider*, 2> small{};
    // Three colliders match but two fit: the result is the number written, not the number that
    // exist.
    EXPECT_EQ(physics.OverlapSphere(center, 0.9f, small, everything, QueryTriggers::Collide), 2);

    // A lying capsule along X through the near wall, and one beside it.
    EXPECT_TRUE(physics.CheckCapsule({-1, 1, 5.25f}, {1, 1, 5.25f}, 0.2f, Mask({"Walls"}), QueryTriggers::Ignore));
    // The wall's back face is at z = 5.1. At 5.25 the capsule reaches down to 5.05 and overlaps;
    // at 5.35 it ends at 5.15, 5 cm clear.
    EXPECT_FALSE(physics.CheckCapsule({-1, 1, 5.35f}, {1, 1, 5.35f}, 0.2f, Mask({"Walls"}), QueryTriggers::Ignore));
    EXPECT_EQ(physics.OverlapCapsule({0, 1, 4.5f}, {0, 1, 8.5f}, 0.2f, found, Mask({"Walls"}), QueryTriggers::Ignore), 2);
}

TEST_F(PhysicsTest, CollidersFollowMovesScalesAndReparentingOfTheirObjectsAtOnce) {
    GameObject& parent = world.CreateObject("parent");
    GameObject& box = Box("box", {0, 0, 5}, {1, 1, 1});
    box.GetTransform().SetParent(&parent.GetTransform());
    RaycastHit hit;
    // Gives -1 for a miss, so a negative result below means the box is no longer on that line.
    auto distanceAlongZ = [&](float x) {
        return physics.Raycast({x, 0, 0}, {0, 0, 1}, 100, hit, kAllLayers, QueryTriggers::Ignore) ? hit.distance : -1.0f;
    };
    EXPECT_NEAR(distanceAlongZ(0), 4.5f, 1e-3f);
    parent.GetTransform().SetPosition({3, 0, 0});  // no step in between: queries see it at once
    EXPECT_LT(distanceAlongZ(0), 0);
    EXPECT_NEAR(distanceAlongZ(3), 4.5f, 1e-3f);
    parent.GetTransform().SetLocalScale({4, 1, 2});  // the box is now 4 x 1 x 2 at z = 10
    // The parent's scale moves the centre to z = 10 and halves nothing: a depth of 2 puts the
    // front at 9. The ray at x = 4.5 also proves the width, since the box now spans x = 1 to 5 and
    // unscaled would end at 3.5.
    EXPECT_NEAR(distanceAlongZ(4.5f), 9.0f, 1e-3f);
    GameObject& other = world.CreateObject("other");
    other.GetTransform().SetPosition({-10, 0, 0});
    box.GetTransform().SetParent(&other.GetTransform(), false);  // local pose kept: now at x = -10
    // The new parent has no scale, so the size returns to 1 and the front to 5 - 0.5.
    EXPECT_NEAR(distanceAlongZ(-10), 4.5f, 1e-3f);
    box.SetLayer(kWalls);
    EXPECT_FALSE(physics.Raycast({-10, 0, 0}, {0, 0, 1}, 100, hit, LayerBit(0), QueryTriggers::Ignore));
}

TEST_F(PhysicsTest, MeshesAreSurfacesHitFromBothSides) {
    // A closed unit cube made of twelve triangles, centred at (0, 0, 5).
    std::vector<Vector3> v;
    // The bits of i choose the corner: bit 0 the side in x, bit 1 in y, bit 2 in z. Corner 5 is
    // (0.5, -0.5, 5.5).
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, 5.0f + ((i & 4) ? 0.5f : -0.5f)});
    // Two triangles per face; the first six indices form the face at z = 4.5.
    const std::vector<std::uint32_t> indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    GameObject& go = world.CreateObject("cube");
    go.AddComponent<MeshCollider>().SetMesh(CollisionMesh::Create(v, indices));
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    ASSERT_TRUE(physics.Raycast({0, 0, 5}, {0, 0, 1}, 100, hit, kAllLayers, QueryTriggers::Ignore)) << "from inside";
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f);
    // The face at z = 5.5 is met from behind, yet its normal is turned towards the ray.
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // A mesh has no inside: the faces are 0.5 away and the radius is 0.3, so nothing is touched.
    // Moved to z = 5.4, the sphere crosses the back face.
    EXPECT_FALSE(physics.CheckSphere({0, 0, 5}, 0.3f, kAllLayers, QueryTriggers::Ignore)) << "wholly inside";
    EXPECT_TRUE(physics.CheckSphere({0, 0, 5.4f}, 0.3f, kAllLayers, QueryTriggers::Ignore));
    ASSERT_TRUE(physics.SphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, 100, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_NEAR(hit.distance, 4.25f, 2e-3f);

    // Two indices do not make a triangle, and index 8 is past the last of the eight corners.
    EXPECT_THROW(CollisionMesh::Create(v, {0, 1}), std::invalid_argument);
    EXPECT_THROW(CollisionMesh::Create(v, {0, 1, 8}), std::invalid_argument);
}

TEST_F(PhysicsTest, CopiesOfATemplateCollideWhereTheyArePutAndTheTemplateNever) {
    GameObject& prefab = world.CreateObjectInScene("crate", nullptr);  // a template: never active
    prefab.AddComponent<BoxCollider>().SetSize({1, 1, 1});
    prefab.GetComponent<BoxCollider>()->SetCenter({0, 0.5f, 0});
    RaycastHit hit;
    EXPECT_FALSE(physics.Raycast({0, 0.5f, -5}, {0, 0, 1}, 10, hit, kAllLayers, QueryTriggers::Ignore));
    GameObject& copy = world.Instantiate(prefab, {0, 0, 2}, Math::Identity());
    ASSERT_TRUE(physics.Raycast({0, 0.5f, -5}, {0, 0, 1}, 10, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(&hit.GetGameObject(), &copy);
    // The copy's front face is at z = 1.5, 6.5 from the ray's start. A template colliding at the
    // origin would have been hit sooner, at 4.5.
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
}

TEST_F(PhysicsTest, DebugShapesListEnabledCollidersWithTheirWorldPoses) {
    GameObject& box = Box("box", {1, 2, 3}, {1, 2, 3});
    box.GetTransform().SetLocalScale({2, 2, 2});
    box.GetTransform().SetEulerAngles({0, 90, 0});
    Sphere("volume", {0, 0, 0}, 0.5f).GetComponent<Collider>()->SetIsTrigger(true);
    Sphere("off", {0, 0, 0}, 0.5f).GetComponent<Collider>()->SetEnabled(false);
    Character({5, 0, 0}, 1.8f, 0.4f);
    const std::vector<DebugShape> shapes = physics.DebugShapes();
    // Four shapes were made, but the disabled sphere is left out. The checks below also expect the
    // others in the order of their creation.
    ASSERT_EQ(shapes.size(), 3u);
    const DebugShape& b = shapes[0];
    EXPECT_EQ(b.kind, DebugShape::Kind::Box);
    EXPECT_EQ(b.collider, box.GetComponent<Collider>());
    EXPECT_NEAR(glm::length(b.position - Vector3(1, 2, 3)), 0.0f, 1e-5f);
    // The size carries the scale along the box's own axes, (1, 2, 3) * 2; the quarter turn is
    // reported in the rotation and does not swap x and z.
    EXPECT_NEAR(glm::length(b.size - Vector3(2, 4, 6)), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(b.rotation, Math::Euler(0, 90, 0))), 1.0f, 1e-5f);
    EXPECT_EQ(shapes[1].kind, DebugShape::Kind::Sphere);
    EXPECT_TRUE(shapes[1].isTrigger);
    EXPECT_EQ(shapes[2].kind, DebugShape::Kind::Capsule);
    EXPECT_NEAR(shapes[2].position.y, 0.9f, 1e-5f);
    EXPECT_NEAR(shapes[2].height, 1.8f, 1e-5f);
}

TEST(Layers, NamesMasksAndTheirErrors) {
    Layers layers;
    EXPECT_EQ(layers.NameToLayer("Default"), 0);
    layers.SetName(8, "Walls");
    layers.SetName(31, "Last");
    EXPECT_EQ(layers.NameToLayer("Walls"), 8);
    EXPECT_EQ(layers.LayerToName(31), "Last");
    // Looking up an unknown name returns -1, while building a mask from one throws, so a misspelt
    // layer cannot quietly shrink a mask.
    EXPECT_EQ(layers.NameToLayer("Nothing"), -1);
    EXPECT_EQ(layers.LayerToName(7), "");
    EXPECT_EQ(layers.GetMask("Default", "Walls", "Last"), LayerBit(0) | LayerBit(8) | LayerBit(31));
    EXPECT_THROW(layers.GetMask("Walls", "Wals"), std::invalid_argument);
    // A name may belong to one layer only, and layer numbers end at 31.
    EXPECT_THROW(layers.SetName(9, "Walls"), std::invalid_argument);
    EXPECT_THROW(layers.SetName(32, "Over"), std::invalid_argument);
}

}  // namespace
}  // namespace PhysicsTesting
