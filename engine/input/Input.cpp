/*
 * Turns key, mouse, gamepad and finger input into per-frame state, named axis values and pointer
 * events. Once a frame RunFrameSlot clears the last frame's leftovers, polls the sources, delivers
 * waiting moves and computes the axes from the result. Finger presses and lifts raise their events
 * during the call that feeds them, after flushing pending moves so that order is kept, while moves
 * wait and merge per finger. Finger state lives in m_fingers, and m_touches is a snapshot rebuilt
 * from it after each change.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/trace/Trace.h"

namespace Engine {
namespace {
// Never overshoots: with step 0.3, 0.2 moves to 0.5 on the way to 1, while 0.9 lands exactly on 1.
float MoveTowards(float current, float target, float step) {
    if (std::abs(target - current) <= step) return target;
    return current + (target > current ? step : -step);
}
float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
}  // namespace

Input::Input(World& world) : m_world(world) {
    m_fingers.reserve(16);
    m_touches.reserve(16);
    m_pendingMoves.reserve(16);
    m_delivering.reserve(16);
    world.AddFrameHook(FrameSlot::Input, *this);
}

// The world must still exist here, since the hook is taken out of it.
Input::~Input() { m_world.RemoveFrameHook(FrameSlot::Input, *this); }

// Groups entries by name: a keys entry and a gamepad entry both called "Horizontal" become one
// axis with two entries. Overrides and smoothed values of the previous set are dropped.
void Input::SetAxes(std::vector<InputAxis> axes) {
    m_axes.clear();
    // Copied before the loop moves each axis out of the parameter.
    m_configured = axes;
    for (InputAxis& axis : axes) {
        Named* named = FindMutable(axis.name);
        if (!named) {
            m_axes.push_back(Named{axis.name, {}, std::nullopt, 0.0f, 0.0f});
            named = &m_axes.back();
        }
        named->entries.push_back(Entry{std::move(axis)});
    }
}

void Input::RemoveSource(InputSource& source) { std::erase(m_sources, &source); }

void Input::SetMouseActsAsFinger(bool on) {
    // Switching off mid-press lifts the finger, so listeners get its up event. Switching on while
    // Mouse0 is held starts no finger, because PressKey ignores a key already held.
    if (!on && m_mouseFinger >= 0) {
        FingerUp(m_mouseFinger, m_mousePosition);
        m_mouseFinger = -1;
    }
    m_mouseAsFinger = on;
}

Input::Named* Input::FindMutable(std::string_view name) {
    for (Named& n : m_axes)
        if (n.name == name) return &n;
    return nullptr;
}

const Input::Named& Input::Find(std::string_view name) const {
    for (const Named& n : m_axes)
        if (n.name == name) return n;
    throw std::invalid_argument("Input axis \"" + std::string(name) + "\" is not set up");
}

bool Input::HasAxis(std::string_view name) const {
    return std::any_of(m_axes.begin(), m_axes.end(), [name](const Named& n) { return n.name == name; });
}

float Input::GetAxis(std::string_view name) const {
    const Named& n = Find(name);
    // The override hides the computed value without stopping it: UpdateAxes keeps running
    // underneath, so clearing the override shows the current value.
    return n.override ? *n.override : n.value;
}

float Input::GetAxisRaw(std::string_view name) const {
    const Named& n = Find(name);
    return n.override ? *n.override : n.raw;
}

// Only positive keys of Keys entries count; negative keys, other entry types and an axis override
// do not press a button.
bool Input::GetButton(std::string_view name) const {
    for (const Entry& e : Find(name).entries)
        if (e.axis.type == InputAxis::Type::Keys &&
            ((e.axis.positive != KeyCode::None && GetKey(e.axis.positive)) ||
             (e.axis.altPositive != KeyCode::None && GetKey(e.axis.altPositive))))
            return true;
    return false;
}

KeyCode Input::ButtonKey(std::string_view name) const {
    // Asked first because Find throws for an unknown name, while here it simply has no key.
    if (!HasAxis(name)) return KeyCode::None;
    for (const Entry& e : Find(name).entries)
        if (e.axis.type == InputAxis::Type::Keys && e.axis.positive != KeyCode::None) return e.axis.positive;
    return KeyCode::None;
}

bool Input::GetButtonDown(std::string_view name) const {
    for (const Entry& e : Find(name).entries)
        if (e.axis.type == InputAxis::Type::Keys &&
            ((e.axis.positive != KeyCode::None && GetKeyDown(e.axis.positive)) ||
             (e.axis.altPositive != KeyCode::None && GetKeyDown(e.axis.altPositive))))
            return true;
    return false;
}

// Each key is tested on its own, so releasing one of two held keys reports a release while
// GetButton is still true.
bool Input::GetButtonUp(std::string_view name) const {
    for (const Entry& e : Find(name).entries)
        if (e.axis.type == InputAxis::Type::Keys &&
            ((e.axis.positive != KeyCode::None && GetKeyUp(e.axis.positive)) ||
             (e.axis.altPositive != KeyCode::None && GetKeyUp(e.axis.altPositive))))
            return true;
    return false;
}

const Touch& Input::GetTouch(int index) const {
    if (index < 0 || index >= TouchCount())
        throw std::out_of_range("touch index " + std::to_string(index) + " outside [0, " +
                                std::to_string(TouchCount()) + ")");
    // The reference points into the snapshot, which finger changes and each new frame rebuild, so
    // it must not be kept across them.
    return m_touches[static_cast<std::size_t>(index)];
}

// ---- Feeding --------------------------------------------------------------------------------------

void Input::PressKey(KeyCode key) {
    // The range tests come before GetKey, so it never sees a key out of range. Dropping repeats
    // makes m_down mark only the change from up to down.
    if (key == KeyCode::None || key >= KeyCode::Count || GetKey(key)) return;
    m_held.set(Index(key));
    m_down.set(Index(key));
    if (key == KeyCode::Mouse0 && m_mouseAsFinger && m_mouseFinger < 0) {
        // Set before FingerDown raises its event, so a listener that moves the mouse already drags
        // this finger.
        m_mouseFinger = FreeFingerId();
        FingerDown(m_mouseFinger, m_mousePosition);
    }
}

void Input::ReleaseKey(KeyCode key) {
    if (key == KeyCode::None || key >= KeyCode::Count || !GetKey(key)) return;
    m_held.reset(Index(key));
    // m_down is left alone: a press and release within one frame shows both edges.
    m_up.set(Index(key));
    if (key == KeyCode::Mouse0 && m_mouseFinger >= 0) {
        FingerUp(m_mouseFinger, m_mousePosition);
        m_mouseFinger = -1;
    }
}

void Input::MoveMouseTo(const Vector2& position) {
    // The first known position has nothing to be measured from, so it adds no delta.
    if (m_hasMousePosition) m_mouseDelta += position - m_mousePosition;
    m_mousePosition = position;
    m_hasMousePosition = true;
    if (m_mouseFinger >= 0) FingerMove(m_mouseFinger, m_mousePosition);
}

// Does not count as a known position: a first MoveMouseTo after it still adds no delta.
void Input::MoveMouseBy(const Vector2& delta) {
    m_mouseDelta += delta;
    m_mousePosition += delta;
    if (m_mouseFinger >= 0) FingerMove(m_mouseFinger, m_mousePosition);
}

// Places the cursor without touching the mouse delta, so mouse axes do not react, though a mouse
// finger follows.
void Input::SetMousePosition(const Vector2& position) {
    m_mousePosition = position;
    m_hasMousePosition = true;
    if (m_mouseFinger >= 0) FingerMove(m_mouseFinger, m_mousePosition);
}

void Input::SetGamepadAxis(GamepadAxis axis, float value) {
    if (axis >= GamepadAxis::Count) return;
    const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    // Clamping would let it through, since comparisons with NaN are false.
    if (!(value == value)) value = 0.0f;  // NaN
    m_pad[static_cast<std::size_t>(axis)] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void Input::SetAxisOverride(std::string_view name, std::optional<float> value) {
    Named* n = FindMutable(name);
    if (!n) throw std::invalid_argument("Input axis \"" + std::string(name) + "\" is not set up");
    n->override = value;
}

bool Input::IsFingerDown(int fingerId) const {
    return std::any_of(m_fingers.begin(), m_fingers.end(),
                       [fingerId](const Finger& f) { return f.id == fingerId && !f.lifted; });
}

// The lowest id no pressed finger uses: with 0 and 2 down it gives 1. A lifted finger does not
// block its id, as FingerDown drops the old entry.
int Input::FreeFingerId() const {
    int id = 0;
    while (std::any_of(m_fingers.begin(), m_fingers.end(), [id](const Finger& f) { return f.id == id && !f.lifted; }))
        ++id;
    return id;
}

bool Input::FingerDown(int fingerId, const Vector2& position) {
    if (IsFingerDown(fingerId)) return false;
    FlushPointerMoves();
    // A finger lifted earlier this frame and pressed again becomes a new press.
    std::erase_if(m_fingers, [fingerId](const Finger& f) { return f.id == fingerId; });
    m_fingers.push_back(Finger{fingerId, position, position, position});
    // Done before the raise, so a listener reading the touches finds the new one.
    RebuildTouches();
    OnPointerDown.Raise(PointerEvent{fingerId, position, Vector2(0.0f), position});
    return true;
}

bool Input::FingerMove(int fingerId, const Vector2& position) {
    for (Finger& f : m_fingers) {
        if (f.id != fingerId || f.lifted) continue;
        const Vector2 delta = position - f.position;
        f.position = position;
        f.moved = true;
        RebuildTouches();
        // Moves of one finger merge until the next flush, keeping the last position and the summed
        // delta: 0 to 2 and then to 5 raises one move to 5 with delta 5.
        for (PendingMove& m : m_pendingMoves)
            if (m.id == fingerId) {
                m.position = position;
                m.delta += delta;
                return true;
            }
        m_pendingMoves.push_back({fingerId, position, delta, f.pressPosition});
        return true;
    }
    return false;
}

bool Input::FingerUp(int fingerId, const Vector2& position) {
    if (!IsFingerDown(fingerId)) return false;
    // A move listener may lift this very finger, so the loop below looks it up again and may find
    // nothing.
    FlushPointerMoves();
    for (Finger& f : m_fingers) {
        if (f.id != fingerId || f.lifted) continue;
        // Built before f changes, because the delta is measured from the last position, and as a
        // copy, because listeners may alter m_fingers during the raise.
        const PointerEvent e{fingerId, position, position - f.position, f.pressPosition};
        f.position = position;
        // The entry stays until BeginFrame, so the touch reads Ended for the rest of the frame.
        f.lifted = true;
        RebuildTouches();
        OnPointerUp.Raise(e);
        return true;
    }
    return false;
}

void Input::FlushPointerMoves() {
    // Swapped out first: a listener's move of a finger (a mouse finger following the cursor) waits
    // for the next flush instead of changing the list being walked.
    while (!m_pendingMoves.empty()) {
        m_delivering.swap(m_pendingMoves);
        for (const PendingMove& m : m_delivering) OnPointerMove.Raise(PointerEvent{m.id, m.position, m.delta, m.pressPosition});
        m_delivering.clear();
    }
}

void Input::LiftAllFingers(std::string_view reason) {
    FlushPointerMoves();
    if (!std::any_of(m_fingers.begin(), m_fingers.end(), [](const Finger& f) { return !f.lifted; })) return;
    Trace& trace = m_world.Module<Trace>();
    // Recorded before the lifts, while the pressed fingers can still be told apart.
    if (trace.IsRecording()) {
        nlohmann::json fingers = nlohmann::json::array();
        for (const Finger& f : m_fingers)
            if (!f.lifted) fingers.push_back(f.id);
        trace.Write("input.lifted", {{"fingers", std::move(fingers)}, {"reason", reason}});
    }
    // Cleared first, so a listener that moves the mouse or releases Mouse0 no longer acts on this
    // finger.
    m_mouseFinger = -1;
    // Walked by index because FingerUp raises events, and a listener's press may grow m_fingers.
    // Lifting at the finger's own position gives a zero delta.
    for (std::size_t i = 0; i < m_fingers.size(); ++i)
        if (!m_fingers[i].lifted) FingerUp(m_fingers[i].id, m_fingers[i].position);
}

void Input::RebuildTouches() {
    m_touches.clear();
    for (const Finger& f : m_fingers) {
        // The delta covers the whole frame, unlike that of a pointer event. Ended beats Began and
        // Began beats Moved, so a finger pressed and moved in one frame still reads Began.
        Touch t{f.id, f.position, f.position - f.frameStart, f.pressPosition, TouchPhase::Stationary};
        if (f.lifted)
            t.phase = TouchPhase::Ended;
        else if (f.began)
            t.phase = TouchPhase::Began;
        else if (f.moved)
            t.phase = TouchPhase::Moved;
        m_touches.push_back(t);
    }
}

// ---- The frame -------------------------------------------------------------------------------------

void Input::BeginFrame() {
    // Edges, mouse delta and scroll last one frame; held keys, gamepad values and pressed fingers
    // carry over.
    m_down.reset();
    m_up.reset();
    m_mouseDelta = Vector2(0.0f);
    m_scroll = 0.0f;
    std::erase_if(m_fingers, [](const Finger& f) { return f.lifted; });
    for (Finger& f : m_fingers) {
        f.frameStart = f.position;
        f.began = false;
        f.moved = false;
    }
    RebuildTouches();
}

float Input::EntryValue(Entry& e, float dt) {
    const InputAxis& a = e.axis;
    switch (a.type) {
        case InputAxis::Type::Keys: {
            auto held = [this](KeyCode k) { return k != KeyCode::None && GetKey(k); };
            // Opposite keys held together cancel to 0, and the value then falls back by gravity as
            // if both were released.
            const float target = ((held(a.positive) || held(a.altPositive)) ? 1.0f : 0.0f) -
                                 ((held(a.negative) || held(a.altNegative)) ? 1.0f : 0.0f);
            e.raw = target;
            if (target != 0.0f) {
                // Snap drops the old direction at once: at 0.6 with target -1 and a step of 0.3
                // the result is -0.3, where without snap it would be 0.3.
                if (a.snap && Sign(e.value) == -target) e.value = 0.0f;
                e.value = MoveTowards(e.value, target, a.sensitivity * dt);
            } else {
                e.value = MoveTowards(e.value, 0.0f, a.gravity * dt);
            }
            return e.value;
        }
        case InputAxis::Type::Mouse: {
            // Not scaled by dt, since the delta and scroll are already amounts per frame.
            float v = a.mouseAxis == MouseAxis::X ? m_mouseDelta.x
                                                  : (a.mouseAxis == MouseAxis::Y ? m_mouseDelta.y : m_scroll);
            v *= a.sensitivity;
            if (a.invert) v = -v;
            e.raw = e.value = v;
            return v;
        }
        case InputAxis::Type::Gamepad: {
            float v = m_pad[static_cast<std::size_t>(a.gamepadAxis)];
            if (a.invert) v = -v;
            const float magnitude = std::abs(v);
            // Rescales what lies beyond the dead zone so the value starts from 0 without a jump:
            // with dead 0.2, 0.6 gives 0.4 / 0.8 = 0.5 and 1 stays 1. This needs dead below 1.
            v = magnitude < a.dead ? 0.0f : Sign(v) * (magnitude - a.dead) / (1.0f - a.dead);
            v *= a.sensitivity;
            e.raw = e.value = v;
            return v;
        }
    }
    return 0.0f;
}

void Input::UpdateAxes(float dt) {
    for (Named& n : m_axes) {
        float best = 0.0f, bestRaw = 0.0f;
        for (Entry& e : n.entries) {
            // Every entry is evaluated, even one that loses, because this also advances its
            // smoothing. The largest magnitude wins instead of a sum: 0.3 and -0.8 give -0.8, and
            // a tie keeps the earlier entry. Value and raw are picked separately and may come from
            // different entries.
            const float v = EntryValue(e, dt);
            if (std::abs(v) > std::abs(best)) best = v;
            if (std::abs(e.raw) > std::abs(bestRaw)) bestRaw = e.raw;
        }
        n.value = best;
        n.raw = bestRaw;
    }
}

void Input::RunFrameSlot(FrameSlot slot) {
    if (slot != FrameSlot::Input) return;
    // Must precede the polling, or it would wipe the edges and deltas fed for this frame.
    BeginFrame();
    // By index, so the walk survives a source list that grows during a poll.
    for (std::size_t i = 0; i < m_sources.size(); ++i) m_sources[i]->Poll(*this);
    FlushPointerMoves();
    // Last, so axes see this frame's input; unscaled time keeps key smoothing independent of the
    // time scale.
    UpdateAxes(m_world.GetTime().UnscaledDeltaTime());
}

}  // namespace Engine
