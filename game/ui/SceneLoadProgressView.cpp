/*
 * Drives the loading screen through one scene change: Initialize hides it and publishes it as
 * Instance, Enable shows it at zero and starts the given routine on it, UpdateProgress moves the
 * label and bar, and Disable fills and hides it. Label text is formatted into one shared string
 * and then pushed to the label if there is one. Each of the three progress steps also leaves a
 * trace line while a recording runs.
 */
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
    // The format has to accept both argument types: the label gets an integer at the two ends of a
    // change and a float in between.
    try {
        Engine::FormatTo(probe, _optionsProgressFormat, 0);
        probe.clear();
        Engine::FormatTo(probe, _optionsProgressFormat, 45.0f);
    } catch (const std::invalid_argument& e) {
        // Thrown again with the field's name in front, so the content error says which field to
        // correct.
        throw std::invalid_argument(std::string("_optionsProgressFormat: ") + e.what());
    }
}

void SceneLoadProgressView::Initialize() {
    GetGameObject().SetActive(false);
    Instance = this;
}

void SceneLoadProgressView::OnDestroy() {
    // Another view may have become the Instance since; destroying this one must not clear that
    // pointer.
    if (Instance == this) Instance = nullptr;
}

bool SceneLoadProgressView::IsShown() const { return GetGameObject().ActiveSelf(); }

void SceneLoadProgressView::Enable(Engine::Routine routine) {
    // The object has to be active before the routine starts, because a hidden view does not keep
    // its routine running.
    GetGameObject().SetActive(true);
    if (Engine::Slider* bar = _optionsProgressBar.Get()) {
        bar->SetValue(0.0f);
        bar->SetMaxValue(1.0f);
    }
    _labelText.clear();
    Engine::FormatTo(_labelText, _optionsProgressFormat, 0);
    ShowLabel();
    Trace("enable", 0.0f);
    Engine::StartRoutine(*this, std::move(routine));
}

void SceneLoadProgressView::UpdateProgress(float progress) {
    _labelText.clear();
    // A progress of 0.45 reaches the format as 45.0, while the bar below takes 0.45 itself.
    Engine::FormatTo(_labelText, _optionsProgressFormat, progress * 100.0f);
    ShowLabel();
    if (Engine::Slider* bar = _optionsProgressBar.Get()) bar->SetValue(progress);
    Trace("progress", progress);
}

void SceneLoadProgressView::Disable() {
    if (Engine::Slider* bar = _optionsProgressBar.Get()) {
        bar->SetValue(1.0f);
        bar->SetMaxValue(1.0f);
    }
    _labelText.clear();
    Engine::FormatTo(_labelText, _optionsProgressFormat, 100);
    ShowLabel();
    Trace("disable", 1.0f);
    // Hiding comes last because it stops the routine started by Enable; the label, the bar and the
    // trace line already hold their final values by then.
    GetGameObject().SetActive(false);
}

void SceneLoadProgressView::ShowLabel() {
    if (Engine::Text* label = _optionsProgressLabel.Get()) label->SetText(_labelText);
}

void SceneLoadProgressView::Trace(const char* op, float progress) {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    // Tested first, so no JSON is built when nothing records. An absent label or bar is written as
    // null, which differs from an empty text or a zero.
    if (!trace.IsRecording()) return;
    const Engine::Text* label = _optionsProgressLabel.Get();
    const Engine::Slider* bar = _optionsProgressBar.Get();
    trace.Write("loading.view", {{"op", op},
                                 {"progress", progress},
                                 {"label", label ? nlohmann::json(label->GetText()) : nlohmann::json()},
                                 {"bar", bar ? nlohmann::json(bar->Value()) : nlohmann::json()}});
}

}  // namespace Velkor

namespace Velkor {

void SceneLoadProgressView::SetLevelName(std::string_view name) {
    if (Engine::Text* label = _levelNameLabel.Get()) label->SetText(name);
}

// Cuts the folders, then the extension, then separates the words. "levels/Level2_OldMine.json"
// becomes "Level2_OldMine" and then "Level2 Old Mine": the underscore turns into a space, and the
// M gets one because a small letter precedes it.
std::string SceneLoadProgressView::LevelNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts, so "Mine.v2.json" keeps "Mine.v2". Folders are already gone, so a
    // dot in their names has no effect.
    if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
    std::string name;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        const bool upper = c >= 'A' && c <= 'Z';
        // A digit counts like a small letter, so "Level2Boss" gives "Level2 Boss". Capitals in a
        // row stay together: "NPCCamp" is unchanged.
        const bool lowerBefore = i > 0 && ((file[i - 1] >= 'a' && file[i - 1] <= 'z') || (file[i - 1] >= '0' && file[i - 1] <= '9'));
        if (c == '_' || c == '-') {
            name += ' ';
            continue;
        }
        if (upper && lowerBefore) name += ' ';
        name += c;
    }
    return name;
}

}  // namespace Velkor
