/*
 * Writes small scenes as JSON into a temporary content root, loads them into a World and checks
 * what reaches the components, what a refused value reports, and whether a scene written back
 * loads to the same result. The fixture's build.json lists one scene, levels/a.json, so build
 * index 0 means whatever a test last wrote there. A test therefore goes in a fixed order: write
 * the files, load index 0, then look the objects up in the world. Components are looked up again
 * after a reload, because the load builds them anew; a material asset belongs to the library and
 * is expected to stay the same object.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/visual/Camera.h"
#include "engine/visual/RenderSettings.h"
#include "engine/visual/Renderers.h"

using namespace Engine;

namespace {

// The folder name joins the process id and the running test's name, so test processes that run
// side by side do not write into each other's content.
struct ContentTypesTest : ::testing::Test {
    std::filesystem::path root;
    World world;

    ContentTypesTest() {
        root = std::filesystem::path(::testing::TempDir()) /
               ("velkor_types_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left. It has to come before the
        // first Write, which would otherwise lose build.json again.
        std::filesystem::remove_all(root);
        Write("build.json", R"({"scenes": ["levels/a.json"]})");
        // The root is handed over once build.json is in place, so it makes no difference whether
        // the library reads the list now or at the first load.
        world.Module<ContentLibrary>().SetRoot(root);
    }
    // The body of a destructor runs before the members go, so the folder is removed while the
    // world still exists.
    ~ContentTypesTest() override { std::filesystem::remove_all(root); }
    void Write(const std::string& path, const std::string& text) const {
        // An ofstream does not create folders, so the parent is made first; for "levels/a.json"
        // that is root/levels.
        std::filesystem::create_directories((root / path).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a load that follows. An existing file is replaced whole.
        std::ofstream(root / path) << text;
    }
    /// Loads a scene of one object with `components`; the errors, one per line.
    std::string Load(const std::string& components) {
        // The text goes into the array as it stands. A caller puts commas between several
        // components, and errors count them from 0, which is where "components/0/Size" comes from.
        Write("levels/a.json",
              R"({"$type": "Scene", "objects": [{"name": "Thing", "components": [)" + components + "]}]}");
        std::string errors;
        const auto operation = world.Module<SceneManager>().LoadSceneNow(0);
        // A newline follows each error, so an empty result means that the load reported none and
        // callers can compare with "".
        for (const ContentError& e : operation->Errors()) errors += e.ToString() + "\n";
        return errors;
    }
    // Searches the world's current objects on each call, which keeps it right after a reload.
    // Empty entries in the object list are skipped, and the first object named Thing decides the
    // answer.
    template <class T>
    T* Find() {
        for (GameObject* go : world.Objects())
            if (go && go->Name() == "Thing") return go->GetComponent<T>();
        return nullptr;
    }
};

TEST_F(ContentTypesTest, AuthoredFieldsReachTheComponentsAndWriteBackTheSame) {
    // The values are picked to be told apart: the three sizes differ, and so do the clip planes,
    // so a value that lands in the wrong field shows up.
    const std::string components = R"(
        {"$type": "Camera", "FieldOfView": 40, "NearClipPlane": 0.5, "FarClipPlane": 80,
         "ViewportRect": {"x": 0, "y": 0, "width": 0.5, "height": 1}},
        {"$type": "MeshRenderer", "Mesh": "Sphere", "_BaseColor": [0.25, 0.5, 1]},
        {"$type": "BoxCollider", "IsTrigger": true, "Center": [0, 1, 0], "Size": [2, 3, 4]},
        {"$type": "CharacterController", "$enabled": false, "Height": 1.6, "Radius": 0.3, "SlopeLimit": 50},
        {"$type": "NavMeshAgent", "Speed": 6, "StoppingDistance": 0.5})";
    // Stops here on a load error, with the error text in the failure, since the lookups below need
    // the object to exist.
    ASSERT_EQ(Load(components), "");
    ASSERT_NE(Find<Camera>(), nullptr);
    EXPECT_EQ(Find<Camera>()->FieldOfView(), 40.0f);
    EXPECT_EQ(Find<Camera>()->FarClipPlane(), 80.0f);
    EXPECT_EQ(Find<Camera>()->ViewportRect(), (Rect{0, 0, 0.5f, 1}));
    EXPECT_EQ(Find<MeshRenderer>()->Mesh, PrimitiveType::Sphere);
    // The scene gives three numbers for the colour; the missing alpha has to come out as 1.
    EXPECT_EQ(Find<MeshRenderer>()->BaseColor(), (Color{0.25f, 0.5f, 1, 1}));
    EXPECT_TRUE(Find<BoxCollider>()->IsTrigger());
    EXPECT_EQ(Find<BoxCollider>()->Center(), Vector3(0, 1, 0));
    EXPECT_EQ(Find<BoxCollider>()->Size(), Vector3(2, 3, 4));
    // "$enabled" sets the component's own enabled state and is written with a dollar sign, apart
    // from its fields such as Height.
    EXPECT_FALSE(Find<CharacterController>()->Enabled());
    // 1.6 has no exact binary form. The equality holds because the number in the text ends up as
    // the same nearest float as the literal 1.6f.
    EXPECT_EQ(Find<CharacterController>()->Height(), 1.6f);
    EXPECT_EQ(Find<CharacterController>()->SlopeLimit(), 50.0f);
    EXPECT_EQ(Find<NavMeshAgent>()->Speed(), 6.0f);

    // What is written loads into the same scene again.
    const std::string written = world.Module<ContentLibrary>().WriteScene(world.ActiveScene());
    Write("levels/a.json", written);
    ASSERT_TRUE(world.Module<SceneManager>().LoadSceneNow(0)->IsDone());
    // Looks at two values directly, because the text comparison below cannot show a field that the
    // writer leaves out both times.
    EXPECT_EQ(Find<BoxCollider>()->Size(), Vector3(2, 3, 4));
    EXPECT_EQ(Find<MeshRenderer>()->BaseColor(), (Color{0.25f, 0.5f, 1, 1}));
    // Load and write again must give the same text to the byte, so neither the order of fields nor
    // the form of numbers may drift from one save to the next.
    EXPECT_EQ(world.Module<ContentLibrary>().WriteScene(world.ActiveScene()), written);
}

// Feeds one bad value at a time through a whole load. A case passes when its fragment appears
// anywhere in the errors, so a fragment names just the part that matters: the path to the field,
// the accepted range or the check that refused it. FogStart 80 with FogEnd 20 is refused for the
// pair, as the end lies before the start.
TEST_F(ContentTypesTest, ValuesTheComponentsRefuseFailTheLoadAtTheirPlace) {
    // Holds the JSON of a single component and a piece of the error it must cause.
    struct Case {
        const char* components;
        const char* error;
    } cases[] = {
        {R"({"$type": "BoxCollider", "Size": [1, -2, 1]})", "components/0/Size"},
        {R"({"$type": "SphereCollider", "Radius": "big"})", "components/0/Radius: expected a number"},
        {R"({"$type": "CapsuleCollider", "Direction": 3})", "is not 0 (X), 1 (Y) or 2 (Z)"},
        {R"({"$type": "CharacterController", "SlopeLimit": 120})", "slope limit must be in [0, 90]"},
        {R"({"$type": "MeshRenderer", "Mesh": "Teapot"})", "components/0/Mesh: expected a mesh name"},
        {R"({"$type": "NavMeshAgent", "Speed": -1})", "OnValidate of NavMeshAgent failed"},
        {R"({"$type": "NavMeshBake", "Settings": {"AgentSlope": 95}})", "OnValidate of NavMeshBake failed"},
        {R"({"$type": "RenderSettings", "ShadowCascades": 5})", "ShadowCascades is 5; expected 1 to 4"},
        {R"({"$type": "RenderSettings", "ShadowCascades": 0})", "ShadowCascades is 0; expected 1 to 4"},
        {R"({"$type": "RenderSettings", "FogStart": -1})", "FogStart is -1; expected 0 metres or more"},
        {R"({"$type": "RenderSettings", "ShadowDistance": -0.5})", "ShadowDistance is -0.5"},
        {R"({"$type": "RenderSettings", "FogStart": 80, "FogEnd": 20})",
         "FogEnd is 20; expected no less than FogStart"},
        {R"({"$type": "RenderSettings", "MsaaSamples": 3})", "MsaaSamples is 3"},
        {R"({"$type": "Light", "Type": 2})", "Type is 2; expected 0 (directional) or 1 (point)"},
        {R"({"$type": "Light", "Type": 1, "Range": 0})", "Range is 0"},
        {R"({"$type": "MeshRenderer", "material": "materials/None.json"})", "materials/None.json"},
        {R"({"$type": "NavMeshAgent", "Radius": -0.1})", "OnValidate of NavMeshAgent failed"},
        {R"({"$type": "Rigidbody", "Mass": 0})", "components/0/Mass: Rigidbody: mass must be above 0"},
        {R"({"$type": "Rigidbody", "Drag": 2})", "drag must be in [0, 1]"},
        {R"({"$type": "CharacterJoint", "Axis": [0, 0, 0]})", "components/0/Axis: CharacterJoint: axis"},
        {R"({"$type": "CharacterJoint", "SwingLimit2": 200})", "swing limit 2 must be in [0, 180]"},
    };
    for (const Case& c : cases) {
        // The world is shared by the cases, but Load overwrites the scene file and starts a new
        // error text, so a message from the case before cannot satisfy this one.
        const std::string errors = Load(c.components);
        // A load that wrongly succeeds gives empty errors, in which the fragment is not found, so
        // this check fails then too.
        EXPECT_NE(errors.find(c.error), std::string::npos) << c.components << "\n" << errors;
        // The scene file has to be named even where the cause lies in another file, as with the
        // material that does not exist.
        EXPECT_NE(errors.find("levels/a.json"), std::string::npos) << errors;
    }
}

// Two renderers name the same asset. A uses it as it is; B sets a base colour over it and must get
// a material of its own that takes its other values from the asset.
TEST_F(ContentTypesTest, RenderersShareAMaterialAssetAndAColourOfTheirOwnKeepsItsGrid) {
    Write("materials/Stone.json", R"({"$type": "Material", "_BaseColor": [0.5, 0.5, 0.5], "GridStrength": 0.7,
                                      "GridColor": [0.1, 0.2, 0.3], "GridScale": 2})");
    Write("levels/a.json", R"({"$type": "Scene", "objects": [
        {"name": "A", "components": [{"$type": "MeshRenderer", "material": "materials/Stone.json"}]},
        {"name": "B", "components": [{"$type": "MeshRenderer", "material": "materials/Stone.json",
                                      "_BaseColor": [1, 0, 0], "castShadows": false}]}]})");
    ASSERT_TRUE(world.Module<SceneManager>().LoadSceneNow(0)->IsDone());
    // Finds a renderer by its object's name at the time of the call, so the same lambda serves
    // before and after the reload.
    auto renderer = [&](const char* name) {
        for (GameObject* go : world.Objects())
            if (go && go->Name() == name) return go->GetComponent<MeshRenderer>();
        // The cast gives both returns the type MeshRenderer*; a bare nullptr would make the
        // lambda's return type ambiguous and not compile.
        return static_cast<MeshRenderer*>(nullptr);
    };
    auto* stone = world.Module<ContentLibrary>().LoadAsset<Material>("materials/Stone.json");
    ASSERT_NE(stone, nullptr);
    // Compares addresses, not values: A must hold the library's own object, and an equal copy
    // would fail.
    EXPECT_EQ(renderer("A")->SharedMaterial().get(), stone);
    // A does not mention castShadows, so this is the default that B's false departs from.
    EXPECT_TRUE(renderer("A")->castShadows);
    const Material& own = *renderer("B")->SharedMaterial();
    EXPECT_NE(&own, stone);
    EXPECT_EQ(renderer("B")->BaseColor(), (Color{1, 0, 0, 1}));
    // The grid values appear in Stone.json alone, so finding them here shows that B's material
    // started from the asset and had just its colour replaced.
    EXPECT_EQ(own.GridStrength, 0.7f);
    EXPECT_EQ(own.GridScale, 2.0f);
    EXPECT_EQ(own.GridColor, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(renderer("B")->castShadows);
    // B's red must not be written through to the shared material, or A would turn red with it.
    EXPECT_EQ(stone->GetColor(Material::kBaseColor), (Color{0.5f, 0.5f, 0.5f, 1})) << "the asset was changed";

    // Written back, both still name the asset; B keeps its colour over it.
    const std::string written = world.Module<ContentLibrary>().WriteScene(world.ActiveScene());
    Write("levels/a.json", written);
    ASSERT_TRUE(world.Module<SceneManager>().LoadSceneNow(0)->IsDone());
    // The pointer was taken before the reload. Equality shows that the library kept the same
    // material across the change of scene.
    EXPECT_EQ(renderer("A")->SharedMaterial().get(), stone);
    EXPECT_EQ(renderer("B")->BaseColor(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(renderer("B")->SharedMaterial()->GridScale, 2.0f);

    // The scene itself is sound here and the fault is in the material it names, so the errors must
    // carry the material's file and its reason up to the scene load.
    Write("materials/Flat.json", R"({"$type": "Material", "GridScale": 0})");
    const std::string errors = Load(R"({"$type": "MeshRenderer", "material": "materials/Flat.json"})");
    EXPECT_NE(errors.find("materials/Flat.json"), std::string::npos) << errors;
    EXPECT_NE(errors.find("GridScale is 0"), std::string::npos) << errors;
}

// The joint sits on the child and names a body on the parent, so loading has to join components of
// different objects and writing has to turn that link back into a reference.
TEST_F(ContentTypesTest, ARagdollOfBodiesAndJointsLoadsWithAllItsSettingsAndWritesBackTheSame) {
    Write("levels/a.json", R"({"$type": "Scene", "objects": [{"name": "Hips",
        "components": [{"$type": "BoxCollider", "Size": [0.4, 0.3, 0.3]},
                       {"$type": "Rigidbody", "Mass": 8, "IsKinematic": true, "Drag": 0.1, "AngularDrag": 0.2}],
        "children": [{"name": "Chest", "transform": {"position": [0, 0.4, 0]},
            "components": [{"$type": "BoxCollider", "Size": [0.4, 0.4, 0.3]},
                           {"$type": "Rigidbody", "Mass": 6, "UseGravity": false},
                           {"$type": "CharacterJoint", "ConnectedBody": {"$ref": "Hips", "$component": "Rigidbody"},
                            "Anchor": [0, -0.2, 0], "Axis": [0, 1, 0], "SwingAxis": [1, 0, 0],
                            "TwistLimit": 10, "SwingLimit1": 30, "SwingLimit2": 25, "EnableCollision": true}]}]}]})");
    // Runs after each of the two loads and finds its objects anew both times. A failed ASSERT
    // leaves just this lambda, which is why it returns nothing and the test goes on after it.
    const auto check = [this] {
        GameObject* hips = world.Find("Hips");
        ASSERT_NE(hips, nullptr);
        const auto* hipsBody = hips->GetComponent<Rigidbody>();
        EXPECT_EQ(hipsBody->Mass(), 8.0f);
        EXPECT_TRUE(hipsBody->IsKinematic());
        // Hips does not mention UseGravity, so true is the default; Chest below sets it to false.
        EXPECT_TRUE(hipsBody->UseGravity());
        EXPECT_EQ(hipsBody->Drag(), 0.1f);
        EXPECT_EQ(hipsBody->AngularDrag(), 0.2f);
        // Reaches Chest as the first child of Hips and not by name, so the nesting is tested along
        // with the components.
        const GameObject& chest = hips->GetTransform().GetChild(0).GetGameObject();
        EXPECT_FALSE(chest.GetComponent<Rigidbody>()->UseGravity());
        const auto* joint = chest.GetComponent<CharacterJoint>();
        ASSERT_NE(joint, nullptr);
        // The reference must end at the very Rigidbody of the scene just loaded; after the second
        // load that is the new one.
        EXPECT_EQ(joint->ConnectedBody().Get(), hipsBody);
        EXPECT_EQ(joint->Anchor(), Vector3(0, -0.2f, 0));
        EXPECT_EQ(joint->Axis(), Vector3(0, 1, 0));
        EXPECT_EQ(joint->SwingAxis(), Vector3(1, 0, 0));
        EXPECT_EQ(joint->TwistLimit(), 10.0f);
        EXPECT_EQ(joint->SwingLimit1(), 30.0f);
        EXPECT_EQ(joint->SwingLimit2(), 25.0f);
        EXPECT_TRUE(joint->EnableCollision());
    };
    ASSERT_TRUE(world.Module<SceneManager>().LoadSceneNow(0)->IsDone());
    check();
    const std::string written = world.Module<ContentLibrary>().WriteScene(world.ActiveScene());
    Write("levels/a.json", written);
    ASSERT_TRUE(world.Module<SceneManager>().LoadSceneNow(0)->IsDone());
    check();
    EXPECT_EQ(world.Module<ContentLibrary>().WriteScene(world.ActiveScene()), written);
}

// Loading a scene with a NavMeshBake does not bake by itself. The mesh must be absent straight
// after the load and present after one step of the world.
TEST_F(ContentTypesTest, ANavMeshBakeBakesTheSceneItIsIn) {
    Write("levels/a.json", R"({"$type": "Scene", "objects": [
        {"name": "Floor", "transform": {"scale": [20, 1, 20]}, "components": [{"$type": "NavigationStatic", "Shape": 1}]},
        {"name": "Bake", "components": [{"$type": "NavMeshBake"}]}]})");
    ASSERT_TRUE(world.Module<SceneManager>().LoadSceneNow(0)->IsDone());
    EXPECT_EQ(world.Module<Navigation>().GetNavMesh(), nullptr) << "not before the scene's first frame";
    world.Step(0.02f);
    EXPECT_NE(world.Module<Navigation>().GetNavMesh(), nullptr);
}

}  // namespace
