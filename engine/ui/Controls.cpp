/*
 * Turns pointer events into button presses and clicks, and slider writes into a fill and a change
 * event. A button counts the fingers down on it and recomputes its graphic's tint through
 * ShowState whenever that count or its interactable flag is written. Slider setters take the
 * clamped value before writing and hand it to Apply, which updates the fill first and then raises
 * the event if the clamped value moved.
 */
#include "engine/ui/Controls.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/services/Log.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/internal/Require.h"

namespace Engine {

// ---- Button -------------------------------------------------------------------------------------

Graphic* Button::TargetGraphic() const {
    if (Graphic* graphic = m_targetGraphic.Get()) return graphic;
    // Only an empty reference falls back to the button's own Image; one that is not empty but
    // resolves to nothing gives null.
    return m_targetGraphic.IsEmpty() ? GetGameObject().GetComponent<Image>() : nullptr;
}

void Button::SetTargetGraphic(Graphic* graphic) {
    // The outgoing graphic goes back to a neutral tint, since ShowState will no longer reach it
    // and it would keep the last state colour.
    if (Graphic* old = TargetGraphic()) old->SetTint(Color::White());
    m_targetGraphic = Ref<Graphic>(graphic);
    ShowState();
}

void Button::SetInteractable(bool interactable) {
    m_interactable = interactable;
    if (!interactable) m_presses = 0;
    ShowState();
}

void Button::ShowState() {
    Graphic* graphic = TargetGraphic();
    if (!graphic) return;
    const bool usable = m_interactable && IsActiveAndEnabled();
    // Being not interactable wins over being pressed. A button that is interactable but disabled
    // shows NormalColor, whatever its count.
    graphic->SetTint(!m_interactable ? DisabledColor : (usable && m_presses > 0 ? PressedColor : NormalColor));
}

void Button::OnPointerDown(const PointerEvent&) {
    if (!m_interactable) return;
    ++m_presses;
    ShowState();
}

void Button::OnPointerUp(const PointerEvent&) {
    // The count may already have been zeroed by SetInteractable or OnDisable while a finger was
    // down, so a late release must not take it below zero.
    if (m_presses > 0) --m_presses;
    ShowState();
}

void Button::OnPointerClick(const PointerEvent&) {
    if (m_interactable && IsActiveAndEnabled()) OnClick.Invoke();
}

void Button::Awake() { Internal::EnsureRectTransform(*this); }
void Button::OnValidate() { Internal::CheckRectTransform(*this); }
void Button::OnEnable() { ShowState(); }

void Button::OnDisable() {
    m_presses = 0;  // the fingers on it are let go: they will not come back to it
    GetWorld().Module<UISystem>().LetGo(GetGameObject());
    ShowState();
}

// ---- Slider -------------------------------------------------------------------------------------

float Slider::Value() const { return std::min(std::max(m_written, m_minValue), m_maxValue); }

float Slider::NormalizedValue() const {
    const float range = m_maxValue - m_minValue;
    // With a range of 20 to 40, a value of 25 gives 5 / 20 = 0.25. An empty or inverted range
    // gives 0 instead of dividing by it.
    return range > 0.0f ? (Value() - m_minValue) / range : 0.0f;
}

void Slider::Apply(float before) {
    UpdateFill();
    const float now = Value();
    // Compares clamped values: in the range 0 to 1, writing 5 and then 7 reads 1 both times, so
    // the second write raises nothing. Raising the maximum to 10 afterwards raises 7.
    if (now != before) OnValueChanged.Raise(now);
}

void Slider::SetValue(float value) {
    if (std::isnan(value)) {
        if (!m_nanLogged) {
            m_nanLogged = true;
            Log::Warning("Slider " + ObjectPath(GetGameObject()) + " refused a value that is not a number");
        }
        return;
    }
    const float before = Value();
    m_written = value;
    Apply(before);
}

void Slider::SetMinValue(float value) {
    if (std::isnan(value)) return;
    const float before = Value();
    m_minValue = value;
    Apply(before);
}

void Slider::SetMaxValue(float value) {
    if (std::isnan(value)) return;
    const float before = Value();
    m_maxValue = value;
    Apply(before);
}

RectTransform* Slider::FillRect() const { return m_fillRect.Get(); }

void Slider::SetFillRect(RectTransform* fill) {
    m_fillRect = Ref<RectTransform>(fill);
    UpdateFill();
}

void Slider::UpdateFill() {
    RectTransform* fill = m_fillRect.Get();
    if (!fill) return;
    const float t = NormalizedValue();
    // The fill spans the anchors 0 to t horizontally. Each anchor is written only when it differs,
    // and its y is kept as authored.
    if (fill->AnchorMin().x != 0.0f) fill->SetAnchorMin({0.0f, fill->AnchorMin().y});
    if (fill->AnchorMax().x != t) fill->SetAnchorMax({t, fill->AnchorMax().y});
}

void Slider::Awake() {
    Internal::EnsureRectTransform(*this);
    UpdateFill();
}

void Slider::OnValidate() {
    Internal::CheckRectTransform(*this);
    if (std::isnan(m_minValue) || std::isnan(m_maxValue) || std::isnan(m_written))
        throw std::invalid_argument("MinValue, MaxValue and Value must be numbers");
    // Equal bounds are accepted. The setters do not make this check, so code can move the bounds
    // past each other one at a time.
    if (m_minValue > m_maxValue) throw std::invalid_argument("MinValue must not exceed MaxValue");
}

}  // namespace Engine
