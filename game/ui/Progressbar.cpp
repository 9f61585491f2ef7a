#include "game/ui/Progressbar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/stats/Stat.h"

namespace Velkor::UI {
namespace {

using Engine::UIElements::AttributeDescription;

const bool kRegistered = [] {
    Engine::UIElements::RegisterElementType(
        {"Velkor.UI.Progressbar",
         {{std::string(Progressbar::Attributes::lowValue), AttributeDescription::Kind::Float, "0"},
          {std::string(Progressbar::Attributes::highValue), AttributeDescription::Kind::Float, "100"}},
         &Progressbar::Factory::Create});
    return true;
}();

}  // namespace

std::shared_ptr<Engine::UIElements::VisualElement> Progressbar::Factory::Create(
    const Engine::UIElements::AttributeBag& bag) {
    auto bar = std::make_shared<Progressbar>();
    bar->SetLowValue(bag.Float(Attributes::lowValue));
    bar->SetHighValue(bag.Float(Attributes::highValue));
    return bar;
}

Progressbar::Progressbar() {
    AddToClassList(ussClassName);
    auto container = std::make_shared<VisualElement>();
    container->name = containerUssClassName;
    container->AddToClassList(containerUssClassName);
    m_Background = std::make_shared<VisualElement>();
    m_Background->name = backgroundUssClassName;
    m_Background->AddToClassList(backgroundUssClassName);
    m_Progress = std::make_shared<VisualElement>();
    m_Progress->name = progressUssClassName;
    m_Progress->AddToClassList(progressUssClassName);
    m_Background->Add(m_Progress);
    container->Add(m_Background);
    AddOwnChild(std::move(container));
    Redraw();
}

void Progressbar::SetLowValue(float value) {
    m_LowValue = value;
    Redraw();
}

void Progressbar::SetHighValue(float value) {
    m_HighValue = value;
    Redraw();
}

void Progressbar::SetValue(float newValue) {
    const float clamped = std::clamp(newValue, std::min(m_LowValue, m_HighValue), std::max(m_LowValue, m_HighValue));
    if (StatsSystem::Stat::Approximately(clamped, m_Value)) return;
    SetValueWithoutNotify(clamped);
}

void Progressbar::SetValueWithoutNotify(float newValue) {
    m_Value = newValue;
    Redraw();
}

float Progressbar::FillPercent() const {
    const float percent = (m_Value - m_LowValue) * 100.0f / m_HighValue;
    return std::isfinite(percent) ? percent : 0.0f;
}

void Progressbar::Redraw() { m_Progress->style.width = Engine::UIElements::Length::Percent(FillPercent()); }

}  // namespace Velkor::UI
