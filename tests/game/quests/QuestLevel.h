#pragma once
/// One small level of the test's own in the game's project: the shipped content copied once per
/// test suite, with a build list of the boot scene and the test's level, and the real player in it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputAxis.h"
#include "engine/scenes/SceneWiring.h"
#include "game/quests/QuestBase.h"
#include "tests/game/ProjectFixture.h"
#include "tests/game/quests/QuestProject.h"

namespace Velkor::Testing {

class QuestLevel : public ::testing::Test {
    static std::unique_ptr<ContentCopy>& Content() {
        static std::unique_ptr<ContentCopy> content;
        return content;
    }

public:
    static constexpr float kFrame = 1.0f / 60.0f;

    static std::filesystem::path Root() { return Content()->root; }
    static void SetUpTestSuite() {
        Content() = std::make_unique<ContentCopy>("velkor_quest_level");
        Content()->Write("build.json", R"({"scenes": ["levels/boot.json", "levels/tests/q.json"]})");
    }
    static void TearDownTestSuite() { Content().reset(); }

    std::unique_ptr<Project> project;
    std::vector<std::string> heard;  // what the manager's handler heard

    void TearDown() override {
        if (project) std::filesystem::remove(Root() / "store.sqlite");
        project.reset();
    }

    /// The level's errors; `objects` go after the level's context, ground, health bars, player (at
    /// the origin), camera and HUD, from /objects/6 on. `installer` adds fields to the `LevelInstaller`.
    std::vector<std::string> Load(const std::string& objects, const std::string& installer = "") {
        std::filesystem::remove(Root() / "store.sqlite");
        std::ofstream(Root() / "levels/tests/q.json")
            << R"({"$type": "Scene", "objects": [
            {"name": "Context", "components": [{"$type": "SceneContext", "Installers": [{"$ref": "Context", "$component": "LevelInstaller"}]},
                {"$type": "LevelInstaller", "_zombieStats": "stats/Zombie.json")"
            << installer << R"(}]},
            {"name": "Ground", "transform": {"position": [0, -0.5, 0], "scale": [40, 1, 40]}, "components": [{"$type": "BoxCollider"}, {"$type": "NavigationStatic"}]},
            {"name": "Bars", "components": [{"$type": "EnemyProgressbarGroup"}]},
            {"$template": "templates/Player.json", "name": "Player", "transform": {"position": [0, 0.08, 0]}},
            {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 1.7, 0]}, "components": [{"$type": "Camera"}]},
            {"$template": "templates/HUD.json", "name": "HUD"})"
            << (objects.empty() ? "" : ",\n") << objects << "]}";
        project = std::make_unique<Project>(Open((Root() / "store.sqlite").string()), Root());
        Engine::World& w = project->world;
        std::string error;
        auto axes = Engine::LoadInputAxes((Root() / "input/InputAxes.json").string(), error);
        if (!axes) throw std::runtime_error(error);
        w.Module<Engine::Input>().SetAxes(std::move(*axes));
        w.Module<Engine::SceneWiring>();
        const auto load = w.Module<Engine::SceneManager>().LoadSceneNow("levels/tests/q.json");
        std::vector<std::string> errors;
        for (const Engine::ContentError& e : load->Errors()) errors.push_back(e.pointer + ": " + e.message);
        return errors;
    }
    Engine::World& World() const { return project->world; }
    void Step(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) World().Step(kFrame);
    }
    /// The object of the level (not of a template) named `name`.
    Engine::GameObject& Named(std::string_view name) const {
        for (Engine::GameObject* go : World().Objects())
            if (go && go->GetScene() && go->Name() == name) return *go;
        throw std::runtime_error("no object " + std::string(name));
    }
    template <class T>
    T& Quest(std::string_view name) const {
        T* quest = Named(name).GetComponent<T>();
        if (!quest) throw std::runtime_error("no quest on " + std::string(name));
        return *quest;
    }
    /// Teleports the player's capsule, feet at `position`.
    void MovePlayer(const Engine::Vector3& position) { Named("Player").GetTransform().SetPosition(position); }
    /// The handler a manager would begin a quest with: it records the quest's name.
    QuestSystem::QuestBase::Completed Manager() {
        return [this](QuestSystem::QuestBase& quest) { heard.push_back(quest.GetGameObject().Name()); };
    }
    /// The analytics names of the Complete events sent so far.
    std::vector<std::string> Completes() const {
        std::vector<std::string> names;
        for (const Engine::AnalyticsEvent& e : project->analytics.Events())
            if (e.kind == Engine::AnalyticsEvent::Kind::Progression && e.status == Engine::ProgressionStatus::Complete &&
                e.names.size() > 1) names.push_back(e.names[1]);
        return names;
    }
};

}  // namespace Velkor::Testing
