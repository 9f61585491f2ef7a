/*
 * Tracks enabled visual components by raw pointer and does their frame work from two hooks, held
 * from construction to destruction. In the Animation slot each listed particle system advances by
 * the frame's delta time. In the LateTick slot the winning rig's field of view and pose are copied
 * to the main camera.
 */
#include "engine/visual/Visuals.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/visual/Camera.h"
#include "engine/visual/CameraRig.h"
#include "engine/visual/ParticleSystem.h"
#include "engine/visual/RenderSettings.h"
#include "engine/visual/Renderers.h"

namespace Engine {

Visuals::Visuals(World& world) : m_world(world) {
    m_cameras.reserve(8);
    m_rigs.reserve(8);
    m_renderers.reserve(1024);
    m_lights.reserve(8);
    m_particles.reserve(256);
    world.AddFrameHook(FrameSlot::Animation, *this);
    world.AddFrameHook(FrameSlot::LateTick, *this);
}

Visuals::~Visuals() {
    m_world.RemoveFrameHook(FrameSlot::Animation, *this);
    m_world.RemoveFrameHook(FrameSlot::LateTick, *this);
}

void Visuals::Remove(Camera& c) { std::erase(m_cameras, &c); }
void Visuals::Remove(CameraRig& r) { std::erase(m_rigs, &r); }
void Visuals::Remove(Renderer& r) { std::erase(m_renderers, &r); }
void Visuals::Remove(Light& l) { std::erase(m_lights, &l); }
void Visuals::Remove(ParticleSystem& p) { std::erase(m_particles, &p); }
void Visuals::Remove(RenderSettings& s) { std::erase(m_renderSettings, &s); }

CameraRig* Visuals::LiveRig() const {
    CameraRig* live = nullptr;
    // Taking equal priorities as well lets the later rig win: with 5, 10 and 10 the third is live.
    for (CameraRig* rig : m_rigs)
        if (!live || rig->Priority >= live->Priority) live = rig;
    return live;
}

void Visuals::RunFrameSlot(FrameSlot slot) {
    if (slot == FrameSlot::Animation) {
        const float dt = m_world.GetTime().DeltaTime();
        // Index loop: a system is never added or removed while simulating (no game code runs).
        for (std::size_t i = 0; i < m_particles.size(); ++i) m_particles[i]->Simulate(dt);
        return;
    }
    if (slot == FrameSlot::LateTick) {
        CameraRig* rig = LiveRig();
        // With no live rig the camera is not looked up at all, and it keeps the view it has.
        Camera* camera = rig ? Camera::Main(m_world) : nullptr;
        if (!camera) return;
        camera->SetFieldOfView(rig->FieldOfView());
        Transform& t = camera->GetTransform();
        // A rig on the camera's own object shares its transform, so there is no pose to copy.
        if (&t != &rig->GetTransform())
            t.SetPositionAndRotation(rig->GetTransform().Position(), rig->GetTransform().Rotation());
    }
}

}  // namespace Engine
