#pragma once
/// The loading screen: one for the whole run, made by the project container in the persistent
/// scene from the game installer's template. Hidden once initialized, shown with its progress at
/// the start of a scene change, hidden again by the new level's installer.

#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/di/Lifecycle.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"

namespace Velkor {

class SceneLoadProgressView final : public Engine::Reflected<>, public Engine::DI::IInitializable {
public:
    /// Shows the percentage; may be absent.
    Engine::Ref<Engine::Text> _optionsProgressLabel;
    /// Composite format of the label; argument 0 is the percentage (an integer at `Enable` and
    /// `Disable`, a float in between). Tried with both at load: a bad format is a content error.
    std::string _optionsProgressFormat = "{0:f1}%";
    /// Shows the progress, 0 to 1; may be absent.
    Engine::Ref<Engine::Slider> _optionsProgressBar;
    /// Shows the name of the level being loaded; may be absent.
    Engine::Ref<Engine::Text> _levelNameLabel;

    /// The one view, set by `Initialize`; null once it is gone.
    static SceneLoadProgressView* Instance;

    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_optionsProgressLabel", _optionsProgressLabel);
        v.Field("_optionsProgressFormat", _optionsProgressFormat);
        v.Field("_optionsProgressBar", _optionsProgressBar);
        v.Field("_levelNameLabel", _levelNameLabel);
    }
    void OnValidate() override;

    /// Hides the view's object and makes this view the `Instance`.
    void Initialize() override;
    /// Shows the view at 0 (the bar at 0 of 1, the label at the whole number 0), then runs
    /// `routine` on this view: hiding the view stops it.
    void Enable(Engine::Routine routine);
    /// The level the next `Enable` loads, as the player reads it.
    void SetLevelName(std::string_view name);
    /// The label at `progress` × 100 as a float, the bar at `progress`.
    void UpdateProgress(float progress);
    /// The bar at 1 of 1, the label at the whole number 100, then the view hidden.
    void Disable();

    /// The text the label shows (formatted even when the view has no label).
    const std::string& LabelText() const { return _labelText; }
    bool IsShown() const;

    /// "Training Yard" for "levels/TrainingYard.json": the file name, its words apart.
    static std::string LevelNameOf(std::string_view path);

    void OnDestroy() override;

private:
    void ShowLabel();
    void Trace(const char* op, float progress);

    std::string _labelText;
};

}  // namespace Velkor
