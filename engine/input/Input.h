#pragma once
/// The input of one world: keys and buttons held, pressed and released this frame; the mouse;
/// a game pad; touch pointers; named axes; and the cursor's lock and visibility.
///
/// Every frame, at FrameSlot::Input, the edges of the last frame are cleared, every source (the
/// window's events, or an input script) delivers what happened since, and the named axes are
/// brought up to date. Positions are screen pixels, origin at the bottom left, y up.
///
/// Pointer listeners run inside the input slot, in the order the events happened (so per finger:
/// down, moves, up). Moves are gathered per finger and frame (the last position, the deltas summed)
/// and delivered before that frame's next down or up of any finger and at the end of the input
/// slot, in the order of their first move: a listener that reads a look delta once per frame loses
/// nothing. Listeners may subscribe and unsubscribe, change cursor state and destroy objects
/// (deferred as always); they must not feed input themselves.

#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/events/Event.h"
#include "engine/input/InputAxis.h"
#include "engine/input/KeyCode.h"

namespace Engine {

class Input;

/// Delivers what happened since the last frame (window events, a script's steps).
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Poll(Input& input) = 0;
};

enum class CursorLockMode { None, Locked, Confined };

/// One finger's event.
struct PointerEvent {
    /// The finger: the smallest number not used by another finger down at the time, from 0.
    int pointerId = 0;
    Vector2 position{0.0f};
    /// Movement since this finger's previous event (zero for a press).
    Vector2 delta{0.0f};
    /// Where this finger's press began.
    Vector2 pressPosition{0.0f};
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

/// What a script's `ui.click` presses: the object at a scene path, or an element by name in a
/// document (empty: any document, topmost first).
struct UIClickRequest {
    std::string object;
    std::string element;
    std::string document;
};
/// Finds where a `ui.click` presses (pixels); false when there is nothing to press. The UI
/// installs it, so that input needs nothing of the UI.
using UIClickResolver = std::function<bool(const UIClickRequest& request, Vector2& point)>;

struct Touch {
    int fingerId = 0;
    Vector2 position{0.0f};
    /// Movement this frame.
    Vector2 deltaPosition{0.0f};
    Vector2 pressPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

class Input final : public WorldModule, FrameHook {
public:
    explicit Input(World& world);
    ~Input() override;

    // ---- Configuration --------------------------------------------------------------------------
    /// Replaces the named axes (values start at 0).
    void SetAxes(std::vector<InputAxis> axes);
    /// The entries last given to SetAxes, in their order.
    const std::vector<InputAxis>& Axes() const { return m_configured; }
    void AddSource(InputSource& source) { m_sources.push_back(&source); }
    void RemoveSource(InputSource& source);

    // ---- Reading (the game) --------------------------------------------------------------------
    /// The named axis, smoothed as its entries say. An unknown name is an invalid-argument error.
    float GetAxis(std::string_view name) const;
    /// The named axis without key smoothing: -1, 0 or 1 for keys.
    float GetAxisRaw(std::string_view name) const;
    /// A named button held / pressed this frame / released this frame (its entries' positive keys).
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    bool HasAxis(std::string_view name) const;
    /// The first key that holds a named button (what a player presses for it); None when no keys
    /// entry of that name has one.
    KeyCode ButtonKey(std::string_view name) const;

    bool GetKey(KeyCode key) const { return m_held.test(Index(key)); }
    /// Pressed this frame (also when it was released again in the same frame).
    bool GetKeyDown(KeyCode key) const { return m_down.test(Index(key)); }
    bool GetKeyUp(KeyCode key) const { return m_up.test(Index(key)); }

    Vector2 MousePosition() const { return m_mousePosition; }
    /// Pixels moved this frame, y up.
    Vector2 MouseDelta() const { return m_mouseDelta; }
    float MouseScroll() const { return m_scroll; }
    float GetGamepadAxis(GamepadAxis axis) const { return m_pad[static_cast<std::size_t>(axis)]; }

    int TouchCount() const { return static_cast<int>(m_touches.size()); }
    /// Fingers down this frame and those lifted this frame, in the order they went down.
    const Touch& GetTouch(int index) const;
    Event<const PointerEvent&> OnPointerDown;
    Event<const PointerEvent&> OnPointerMove;
    Event<const PointerEvent&> OnPointerUp;

