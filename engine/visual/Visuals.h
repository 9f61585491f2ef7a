#pragma once
/// The visual world of one `World`: the enabled cameras, camera rigs, renderers, lights and
/// particle effects (in the order they were enabled), and the per-frame work that keeps them
/// current headless too: particle effects advance with the animators; after the late updates the
/// live camera rig drives the main camera.

#include <vector>

#include "engine/core/World.h"

namespace Engine {

class Camera;
class CameraRig;
class Renderer;
class Light;
class ParticleSystem;
class RenderSettings;

class Visuals final : public WorldModule, FrameHook {
public:
    explicit Visuals(World& world);
    ~Visuals() override;

    const std::vector<Camera*>& Cameras() const { return m_cameras; }
    const std::vector<CameraRig*>& Rigs() const { return m_rigs; }
    const std::vector<Renderer*>& Renderers() const { return m_renderers; }
    const std::vector<Light*>& Lights() const { return m_lights; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return m_particles; }

    /// The enabled rig with the highest priority (the latest enabled among equals), or null.
    CameraRig* LiveRig() const;
    /// The latest enabled render settings (a scene's), or null: then the defaults hold.
    const RenderSettings* ActiveRenderSettings() const {
        return m_renderSettings.empty() ? nullptr : m_renderSettings.back();
    }

    // Called by the components as they are enabled and disabled.
    void Add(Camera& c) { m_cameras.push_back(&c); }
    void Remove(Camera& c);
    void Add(CameraRig& r) { m_rigs.push_back(&r); }
    void Remove(CameraRig& r);
    void Add(Renderer& r) { m_renderers.push_back(&r); }
    void Remove(Renderer& r);
    void Add(Light& l) { m_lights.push_back(&l); }
    void Remove(Light& l);
    void Add(ParticleSystem& p) { m_particles.push_back(&p); }
    void Remove(ParticleSystem& p);
    void Add(RenderSettings& s) { m_renderSettings.push_back(&s); }
    void Remove(RenderSettings& s);

    void RunFrameSlot(FrameSlot slot) override;

private:
    World& m_world;
    std::vector<Camera*> m_cameras;
    std::vector<CameraRig*> m_rigs;
    std::vector<Renderer*> m_renderers;
    std::vector<Light*> m_lights;
    std::vector<ParticleSystem*> m_particles;
    std::vector<RenderSettings*> m_renderSettings;
};

}  // namespace Engine
