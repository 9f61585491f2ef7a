#include "game/ui/GoodMemory.h"

#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<GoodMemory>();
}

void GoodMemory::Reflect(Engine::FieldVisitor& v) {
    // Required: a gate with nothing to gate is an authoring fault, not a silent no-op.
    v.Field("_setActiveObject", _setActiveObject, {.required = true});
    v.Field("_minValue", _minValue);
}

void GoodMemory::Start() {
    Engine::GameObject* target = _setActiveObject.Get();
    if (!target) throw Engine::InvalidOperation("GoodMemory on \"" + GetGameObject().Name() + "\" has no _setActiveObject");
    ENGINE_ASSERT(_deviceFacts, "GoodMemory was not injected with the device facts");
    const int memory = _deviceFacts->SystemMemoryMegabytes();
    const bool active = _minValue <= static_cast<float>(memory);
    target->SetActive(active);
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("memory.gate", {{"object", target->Name()}, {"active", active}, {"memory", memory}});
}

}  // namespace Velkor
