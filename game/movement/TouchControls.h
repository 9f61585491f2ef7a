#pragma once
/// The phone's on-screen controls: a floating joystick, a swipe area for looking, push buttons
/// that report press and release per finger, a press-and-hold button, and an adapter that shows a
/// button of an element tree as a click event.
///
/// `FPSController` sits on a full-screen raycast target and hears every finger; it hands each
/// event to the controls, and each control decides from the press position whether the finger is
/// its own (the area test below). Several fingers work at once: one on the joystick, one on the
/// swipe area, others on buttons.
///
/// Area test, all in canvas units of the root canvas: the press and the control's pivot (pixels)
/// are divided by the screen size and multiplied by the canvas size; the control's own rectangle,
/// scaled by its scale relative to the root canvas and moved to its pivot, must contain the press,
/// and the control must track no finger yet. Before its first frame a control has no camera or
/// canvas and takes no press.
///
/// A control that stops being active and enabled while it holds a finger lets go of it as that
/// finger's release would, so that a later press is not refused and the finger's number, reused,
/// raises no phantom release.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"
#include "engine/events/Callback.h"
#include "engine/events/Event.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Controls.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDocument.h"
#include "engine/visual/Camera.h"

namespace Engine {
class Trace;
}  // namespace Engine

namespace Velkor::UI {

/// What the joystick, the swipe area and the push button share: the finger they track and the
/// area test. Not a content type of its own.
class TouchControl : public Engine::Reflected<> {
public:
    /// The tracked finger, −1 for none.
    std::int32_t PointerId() const { return _pointerId; }
    /// Whether the area test accepts the press (see the file's comment).
    bool InArea(const Engine::PointerEvent& event) const;

    void Start() override;
    void OnDisable() override;

protected:
    /// Lets go of the tracked finger as its release would (called when the control goes away).
    virtual void Release() = 0;
    Engine::Trace* TraceIfRecording() const;

    std::int32_t _pointerId = -1;
    Engine::RectTransform* _rectTransform = nullptr;
    /// The main camera at the first frame; a handle, as a camera may go before the HUD does.
    Engine::Ref<Engine::Camera> _camera;
    Engine::RectTransform* _canvas = nullptr;
};

class Joystick final : public TouchControl {
public:
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_joyBackground", _joyBackground, {.required = true});
        v.Field("_joyHandle", _joyHandle, {.required = true});
    }

    /// The stick's deflection: (0, 0) at a press and a release, then the finger's offset from the
    /// press in ring radii (not limited to 1).
    Engine::Event<Engine::Vector2> OnValueChanged;

    void PointerDown(const Engine::PointerEvent& event);
    void PointerMove(const Engine::PointerEvent& event);
    void PointerUp(const Engine::PointerEvent& event);

    bool IsDragging() const { return _isDragging; }
    /// Half the ring's drawn width in pixels, set at each press.
    const Engine::Vector2& BackgroundRadius() const { return _backgroundRadius; }

    /// Also refuses a ring of width 0 (it would divide by zero), naming the joystick.
    void Start() override;

    /// The ring and the knob, shown only while dragging.
    Engine::Ref<Engine::RectTransform> _joyBackground;
    Engine::Ref<Engine::RectTransform> _joyHandle;

protected:
    void Release() override;

private:
    void Raise(const Engine::Vector2& value);
    void Show(bool shown);

    bool _isDragging = false;
    Engine::Vector2 _startPos{0.0f};
    Engine::Vector2 _backgroundRadius{0.0f};
    Engine::Vector2 _handleRadius{0.0f};
};

class SwipeLook final : public TouchControl {
public:
    void Reflect(Engine::FieldVisitor& v) { v.Field("_sensitive", _sensitive); }

    /// Per-event look deltas: the finger's movement divided by the screen height, y flipped
    /// (dragging up looks up), times `Sensitive`; (0, 0) at a press and a release.
    Engine::Event<Engine::Vector2> OnValueChanged;

    float Sensitive() const { return _sensitive; }
    void SetSensitive(float sensitive) { _sensitive = sensitive; }
    /// The player's own choice on top of the authored `Sensitive`: a factor, and dragging up
    /// looking down.
    void SetPlayerLook(float factor, bool invertVertical) {
        _playerFactor = factor;
        _invertVertical = invertVertical;
    }

    void PointerDown(const Engine::PointerEvent& event);
    void PointerMove(const Engine::PointerEvent& event);
    void PointerUp(const Engine::PointerEvent& event);

