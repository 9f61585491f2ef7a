#pragma once
/// The game's project over a copy of the shipped content that a test adds its own levels and
/// quest files to, with the input axes loaded, the scene wiring on and the trace recorded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/scenes/SceneWiring.h"
#include "engine/trace/Trace.h"
#include "game/quests/QuestsCollection.h"
#include "tests/game/ProjectFixture.h"

namespace Velkor::Testing {

/// A copy of the shipped content, without its quest records, under the test's temporary folder,
/// removed with it.
struct ContentCopy {
    std::filesystem::path root;
    explicit ContentCopy(const std::string& name)
        : root(std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(root);
        std::filesystem::copy(VELKOR_CONTENT_DIR, root, std::filesystem::copy_options::recursive);
        // Its records are played in shipped test levels that a test's own build list leaves out.
        std::filesystem::remove_all(root / "quests/tests");
    }
    ~ContentCopy() { std::filesystem::remove_all(root); }
    ContentCopy(const ContentCopy&) = delete;
    ContentCopy& operator=(const ContentCopy&) = delete;

    /// Writes a file under the root, making its folder.
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary) << text;
    }
};

/// The project over `content`, started in `SetUp`; the quest collections are forgotten at the end.
struct QuestProject {
    std::unique_ptr<Project> project;
    std::ostringstream traced;

    void Start(const ContentCopy& content) {
        project = std::make_unique<Project>(Open((content.root / "store.sqlite").string()), content.root);
        Engine::World& world = project->world;
        std::string error;
        auto axes = Engine::LoadInputAxes((content.root / "input/InputAxes.json").string(), error);
        ASSERT_TRUE(axes) << error;
        world.Module<Engine::Input>().SetAxes(std::move(*axes));
        world.Module<Engine::Trace>().SetOutput(&traced);
        world.Module<Engine::SceneWiring>();
    }
    void Stop() {
        QuestSystem::QuestsCollection::InitializeAllData({});
        if (project) project->world.Module<Engine::Trace>().SetOutput(nullptr);
        project.reset();
    }

    /// The traced lines of `kind`, without their stamp and kind.
    std::vector<nlohmann::json> Traced(const std::string& kind) const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(traced.str());
        for (std::string line; std::getline(in, line);)
            if (auto json = nlohmann::json::parse(line); json["kind"] == kind) {
                json.erase("frame"), json.erase("time"), json.erase("kind");
                lines.push_back(json);
            }
        return lines;
    }
};

}  // namespace Velkor::Testing
