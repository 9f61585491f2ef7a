#pragma once
/// The boot scene's one job: on its first frame, load the scene that the game starts in.

#include "engine/content/TypeRegistry.h"

namespace Engine {

class BootLoader final : public Reflected<> {
public:
    /// The build index loaded on the first frame; 1 (the first game scene) by default.
    int NextBuildIndex = 1;

    void Reflect(FieldVisitor& v) { v.Field("NextBuildIndex", NextBuildIndex); }
    void Update() override;

private:
    bool m_requested = false;
};

}  // namespace Engine
