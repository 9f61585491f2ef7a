/*
 * Loads two small scenes with the wiring module present and follows injection, waking and disposal
 * through one shared list of strings, whose order is what the tests compare. In level.json a
 * SceneContext names an installer that binds a Marker, and the Greeter components receive it;
 * bare.json has a Greeter and no context, so nothing can supply its Marker and the load fails. The
 * loader creates these components, so a test cannot hand them its list; they reach it through a
 * global pointer that the fixture sets before the world exists and clears after the world is gone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/content/TypeRegistry.h"
#include "engine/di/Contexts.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"

using namespace Engine;

namespace {

// Points at the running fixture's log. The types below write through it without a null check, so
// it must be set for as long as a world holding them lives.
std::vector<std::string>* g_log = nullptr;

// Carries the installer's name, so a log line tells which scene's container made the injection.
struct Marker {
    std::string name;
};

// Leaves a line when its container is disposed: with the name "level" it reads "level disposed".
struct MarkerOwner : DI::IDisposable {
    std::string name;
    void Dispose() override { g_log->push_back(name + " disposed"); }
};

/// A scene installer: binds a marker with its name, and something to dispose with the container.
class LevelInstaller final : public Reflected<Component>, public DI::Installer {
public:
    std::string _name;
    void Reflect(FieldVisitor& v) { v.Field("_name", _name); }
    void InstallBindings(DI::Container& container) override {
        // Both factories capture a copy of the name, so they do not depend on the installer
        // component still being there when the container calls them.
        container.Bind<Marker>().FromFactory(
            [n = _name](DI::Container&) { return std::make_unique<Marker>(Marker{n}); });
        // WithInterfaces also binds the owner as DI::IDisposable. No component asks for a
        // MarkerOwner, yet its disposal is expected in the log.
        container.Bind<MarkerOwner>()
            .FromFactory([n = _name](DI::Container&) {
                auto owner = std::make_unique<MarkerOwner>();
                owner->name = n;
                return owner;
            })
            .WithInterfaces();
    }
};

/// Says when it was injected and when it woke.
class Greeter final : public Reflected<> {
public:
    void Reflect(FieldVisitor&) {}
    // Runs when the container injects the component, and needs a Marker to be bound; that need is
    // what makes levels/bare.json fail.
    void Construct(Marker& marker) { g_log->push_back(GetGameObject().Name() + " injected by " + marker.name); }
    // Tells the container which method to call for the injection; the parameters of Construct
    // state what it must supply.
    static inline const DI::Injectable<Greeter> Injection{&Greeter::Construct};
    void Awake() override { g_log->push_back(GetGameObject().Name() + ".Awake"); }
};

// Registration runs before main, so that scene files can name both types in "$type". The two
// constants are not read again.
const auto kInstaller = RegisterType<LevelInstaller>();
const auto kGreeter = RegisterType<Greeter>();

struct SceneWiringTest : ::testing::Test {
    std::vector<std::string> log;
    std::filesystem::path root;
    std::ostringstream traced;
    // Held by pointer so that it can be made after the files and the log pointer are ready, and
    // dropped before them.
    std::unique_ptr<World> world;

    SceneWiringTest() {
        g_log = &log;
        root = std::filesystem::path(::testing::TempDir()) /
               ("velkor_scenes_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        Write("build.json", R"({"scenes": ["levels/level.json", "levels/bare.json"]})");
        // The context refers to an installer that stands after it in the same list, so the
        // reference must resolve whatever the order. Sleeper is an inactive child of Hero, there
        // to tell injection from waking.
        Write("levels/level.json", R"({"$type": "Scene", "objects": [
            {"name": "Context", "components": [
                {"$type": "SceneContext", "Installers": [{"$ref": "Context", "$component": "LevelInstaller"}]},
                {"$type": "LevelInstaller", "_name": "level"}]},
            {"name": "Hero", "components": [{"$type": "Greeter"}],
             "children": [{"name": "Sleeper", "active": false, "components": [{"$type": "Greeter"}]}]}]})");
        // A greeter with no scene context to bind its marker: the project container has none either.
        Write("levels/bare.json",
              R"({"$type": "Scene", "objects": [{"name": "Loner", "components": [{"$type": "Greeter"}]}]})");
        world = std::make_unique<World>();
        world->Module<ContentLibrary>().SetRoot(root);
        world->Module<Trace>().SetOutput(&traced);
        // Asking for the module is enough and the result is not needed. It comes before the first
        // load, so that the scene is wired as it loads.
        world->Module<SceneWiring>();
    }
    ~SceneWiringTest() override {
        // The world goes first, since disposing its containers still writes to the log and its
        // trace still points at the stream.
        world.reset();
        g_log = nullptr;
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    SceneManager& Scenes() { return world->Module<SceneManager>(); }
};

TEST_F(SceneWiringTest, ALoadedSceneIsInjectedInactiveObjectsIncludedBeforeAnythingWakes) {
    ASSERT_TRUE(Scenes().LoadSceneNow(0)->IsDone());
    // Sleeper is injected but has no Awake line, being inactive. Both injections stand before
    // Hero.Awake, so a component may rely on what it was given when it wakes.
    const std::vector<std::string> expected{"Hero injected by level", "Sleeper injected by level", "Hero.Awake"};
    EXPECT_EQ(log, expected);
    EXPECT_NE(world->Module<DI::Contexts>().SceneContainer(world->ActiveScene()), nullptr);
    EXPECT_NE(traced.str().find(
                  R"("kind":"scene.load","buildIndex":0,"name":"level","path":"levels/level.json","source":"content")"),
              std::string::npos)
        << traced.str();
    EXPECT_NE(traced.str().find(R"("kind":"scene.activate","buildIndex":0,"name":"level")"), std::string::npos);
}

TEST_F(SceneWiringTest, ASceneLoadedAgainKeepsItsIdentityAndGetsAFreshContainerBeforeTheOldIsDisposed) {
    ASSERT_TRUE(Scenes().LoadSceneNow(0)->IsDone());
    // A copy, because the scene it was taken from is replaced by the next load.
    const SceneIdentity first = IdentityOf(world->ActiveScene());
    log.clear();
    ASSERT_TRUE(Scenes().LoadSceneNow(0)->IsDone());
    EXPECT_EQ(IdentityOf(world->ActiveScene()), first);
    // The first load's lines were cleared, so "level disposed" is the old container. It goes after
    // the new scene is injected and before that scene wakes.
    const std::vector<std::string> expected{"Hero injected by level", "Sleeper injected by level", "level disposed",
                                            "Hero.Awake"};
    EXPECT_EQ(log, expected);
}

TEST_F(SceneWiringTest, AWiringFailureIsLoggedAndTracedAndKeepsTheCurrentSceneAndItsContainer) {
    ASSERT_TRUE(Scenes().LoadSceneNow(0)->IsDone());
    // The address is kept to show later that the failed load left this very scene active.
    Scene& current = world->ActiveScene();
    log.clear();
    // Capturing starts after the good load, so the single line expected below belongs to the
    // failure.
    LogCapture lines;
    const auto failed = Scenes().LoadSceneNow(1);
    EXPECT_TRUE(failed->HasFailed());
    ASSERT_FALSE(failed->Errors().empty());
    EXPECT_NE(failed->Errors()[0].ToString().find("could not be wired"), std::string::npos)
        << failed->Errors()[0].ToString();
    // The message has to name the type that could not be supplied, not just the scene.
    EXPECT_NE(failed->Errors()[0].ToString().find("Marker"), std::string::npos) << failed->Errors()[0].ToString();
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("Loner.Awake"), std::string::npos);
        EXPECT_EQ(line, "level disposed") << "nothing but the half-wired scene's own container goes";
    }
    EXPECT_EQ(&world->ActiveScene(), &current);
    EXPECT_NE(world->Module<DI::Contexts>().SceneContainer(current), nullptr);
    ASSERT_EQ(lines.Lines().size(), 1u);
    EXPECT_NE(lines.Lines()[0].text.find("levels/bare.json: the scene could not be wired"), std::string::npos);
    EXPECT_NE(traced.str().find(R"("kind":"scene.error","file":")"), std::string::npos) << traced.str();
    EXPECT_NE(traced.str().find(R"("path":"levels/bare.json")"), std::string::npos) << traced.str();
}

}  // namespace
