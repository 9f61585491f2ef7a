/*
 * Ties scene loading to the dependency containers and the trace. The constructor registers this
 * object as the scene manager's wiring and subscribes to its activation and failure events; from
 * then on WireScene traces a load and installs the scene, and UnwireScene disposes the scene's
 * container.
 */
#include "engine/scenes/SceneWiring.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "engine/di/Contexts.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"

namespace Engine {

SceneWiring::SceneWiring(World& world) : m_world(world), m_scenes(world.Module<SceneManager>()) {
    // Made first, so that they outlive this module (modules go in the reverse order of making).
    world.Module<DI::Contexts>();
    world.Module<Trace>();
    m_scenes.SetWiring(this);
    m_activated = m_scenes.OnSceneActivated.SubscribeScoped([this](Scene& scene) {
        m_world.Module<Trace>().Write("scene.activate", {{"name", scene.Name()}, {"buildIndex", scene.BuildIndex()}});
    });
    m_failed = m_scenes.OnSceneLoadFailed.SubscribeScoped([this](const SceneLoadOperation& operation) {
        // One entry per error: a load with three errors writes three entries that share the same
        // path.
        for (const ContentError& error : operation.Errors())
            m_world.Module<Trace>().Write("scene.error", {{"path", operation.Path()},
                                                          {"file", error.file},
                                                          {"pointer", error.pointer},
                                                          {"message", error.message}});
    });
}

// Withdraws the pointer given in the constructor, so that the manager does not call into a
// destroyed object.
SceneWiring::~SceneWiring() { m_scenes.SetWiring(nullptr); }

void SceneWiring::WireScene(Scene& scene) {
    // Written before the install, so the load is in the trace even if installing throws.
    m_world.Module<Trace>().Write(
        "scene.load",
        {{"name", scene.Name()}, {"path", scene.Path()}, {"buildIndex", scene.BuildIndex()}, {"source", "content"}});
    m_world.Module<DI::Contexts>().InstallScene(scene);
}

void SceneWiring::UnwireScene(Scene& scene) {
    DI::Container* container = m_world.Module<DI::Contexts>().SceneContainer(scene);
    if (!container) return;
    // Its disposables may still reach the scene's objects: they go before the objects do.
    try {
        // An exception from a disposable is logged and goes no further, so it does not interrupt
        // the caller's unload.
        container->Dispose();
    } catch (const std::exception& e) {
        Log::Error("tearing down container \"" + container->Name() + "\": " + e.what());
    }
}

}  // namespace Engine
