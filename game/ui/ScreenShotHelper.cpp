/*
 * Polls four keys every frame to change the world's time scale, and traces the new scale when a
 * frame really changed it.
 */
#include "game/ui/ScreenShotHelper.h"

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/trace/Trace.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<ScreenShotHelper>();
}

void ScreenShotHelper::Awake() { _input = &GetWorld().Module<Engine::Input>(); }

void ScreenShotHelper::Update() {
    using Engine::KeyCode;
    Engine::Time& time = GetWorld().GetTime();
    // Compared after all keys are handled: Q and R pressed together at scale 1 go to 0.9 and back
    // to 1, so no line is written.
    const float before = time.TimeScale();
    if (_input->GetKeyDown(KeyCode::Q)) time.SetTimeScale(time.TimeScale() - 0.1f);
    if (_input->GetKeyDown(KeyCode::E)) time.SetTimeScale(time.TimeScale() + 0.1f);
    if (_input->GetKeyDown(KeyCode::R)) time.SetTimeScale(1.0f);
    // The tests are independent and run in order, so F wins over the other keys in the same frame.
    if (_input->GetKeyDown(KeyCode::F)) time.SetTimeScale(0.0f);
    if (time.TimeScale() == before) return;
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("time.scale", {{"value", time.TimeScale()}});
}

}  // namespace Velkor
