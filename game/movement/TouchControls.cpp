/*
 * Turns raw finger events into joystick deflections, look deltas, button edges and hold events.
 * FPSController forwards each event to its controls; a control claims a finger in PointerDown by
 * storing its id, and from then on answers only to that id until Release clears it. A normal
 * release and a control being disabled share that Release, so listeners get the same closing event
 * either way. Start must have run before a control can claim anything, as it finds the canvas that
 * the area test measures with. The element-tree button and the hold button stand apart and take no
 * part in this forwarding.
 */
#include "game/movement/TouchControls.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDocument.h"
#include "engine/visual/Camera.h"
#include "engine/visual/Screen.h"
#include "game/core/Utils.h"

namespace Velkor::UI {
namespace {

const auto kTouchControl = Engine::RegisterType<TouchControl>().NotCreatable();
const auto kJoystick = Engine::RegisterType<Joystick>().Base<TouchControl>();
const auto kSwipeLook = Engine::RegisterType<SwipeLook>().Base<TouchControl>();
const auto kCustomButton = Engine::RegisterType<CustomButton>().Base<TouchControl>();
const auto kFPSController = Engine::RegisterType<FPSController>();
const auto kButtonListener = Engine::RegisterType<ButtonListener>();

Engine::Vector2 XY(const Engine::Vector3& v) { return {v.x, v.y}; }

nlohmann::json Pair(const Engine::Vector2& v) { return nlohmann::json::array({v.x, v.y}); }

// Builds a release from the finger's id alone. That is enough because the PointerUp methods of the
// controls compare the id and read no position.
Engine::PointerEvent ReleaseOf(int pointerId) {
    Engine::PointerEvent event;
    event.pointerId = pointerId;
    return event;
}

}  // namespace

// ---- Area test ----------------------------------------------------------------------------------

void TouchControl::Start() {
    Engine::GameObject& go = GetGameObject();
    _rectTransform = go.GetComponent<Engine::RectTransform>();
    if (!_rectTransform)
        throw Engine::InvalidOperation(TypeName() + " on " + Engine::ObjectPath(go) + " needs a RectTransform");
    _camera = Engine::Ref<Engine::Camera>(Engine::Camera::Main(GetWorld()));
    if (!_camera)
        throw Engine::InvalidOperation(TypeName() + " on " + Engine::ObjectPath(go) +
                                       " found no main camera (a camera tagged MainCamera)");
    Engine::Canvas* canvas = go.GetComponentInParent<Engine::Canvas>(true);
    // Canvases can be nested, and a nested one has its own rectangle. The climb goes on to the
    // root canvas, whose size is the one that the screen's pixels are mapped onto.
    while (canvas && !canvas->IsRootCanvas())
        canvas = canvas->GetTransform().Parent()->GetGameObject().GetComponentInParent<Engine::Canvas>(true);
    // Assigned last, after the other lookups have succeeded: InArea reads a null canvas as not
    // ready, so a control whose Start threw refuses presses instead of measuring with half of its
    // references.
    _canvas = canvas ? canvas->GetGameObject().GetComponent<Engine::RectTransform>() : nullptr;
    if (!_canvas)
        throw Engine::InvalidOperation(TypeName() + " on " + Engine::ObjectPath(go) + " is on no screen canvas");
}

// Example: on a 2000 by 1000 screen with a 1000 by 500 canvas, a press at (480, 250) becomes (240,
// 125) and a pivot at (400, 200) becomes (200, 100). A rectangle from (-50, -50) sized 100 by 100,
// at the root's own scale, then covers x 150 to 250 and y 50 to 150, so the press is inside.
bool TouchControl::InArea(const Engine::PointerEvent& event) const {
    // Before its first frame there is no camera or canvas to measure with.
    if (!_canvas || _pointerId != -1) return false;
    const Engine::Screen& screen = GetWorld().Module<Engine::Screen>();
    const Engine::Vector2 pixels(static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
    const Engine::Rect canvasRect = _canvas->Rect();
    const Engine::Vector2 s(canvasRect.width, canvasRect.height);
    const Engine::Vector2 t = event.position / pixels * s;
    const Engine::Vector2 c = XY(GetTransform().Position()) / pixels * s;
    const Engine::Vector3 own = GetTransform().LossyScale();
    const Engine::Vector3 root = _canvas->GetTransform().LossyScale();
    // World scale includes the root canvas's own scale, which canvas units must not contain, hence
    // the division. With a root scale of 2 and a control scale of 4, k is 2 and a rectangle 100
    // wide counts as 200 units.
    const Engine::Vector2 k(own.x / root.x, own.y / root.y);
    Engine::Rect area = _rectTransform->Rect();
    area = {area.x * k.x, area.y * k.y, area.width * k.x, area.height * k.y};
    return Utils::Translated(area, c).Contains(t);
}

void TouchControl::OnDisable() {
    // Without a tracked finger there is nothing to let go of, and calling Release anyway would
    // raise a release event that no press came before.
    if (_pointerId != -1) Release();
}

Engine::Trace* TouchControl::TraceIfRecording() const {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    return trace.IsRecording() ? &trace : nullptr;
}

// ---- Joystick -----------------------------------------------------------------------------------

void Joystick::Start() {
    // Checked before the area is taken, so that a refused joystick never takes a press.
    Engine::RectTransform* ring = _joyBackground.Get();
    if (ring && ring->Rect().width * ring->GetTransform().LossyScale().x == 0.0f)
        throw Engine::InvalidOperation(
            "Joystick on " + Engine::ObjectPath(GetGameObject()) +
            ": its ring (_joyBackground) is 0 pixels wide, so no deflection can be measured");
    TouchControl::Start();
    Show(false);
}

void Joystick::Show(bool shown) {
    if (Engine::RectTransform* ring = _joyBackground.Get()) ring->GetGameObject().SetActive(shown);
    if (Engine::RectTransform* knob = _joyHandle.Get()) knob->GetGameObject().SetActive(shown);
}

void Joystick::Raise(const Engine::Vector2& value) {
    if (Engine::Trace* trace = TraceIfRecording()) trace->Write("touch.joystick", {{"value", Pair(value)}});
    OnValueChanged.Raise(value);
}

void Joystick::PointerDown(const Engine::PointerEvent& event) {
    if (!InArea(event)) return;
    _isDragging = true;
    _pointerId = event.pointerId;
    Show(true);
    // The press point becomes the stick's centre: ring and knob are moved there below, and later
    // moves are measured from it, so the stick floats to wherever the finger lands inside the
    // area.
    _startPos = event.position;
    Engine::RectTransform& ring = *_joyBackground;
    Engine::RectTransform& knob = *_joyHandle;
    // Drawn widths in pixels, the unit of the finger's offset.
    const float ringWidth = ring.Rect().width * ring.GetTransform().LossyScale().x;
    const float knobWidth = knob.Rect().width * knob.GetTransform().LossyScale().x;
    // Both axes take half the width, so the ring is treated as a circle whatever its height.
    // Measured again at each press, so a changed scale or size counts from the next press on.
    _backgroundRadius = Engine::Vector2(ringWidth / 2.0f);
    _handleRadius = Engine::Vector2(knobWidth / 2.0f);
    const Engine::Vector3 at(_startPos.x, _startPos.y, 0.0f);
    ring.GetTransform().SetPosition(at);
    knob.GetTransform().SetPosition(at);
    // Announces a centred stick at once, so listeners hear of the press before the finger has
    // moved.
    Raise(Engine::Vector2(0.0f));
}

void Joystick::PointerMove(const Engine::PointerEvent& event) {
    if (!_isDragging || event.pointerId != _pointerId) return;
    const Engine::Vector2 o = event.position - _startPos;
    Engine::Vector2 knobOffset = o;
    const float length = glm::length(o);
    // Only the drawn knob is held to the ring; the raised value is not. With a radius of 100 and
    // an offset of (300, 400), the length is 500, the knob is drawn at (60, 80) from the centre
    // and listeners receive (3, 4). The comparison also keeps a zero length out of the division.
    if (length > _backgroundRadius.x) knobOffset = o * (_backgroundRadius.x / length);
    if (Engine::RectTransform* knob = _joyHandle.Get())
        knob->GetTransform().SetPosition({_startPos.x + knobOffset.x, _startPos.y + knobOffset.y, 0.0f});
    Raise(Engine::Vector2(o.x / _backgroundRadius.x, o.y / _backgroundRadius.y));
}

void Joystick::PointerUp(const Engine::PointerEvent& event) {
    if (event.pointerId != _pointerId) return;
    Release();
}

// The finger is given up before the zero is raised, so a listener that asks IsDragging or
// PointerId during the event already sees an idle stick. The zero itself is needed because
// listeners would otherwise keep the last deflection.
void Joystick::Release() {
    _pointerId = -1;
    _isDragging = false;
    Show(false);
    Raise(Engine::Vector2(0.0f));
}

// ---- Swipe area ---------------------------------------------------------------------------------

void SwipeLook::Raise(const Engine::Vector2& value) {
    if (Engine::Trace* trace = TraceIfRecording()) trace->Write("touch.look", {{"value", Pair(value)}});
    OnValueChanged.Raise(value);
}

void SwipeLook::PointerDown(const Engine::PointerEvent& event) {
    if (!InArea(event)) return;
    _isDragging = true;
    _pointerId = event.pointerId;
    Raise(Engine::Vector2(0.0f));
}

void SwipeLook::PointerMove(const Engine::PointerEvent& event) {
    if (!_isDragging || event.pointerId != _pointerId) return;
    const Engine::Camera* camera = _camera.Get();
    // The camera handle can be empty by now, in which case the screen's height stands in. Both
    // axes are divided by the height, so equal finger distances give equal look amounts sideways
    // and up or down.
    const float h = static_cast<float>(camera ? camera->PixelHeight() : GetWorld().Module<Engine::Screen>().Height());
    const float k = _sensitive * _playerFactor;
    // With a height of 1000, a movement of (100, 50), a sensitivity of 2 and a player factor of 1,
    // the raised delta is (0.2, -0.1), or (0.2, 0.1) when the vertical axis is inverted.
    const float y = k * event.delta.y / h;
    Raise(Engine::Vector2(k * event.delta.x / h, _invertVertical ? y : -y));
}

void SwipeLook::PointerUp(const Engine::PointerEvent& event) {
    if (event.pointerId != _pointerId) return;
    Release();
}

void SwipeLook::Release() {
    _pointerId = -1;
    _isDragging = false;
    // Look deltas describe single movements, so the closing zero tells a listener that stores the
    // latest one that the movement has ended.
    Raise(Engine::Vector2(0.0f));
}

// ---- Push button --------------------------------------------------------------------------------

void CustomButton::TraceEdge(const char* edge) const {
    if (Engine::Trace* trace = TraceIfRecording())
        trace->Write("touch.button", {{"button", GetGameObject().Name()}, {"event", edge}});
}

void CustomButton::PointerDown(const Engine::PointerEvent& event) {
    if (!InArea(event)) return;
    _pointerId = event.pointerId;
    TraceEdge("down");
    OnPointerDown.Raise();
}

void CustomButton::PointerUp(const Engine::PointerEvent& event) {
    // No area test here: once claimed, a finger is followed by id, so sliding off the button
    // before lifting still ends the press.
    if (event.pointerId != _pointerId) return;
    Release();
}

void CustomButton::Release() {
    _pointerId = -1;
    TraceEdge("up");
    OnPointerUp.Raise();
}

// ---- Forwarding ---------------------------------------------------------------------------------

void FPSController::OnValidate() {
    for (std::size_t i = 0; i < InteractButtons.size(); ++i)
        if (!InteractButtons[i])
            throw std::invalid_argument("InteractButtons[" + std::to_string(i) +
                                        "] is empty: list only the interact buttons there are");
}

void FPSController::OnPointerDown(const Engine::PointerEvent& event) {
    // A finger beyond the array's capacity is still forwarded below; it is just not remembered, so
    // OnDisable will not release it.
    if (_fingerCount < static_cast<int>(_fingers.size())) _fingers[_fingerCount++] = event.pointerId;
    if (UI::Joystick* joystick = Joystick.Get()) joystick->PointerDown(event);
    if (UI::SwipeLook* look = SwipeLook.Get()) look->PointerDown(event);
    if (CustomButton* crouch = CrouchButton.Get(); crouch && crouch->IsActiveAndEnabled()) crouch->PointerDown(event);
    if (CustomButton* jump = JumpButton.Get()) jump->PointerDown(event);
    for (const Engine::Ref<CustomButton>& ref : InteractButtons)
        if (CustomButton* button = ref.Get(); button && button->IsActiveAndEnabled()) button->PointerDown(event);
}

void FPSController::OnPointerMove(const Engine::PointerEvent& event) {
    if (UI::Joystick* joystick = Joystick.Get()) joystick->PointerMove(event);
    if (UI::SwipeLook* look = SwipeLook.Get()) look->PointerMove(event);
}

void FPSController::OnPointerUp(const Engine::PointerEvent& event) {
    // Done before forwarding, so the finger is already off the list if a listener's reaction
    // disables this controller, and OnDisable does not release it a second time.
    Forget(event.pointerId);
    if (UI::Joystick* joystick = Joystick.Get()) joystick->PointerUp(event);
    if (UI::SwipeLook* look = SwipeLook.Get()) look->PointerUp(event);
    // A crouch or interact button disabled in mid-press is skipped here without losing its
    // release: its own OnDisable has already let go of the finger.
    if (CustomButton* crouch = CrouchButton.Get(); crouch && crouch->IsActiveAndEnabled()) crouch->PointerUp(event);
    if (CustomButton* jump = JumpButton.Get()) jump->PointerUp(event);
    for (const Engine::Ref<CustomButton>& ref : InteractButtons)
        if (CustomButton* button = ref.Get(); button && button->IsActiveAndEnabled()) button->PointerUp(event);
}

// The loop ends because OnPointerUp starts by forgetting the finger it is given, which shortens
// the list by one each time. Reading index 0 again each round is right, as Forget moves another
// finger into that slot.
void FPSController::OnDisable() {
    while (_fingerCount > 0) OnPointerUp(ReleaseOf(_fingers[0]));
}

void FPSController::Forget(int pointerId) {
    for (int i = 0; i < _fingerCount; ++i)
        if (_fingers[i] == pointerId) {
            // Fills the gap with the last entry, since the order of fingers does not matter:
            // forgetting 4 in [4, 7, 9] leaves [9, 7]. An id that is not in the list changes
            // nothing.
            _fingers[i] = _fingers[--_fingerCount];
            return;
        }
}

// ---- Element-tree button ------------------------------------------------------------------------

Engine::UIElements::Button& ButtonListener::Button() {
    // The element tree owns the button and this keeps only a weak reference. If the tree has
    // dropped the button, the lock fails and the search by name runs again; handlers subscribed to
    // the old button are not carried over.
    if (auto found = _button.lock()) return *found;
    Engine::UIDocument* document = _document.Get();
    std::shared_ptr<Engine::UIElements::Button> found;
    if (document && document->rootVisualElement())
        found = document->rootVisualElement()->Q<Engine::UIElements::Button>(_buttonName);
    if (!found)
        throw Engine::InvalidOperation(
            "ButtonListener on " + Engine::ObjectPath(GetGameObject()) + ": the document " +
            (document ? Engine::ObjectPath(document->GetGameObject()) : std::string("(none)")) +
            " has no button named \"" + _buttonName + "\"");
    _button = found;
    return *found;
}

void ButtonListener::SubscribeOnClicked(const Engine::Callback<void()>& handler) {
    Button().clicked.Subscribe(handler);
}

void ButtonListener::UnsubscribeOnClicked(const Engine::Callback<void()>& handler) {
    // Uses the remembered button rather than Button(), so unsubscribing during teardown neither
    // searches the document nor throws when the button is gone.
    if (auto found = _button.lock()) found->clicked.Unsubscribe(handler);
}

}  // namespace Velkor::UI

namespace Velkor {
namespace {
const auto kHoldableButton = Engine::RegisterType<HoldableButton>();
}

void HoldableButton::OnValidate() {
    if (!(_duration >= 0.0f)) throw std::invalid_argument("_duration must be 0 or more seconds");
}

void HoldableButton::OnPointerDown(const Engine::PointerEvent&) {
    // A second finger restarts the hold rather than leaving the first timer running unseen.
    _routine.Stop();
    _routine = Engine::StartRoutine(*this, HoldTimer());
}

void HoldableButton::OnPointerUp(const Engine::PointerEvent&) { Release(); }

void HoldableButton::OnDisable() { Release(); }

// Serves early releases, releases after a completed hold, and disabling alike. Stopping the
// routine first keeps the timer from writing to the slider after it is reset to 0.
void HoldableButton::Release() {
    _routine.Stop();
    _routine = {};
    if (Engine::Slider* slider = _slider.Get()) slider->SetValue(0.0f);
}

// With a duration of 1 and frames of 0.4 seconds, the slider shows 0, 0.4 and 0.8; then t reaches
// 1.2, the loop ends and the slider is set to exactly 1. Even a duration of 0 waits one frame,
// because the test admits equality.
Engine::Routine HoldableButton::HoldTimer() {
    float t = 0.0f;
    if (Engine::Slider* slider = _slider.Get()) slider->SetMaxValue(_duration);
    while (t <= _duration) {
        if (Engine::Slider* slider = _slider.Get()) slider->SetValue(t);
        co_await Engine::NextFrame{};
        t += GetWorld().GetTime().DeltaTime();
    }
    if (Engine::Slider* slider = _slider.Get()) slider->SetValue(_duration);
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (trace.IsRecording()) trace.Write("touch.held", {{"button", GetGameObject().Name()}});
    // The routine ends after this, so one press raises the event at most once, however long the
    // finger stays down. The slider stays full until Release empties it.
    OnHeld.Invoke();
}

}  // namespace Velkor
