#pragma once
/// Shows an object only on devices with enough memory: on its first frame `_setActiveObject`
/// becomes active exactly when `_minValue` (megabytes) is at most the device's memory.

#include "engine/content/TypeRegistry.h"
#include "engine/di/Injection.h"
#include "engine/services/DeviceFacts.h"

namespace Velkor {

class GoodMemory final : public Engine::Reflected<> {
    void Construct(const Engine::IDeviceFacts& deviceFacts) { _deviceFacts = &deviceFacts; }

public:
    static inline const Engine::DI::Injectable<GoodMemory> Injection{&GoodMemory::Construct};

    Engine::Ref<Engine::GameObject> _setActiveObject;
    float _minValue = 2500.0f;

    void Reflect(Engine::FieldVisitor& v);
    void Start() override;

private:
    const Engine::IDeviceFacts* _deviceFacts = nullptr;
};

}  // namespace Velkor
