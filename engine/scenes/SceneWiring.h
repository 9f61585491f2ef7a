#pragma once
/// Scenes loaded from content, wired by the dependency container: `world.Module<SceneWiring>()`
/// registers itself with the world's SceneManager, so that every scene it loads is installed by
/// `DI::Contexts::InstallScene` before it activates and has its container disposed before it
/// unloads. Every load is traced as "scene.load" and every activation as "scene.activate".

#include "engine/content/SceneManager.h"
#include "engine/core/World.h"
#include "engine/events/Event.h"

namespace Engine {

class SceneWiring final : public WorldModule, public ISceneWiring {
public:
    explicit SceneWiring(World& world);
    ~SceneWiring() override;
    SceneWiring(const SceneWiring&) = delete;
    SceneWiring& operator=(const SceneWiring&) = delete;

    void WireScene(Scene& scene) override;
    void UnwireScene(Scene& scene) override;

private:
    World& m_world;
    SceneManager& m_scenes;
    ScopedConnection m_activated;
    ScopedConnection m_failed;
};

}  // namespace Engine
