#pragma once
/// A level of the shipped content loaded as velkor loads it (project, scene wiring, input axes),
/// in a world of its own over a store of its own, with its trace kept in memory.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/content/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/trace/Trace.h"
#include "tests/game/ProjectFixture.h"

namespace Velkor::Testing {

struct LevelRun {
    std::string storePath;
    std::unique_ptr<Project> project;
    std::ostringstream trace;
    Engine::World& world;

    LevelRun(const std::string& scene, const std::string& tag)
        : storePath(::testing::TempDir() + "velkor_level_" + std::to_string(getpid()) + "_" + tag + ".sqlite"),
          project((std::filesystem::remove(storePath), std::make_unique<Project>(Open(storePath)))),
          world(project->world) {
        world.Module<Engine::Trace>().SetOutput(&trace);
        world.Module<Engine::SceneWiring>();
        std::string error;
        auto axes = Engine::LoadInputAxes(std::string(VELKOR_CONTENT_DIR) + "/input/InputAxes.json", error);
        if (!axes) throw std::runtime_error(error);
        world.Module<Engine::Input>().SetAxes(std::move(*axes));
        const auto load = world.Module<Engine::SceneManager>().LoadSceneNow(scene);
        std::string errors;
        for (const Engine::ContentError& e : load->Errors()) errors += e.ToString() + "\n";
        if (!load->IsDone()) throw std::runtime_error("cannot load " + scene + ": " + errors);
    }
    ~LevelRun() {
        world.Module<Engine::Trace>().SetOutput(nullptr);
        project.reset();
        std::filesystem::remove(storePath);
    }
    /// Lines of `kind` in the trace so far.
    int Count(const std::string& kind) const {
        const std::string text = trace.str(), needle = "\"kind\":\"" + kind + "\"";
        int n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }
};

}  // namespace Velkor::Testing
