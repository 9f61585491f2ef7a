#pragma once
/// A progress bar of the UI element tree: a container holding a background holding the fill,
/// whose style width is the value's share of the range. Style sheets give it its look through the
/// four class names. Documents create it as "Velkor.UI.Progressbar" with the attributes
/// "low-value" (0) and "high-value" (100).

#include <memory>
#include <string_view>

#include "engine/ui/UIElements.h"

namespace Velkor::UI {

class Progressbar final : public Engine::UIElements::VisualElement {
public:
    static constexpr std::string_view ussClassName = "progress-bar";
    static constexpr std::string_view containerUssClassName = "progress-bar__container";
    static constexpr std::string_view progressUssClassName = "progress-bar__progress";
    static constexpr std::string_view backgroundUssClassName = "progress-bar__background";

    /// The attributes a layout document may give it.
    struct Attributes {
        static constexpr std::string_view lowValue = "low-value";
        static constexpr std::string_view highValue = "high-value";
        static constexpr float lowValueDefault = 0.0f;
        static constexpr float highValueDefault = 100.0f;
    };
    /// Makes the element for a layout document (registered as "Velkor.UI.Progressbar").
    struct Factory {
        static std::shared_ptr<Engine::UIElements::VisualElement> Create(const Engine::UIElements::AttributeBag& bag);
    };

    Progressbar();
    std::string_view TypeName() const override { return "Velkor.UI.Progressbar"; }

    /// Changing an end of the range redraws the fill with the current value (no clamping).
    float lowValue() const { return m_LowValue; }
    void SetLowValue(float value);
    float highValue() const { return m_HighValue; }
    void SetHighValue(float value);
    float value() const { return m_Value; }
    /// Clamps to [lowValue, highValue]; a value approximately equal to the current one changes
    /// nothing.
    void SetValue(float newValue);
    /// Stores `newValue` as given and redraws the fill.
    void SetValueWithoutNotify(float newValue);

    /// The fill's width in percent, (value − lowValue) × 100 / highValue; 0 when that is not a
    /// finite number (a highValue of 0).
    float FillPercent() const;

    VisualElement& Background() const { return *m_Background; }
    VisualElement& Progress() const { return *m_Progress; }

private:
    void Redraw();

    std::shared_ptr<VisualElement> m_Background;
    std::shared_ptr<VisualElement> m_Progress;
    float m_LowValue = 0.0f;
    float m_HighValue = 100.0f;
    float m_Value = 0.0f;
};

}  // namespace Velkor::UI