    /// The left mouse button is a finger: a press is a finger down (the smallest free number),
    /// moves while held are its moves, the release its up.
    bool MouseActsAsFinger() const { return m_mouseAsFinger; }
    void SetMouseActsAsFinger(bool on);

    void SetClickResolver(UIClickResolver resolver) { m_clickResolver = std::move(resolver); }
    /// Where a `ui.click` would press; false without a UI or a target.
    bool ResolveClick(const UIClickRequest& request, Vector2& point) const {
        return m_clickResolver && m_clickResolver(request, point);
    }

    CursorLockMode CursorLockState() const { return m_lock; }
    void SetCursorLockState(CursorLockMode mode) { m_lock = mode; }
    bool CursorVisible() const { return m_cursorVisible; }
    void SetCursorVisible(bool visible) { m_cursorVisible = visible; }

    // ---- Feeding (sources) ---------------------------------------------------------------------
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    /// An absolute position; the difference to the last one is added to this frame's delta.
    void MoveMouseTo(const Vector2& position);
    /// A relative move (a locked cursor reports only these).
    void MoveMouseBy(const Vector2& delta);
    /// Puts the pointer at `position` without counting it as movement.
    void SetMousePosition(const Vector2& position);
    void Scroll(float amount) { m_scroll += amount; }
    /// [-1, 1] (triggers [0, 1]); values outside are clamped.
    void SetGamepadAxis(GamepadAxis axis, float value);
    /// Holds a named axis at `value` (GetAxis and GetAxisRaw read it) until cleared with nullopt.
    /// An unknown name is an invalid-argument error.
    void SetAxisOverride(std::string_view name, std::optional<float> value);
    /// False, changing nothing, for a finger already down (down) or not down (move, up).
    bool FingerDown(int fingerId, const Vector2& position);
    bool FingerMove(int fingerId, const Vector2& position);
    bool FingerUp(int fingerId, const Vector2& position);
    bool IsFingerDown(int fingerId) const;
    /// The smallest finger number not down now.
    int FreeFingerId() const;
    /// Delivers the moves gathered so far (the frame does it at the end of the input slot).
    void FlushPointerMoves();
    /// Lifts every finger where it is (an up each, routed as usual), after writing `input.lifted`
    /// with the fingers and `reason` ("pause", "focus"); nothing when no finger is down. Called
    /// before a pause goes out and when the window loses focus, so that no press outlives them.
    void LiftAllFingers(std::string_view reason);

    /// Clears edges and per-frame deltas, polls the sources, updates the axes; the frame does this.
    void RunFrameSlot(FrameSlot slot) override;
    /// The same steps, for a caller that runs input outside a world frame (tests).
    void BeginFrame();
    void UpdateAxes(float unscaledDeltaSeconds);

private:
    struct Entry {
        InputAxis axis;
        float value = 0.0f;
        float raw = 0.0f;
    };
    struct Named {
        std::string name;
        std::vector<Entry> entries;
        std::optional<float> override;
        float value = 0.0f;
        float raw = 0.0f;
    };
    struct Finger {
        int id;
        Vector2 position;
        Vector2 pressPosition;
        Vector2 frameStart;
        bool began = true;
        bool moved = false;
        bool lifted = false;
    };

    static std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
    const Named& Find(std::string_view name) const;
    Named* FindMutable(std::string_view name);
    float EntryValue(Entry& e, float dt);
    void RebuildTouches();

    World& m_world;
    std::vector<InputSource*> m_sources;
    std::vector<Named> m_axes;
    std::vector<InputAxis> m_configured;
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> m_held, m_down, m_up;
    Vector2 m_mousePosition{0.0f};
    bool m_hasMousePosition = false;
    Vector2 m_mouseDelta{0.0f};
    float m_scroll = 0.0f;
    float m_pad[static_cast<std::size_t>(GamepadAxis::Count)] = {};
    struct PendingMove {
        int id;
        Vector2 position;
        Vector2 delta;
        Vector2 pressPosition;
    };
    std::vector<Finger> m_fingers;
    std::vector<Touch> m_touches;
    std::vector<PendingMove> m_pendingMoves;
    std::vector<PendingMove> m_delivering;
    int m_mouseFinger = -1;  // the finger the mouse is while it acts as one
    CursorLockMode m_lock = CursorLockMode::None;
    bool m_cursorVisible = true;
    bool m_mouseAsFinger = false;
    UIClickResolver m_clickResolver;
};

}  // namespace Engine
