/*
 * Translates SDL events into calls on Input: Handle looks up the engine's code for the key, button
 * or axis, converts positions to y-up pixels and forwards the result. Two lists carry state
 * between events: the opened game controllers, and the map from SDL's finger ids to the small ids
 * Input hands out. Input can lift fingers without this class knowing, so finger events check the
 * map against Input before using it. ReleaseAll brings both sides back to nothing held.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/Input.h"

namespace Engine {
namespace {

// Letters, digits 1 to 9 and F1 to F12 run consecutively in both SDL and KeyCode, so an offset is
// enough: SDL_SCANCODE_C is A + 2 and becomes KeyCode::A + 2, which is C. Reordering those runs in
// ENGINE_KEY_CODES would break this. Keys not covered give None.
KeyCode FromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        // SDL puts 0 after 9 while KeyCode puts Alpha0 before Alpha1, so 0 cannot join the digit
        // range above.
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::BackQuote;
        default:
            return KeyCode::None;
    }
}

// SDL counts left, middle, right, but Mouse1 is the right button and Mouse2 the middle one, so the
// numbers cannot be carried over directly. Extra side buttons give None.
KeyCode FromMouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return KeyCode::Mouse0;
        case SDL_BUTTON_RIGHT:
            return KeyCode::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return KeyCode::Mouse2;
        default:
            return KeyCode::None;
    }
}

KeyCode FromPadButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::GamepadSouth;
        case SDL_CONTROLLER_BUTTON_B:
            return KeyCode::GamepadEast;
        case SDL_CONTROLLER_BUTTON_X:
            return KeyCode::GamepadWest;
        case SDL_CONTROLLER_BUTTON_Y:
            return KeyCode::GamepadNorth;
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyCode::GamepadBack;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return KeyCode::GamepadGuide;
        case SDL_CONTROLLER_BUTTON_START:
            return KeyCode::GamepadStart;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return KeyCode::GamepadLeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return KeyCode::GamepadRightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return KeyCode::GamepadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return KeyCode::GamepadRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyCode::GamepadDPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyCode::GamepadDPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyCode::GamepadDPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyCode::GamepadDPadRight;
        default:
            return KeyCode::None;
    }
}

// Leaves `out` unset when it returns false, so callers must test the result first.
bool FromPadAxis(Uint8 axis, GamepadAxis& out) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            out = GamepadAxis::LeftX;
            return true;
        case SDL_CONTROLLER_AXIS_LEFTY:
            out = GamepadAxis::LeftY;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            out = GamepadAxis::RightX;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            out = GamepadAxis::RightY;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            out = GamepadAxis::LeftTrigger;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            out = GamepadAxis::RightTrigger;
            return true;
        default:
            return false;
    }
}

// SDL's y grows downwards from the top row; ours grows upwards from the bottom row.
Vector2 MousePixel(int x, int y, int height) { return {static_cast<float>(x), static_cast<float>(height - 1 - y)}; }
// SDL gives finger positions as fractions of the window: (0.5, 0.25) in an 800 x 600 window
// becomes (400, 450).
Vector2 FingerPixel(float x, float y, int width, int height) {
    return {x * static_cast<float>(width), (1.0f - y) * static_cast<float>(height)};
}

}  // namespace

SdlInputTranslator::SdlInputTranslator() = default;

// The controllers are owned here, so the translator has to be destroyed before SDL itself is shut
// down.
SdlInputTranslator::~SdlInputTranslator() {
    for (void* pad : m_controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
}

bool SdlInputTranslator::Handle(const SDL_Event& e, Input& input, int width, int height) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat of a held key is swallowed, so holding a key presses it once.
            if (e.key.repeat) return true;
            const KeyCode key = FromScancode(e.key.keysym.scancode);
            e.type == SDL_KEYDOWN ? input.PressKey(key) : input.ReleaseKey(key);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // a finger: handled as one
            // Only the sign of y changes for a relative motion; the window height matters for the
            // position alone. In a window 600 high, SDL's row 0 becomes 599 and row 599 becomes 0.
            input.MoveMouseBy({static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
            input.SetMousePosition(MousePixel(e.motion.x, e.motion.y, height));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also reports touches as mouse events; without this test a tap would press Mouse0
            // as well as put a finger down.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            const KeyCode key = FromMouseButton(e.button.button);
            e.type == SDL_MOUSEBUTTONDOWN ? input.PressKey(key) : input.ReleaseKey(key);
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            input.Scroll(static_cast<float>(e.wheel.y));
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For this event `which` is a device index, for the removal below it is an instance
            // id. SDL sends button and axis events only for controllers that have been opened; one
            // that fails to open is left out.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) m_controllers.push_back(pad);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Closing inside the predicate works because std::erase_if calls it exactly once for
            // each element.
            std::erase_if(m_controllers, [&e](void* pad) {
                auto* controller = static_cast<SDL_GameController*>(pad);
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) != e.cdevice.which) return false;
                SDL_GameControllerClose(controller);
                return true;
            });
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // The event's controller id is not looked at, so all pads drive the same set of keys
            // and axes.
            const KeyCode key = FromPadButton(e.cbutton.button);
            e.type == SDL_CONTROLLERBUTTONDOWN ? input.PressKey(key) : input.ReleaseKey(key);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            GamepadAxis axis;
            if (FromPadAxis(e.caxis.axis, axis))
                input.SetGamepadAxis(axis, static_cast<float>(e.caxis.value) / 32767.0f);
            return true;
        }
        case SDL_FINGERDOWN: {
            // SDL's finger ids are arbitrary; ours are the smallest free numbers, as players expect.
            const int id = input.FreeFingerId();
            // Drops stale entries before adding the new one. If a pause lifted finger 0, its entry
            // may still be here while Input offers 0 again; left in place, the old SDL finger's
            // motion would move the new finger.
            std::erase_if(m_fingers, [&e, id](const FingerMap& f) {
                return (f.device == e.tfinger.touchId && f.sdlFinger == e.tfinger.fingerId) || f.id == id;
            });
            m_fingers.push_back({e.tfinger.touchId, e.tfinger.fingerId, id});
            input.FingerDown(id, FingerPixel(e.tfinger.x, e.tfinger.y, width, height));
            return true;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = std::find_if(m_fingers.begin(), m_fingers.end(), [&e](const FingerMap& f) {
                return f.device == e.tfinger.touchId && f.sdlFinger == e.tfinger.fingerId;
            });
            if (it == m_fingers.end()) return true;  // unknown, or lifted already: dropped
            if (!input.IsFingerDown(it->id)) {      // lifted by a pause or focus loss
                m_fingers.erase(it);
                return true;
            }
            const Vector2 at = FingerPixel(e.tfinger.x, e.tfinger.y, width, height);
            if (e.type == SDL_FINGERMOTION) {
                input.FingerMove(it->id, at);
            } else {
                input.FingerUp(it->id, at);
                // Erased last, since `it` supplies the id for the call above.
                m_fingers.erase(it);
            }
            return true;
        }
        default:
            return false;
    }
}

// Clearing the map as well means that a finger still on the glass is ignored until it is put down
// anew: its later motion and up events find no entry.
void SdlInputTranslator::ReleaseAll(Input& input) {
    input.LiftAllFingers("focus");
    m_fingers.clear();
    // Starts at 1 to pass over KeyCode::None, which is 0.
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) input.ReleaseKey(static_cast<KeyCode>(k));
}

}  // namespace Engine
