#pragma once
/// Buttons and sliders.

#include <string>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Color.h"
#include "engine/events/Event.h"
#include "engine/events/EventList.h"
#include "engine/ui/PointerHandlers.h"

namespace Engine {

class Graphic;
class RectTransform;

/// Clicked when one finger goes down and comes up over it while it is interactable, enabled and
/// active; two fingers make two clicks. Its target graphic (its own `Image` unless set) shows the
/// state colour multiplied into its own.
class Button final : public Reflected<>,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
public:
    void Reflect(FieldVisitor& v);

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    /// Run on every click (authored calls, then run-time listeners).
    EventList<> OnClick;
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);
    Color NormalColor = Color::White();
    Color PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    /// Fingers down on it now.
    int PressCount() const { return m_presses; }

    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& event) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnValidate() override;

private:
    void ShowState();

    bool m_interactable = true;
    Ref<Graphic> m_targetGraphic;
    int m_presses = 0;
};

/// Shows a value between a minimum and a maximum by filling `FillRect` from the left. The value
/// written is kept as written and read clamped, so the order of writing the value and the range
/// does not matter: `Value()` = min(max(written, MinValue), MaxValue).
class Slider final : public Reflected<> {
public:
    void Reflect(FieldVisitor& v);

    float MinValue() const { return m_minValue; }
    void SetMinValue(float value);
    float MaxValue() const { return m_maxValue; }
    void SetMaxValue(float value);
    float Value() const;
    /// NaN is refused (logged once per slider, naming its object).
    void SetValue(float value);
    /// [0, 1] along the range; 0 when the range is empty.
    float NormalizedValue() const;
    RectTransform* FillRect() const;
    void SetFillRect(RectTransform* fill);

    /// Raised with the new `Value()` whenever it changes (a write of the value or the range).
    Event<float> OnValueChanged;

    void Awake() override;
    void OnValidate() override;

private:
    void Apply(float before);
    void UpdateFill();

    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    float m_written = 0.0f;
    Ref<RectTransform> m_fillRect;
    bool m_nanLogged = false;
};

}  // namespace Engine
