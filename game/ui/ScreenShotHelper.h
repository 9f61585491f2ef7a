#pragma once
/// Keys that change the game's speed for taking screenshots, tested each frame in this order on
/// key-down: Q slows by 0.1, E speeds up by 0.1, R sets 1, F freezes (0).

#include "engine/content/TypeRegistry.h"

namespace Engine {
class Input;
}

namespace Velkor {

class ScreenShotHelper final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor&) {}
    void Awake() override;
    void Update() override;

private:
    Engine::Input* _input = nullptr;
};

}  // namespace Velkor
