#pragma once
/// A virtual camera: a pose (its transform) and a lens that drive the main camera. Of the enabled
/// rigs, the one with the highest priority is live (the one enabled last among equals); after
/// every frame's late updates the main camera takes its field of view and its world pose.
/// Effects animate the rig, never the camera itself (the run effect widens the rig's view).

#include "engine/core/Component.h"

namespace Engine {

class FieldVisitor;

class CameraRig final : public Cloneable<CameraRig> {
public:
    std::string TypeName() const override { return "CameraRig"; }

    /// Vertical field of view in degrees, clamped to [0.01, 179].
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) {
        if (!(degrees >= 0.01f)) degrees = 0.01f;
        m_fieldOfView = degrees > 179.0f ? 179.0f : degrees;
    }
    int Priority = 10;

    /// Its authored fields (content).
    void Reflect(FieldVisitor& v);
    void OnValidate() override;

    void OnEnable() override;
    void OnDisable() override;

private:
    float m_fieldOfView = 60.0f;
};

}  // namespace Engine
