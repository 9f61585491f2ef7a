#include "game/ui/SceneLoadProgressView.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"

namespace Velkor {
namespace {
const auto kRegistered = Engine::RegisterType<SceneLoadProgressView>();
}  // namespace

SceneLoadProgressView* SceneLoadProgressView::Instance = nullptr;

void SceneLoadProgressView::OnValidate() {
    // The label is formatted inside the change routine, where a bad format would end the change.
    std::string probe;
    try {
        Engine::FormatTo(probe, _optionsProgressFormat, 0);
        probe.clear();
        Engine::FormatTo(probe, _optionsProgressFormat, 45.0f);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("_optionsProgressFormat: ") + e.what());
    }
}

void SceneLoadProgressView::Initialize() {
    GetGameObject().SetActive(false);
    Instance = this;
}

void SceneLoadProgressView::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

bool SceneLoadProgressView::IsShown() const { return GetGameObject().ActiveSelf(); }

void SceneLoadProgressView::Enable(Engine::Routine routine) {
    GetGameObject().SetActive(true);
    _labelText.clear();
    Engine::FormatTo(_labelText, _optionsProgressFormat, 0);
    Trace("enable", 0.0f);
    Engine::StartRoutine(*this, std::move(routine));
}

void SceneLoadProgressView::UpdateProgress(float progress) {
    _labelText.clear();
    Engine::FormatTo(_labelText, _optionsProgressFormat, progress * 100.0f);
    Trace("progress", progress);
}

void SceneLoadProgressView::Disable() {
    _labelText.clear();
    Engine::FormatTo(_labelText, _optionsProgressFormat, 100);
    Trace("disable", 1.0f);
    GetGameObject().SetActive(false);
}

void SceneLoadProgressView::Trace(const char* op, float progress) {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    trace.Write("loading.view", {{"op", op}, {"progress", progress}, {"label", _labelText}, {"bar", nullptr}});
}

}  // namespace Velkor