    bool IsDragging() const { return _isDragging; }

    float _sensitive = 1.0f;

protected:
    void Release() override;

private:
    void Raise(const Engine::Vector2& value);

    bool _isDragging = false;
    float _playerFactor = 1.0f;
    bool _invertVertical = false;
};

class CustomButton final : public TouchControl {
public:
    void Reflect(Engine::FieldVisitor&) {}

    Engine::Event<> OnPointerDown;
    /// Raised at the tracked finger's release wherever it is released.
    Engine::Event<> OnPointerUp;

    void PointerDown(const Engine::PointerEvent& event);
    void PointerUp(const Engine::PointerEvent& event);

protected:
    void Release() override;

private:
    void TraceEdge(const char* edge) const;
};

/// Hears every finger over its (full-screen) area and hands it to the controls: down and up to
/// the joystick, the swipe area, the crouch button only while it is active and enabled, the jump
/// button always, then each active and enabled interact button in order; moves to the joystick,
/// then the swipe area.
class FPSController final : public Engine::Reflected<>,
                            public Engine::IPointerDownHandler,
                            public Engine::IPointerMoveHandler,
                            public Engine::IPointerUpHandler {
public:
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("Joystick", Joystick, {.required = true});
        v.Field("SwipeLook", SwipeLook, {.required = true});
        v.Field("CrouchButton", CrouchButton, {.required = true});
        v.Field("JumpButton", JumpButton, {.required = true});
        v.Field("InteractButtons", InteractButtons);
    }
    /// An empty entry among the interact buttons is refused.
    void OnValidate() override;

    Engine::Ref<UI::Joystick> Joystick;
    Engine::Ref<UI::SwipeLook> SwipeLook;
    Engine::Ref<CustomButton> CrouchButton;
    Engine::Ref<CustomButton> JumpButton;
    /// Used by the interaction ray; may be empty.
    std::vector<Engine::Ref<CustomButton>> InteractButtons;

    void OnPointerDown(const Engine::PointerEvent& event) override;
    void OnPointerMove(const Engine::PointerEvent& event) override;
    void OnPointerUp(const Engine::PointerEvent& event) override;
    /// Forwards the release of every finger it took (the UI stops routing them to it).
    void OnDisable() override;

private:
    void Forget(int pointerId);

    /// Fingers it took and has not seen released; a phone has at most ten.
    std::array<int, 10> _fingers{};
    int _fingerCount = 0;
};

/// Exposes the first button named `_buttonName` of `_document`'s element tree as a click event.
class ButtonListener final : public Engine::Reflected<> {
public:
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_buttonName", _buttonName);
        v.Field("_document", _document, {.required = true});
    }

    /// Subscribes `handler` to the button's click, finding the button on first use; a document
    /// without such a button is an InvalidOperation naming the document and the name.
    void SubscribeOnClicked(const Engine::Callback<void()>& handler);
    /// Removes `handler` from the button found before (nothing when none was found).
    void UnsubscribeOnClicked(const Engine::Callback<void()>& handler);

    std::string _buttonName = "button";
    Engine::Ref<Engine::UIDocument> _document;

private:
    Engine::UIElements::Button& Button();
    std::weak_ptr<Engine::UIElements::Button> _button;
};

}  // namespace Velkor::UI

namespace Velkor {

/// Held for `_duration` seconds of game time, it fills `_slider` and raises `OnHeld` once; a
/// release before resets the slider without raising. A second press restarts the hold.
class HoldableButton final : public Engine::Reflected<>,
                             public Engine::IPointerDownHandler,
                             public Engine::IPointerUpHandler {
public:
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("_duration", _duration);
        v.Field("_slider", _slider, {.required = true});
        v.Field("OnHeld", OnHeld);
    }
    void OnValidate() override;

    float _duration = 1.0f;
    Engine::Ref<Engine::Slider> _slider;
    Engine::EventList<> OnHeld;

    bool IsHolding() const { return _routine.IsRunning(); }

    void OnPointerDown(const Engine::PointerEvent& event) override;
    void OnPointerUp(const Engine::PointerEvent& event) override;
    /// Acts as a release: a hidden button holds nothing.
    void OnDisable() override;

private:
    Engine::Routine HoldTimer();
    void Release();

    Engine::RoutineHandle _routine;
};

}  // namespace Velkor
