#pragma once
/// Keys, mouse buttons and game-pad buttons: everything that is held or not, in one enumeration,
/// and the game-pad's analogue axes. Names ("W", "Space", "Mouse0", "GamepadSouth") are the ones
/// input data and scripts use. Keyboard keys are physical positions (W is where W is on a US
/// layout), so that the movement keys stay together on any layout.

#include <cstdint>
#include <string_view>

namespace Engine {

#define ENGINE_KEY_CODES(X)                                                                                            \
    X(None)                                                                                                            \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T) X(U) X(V) X(W) \
        X(X) X(Y) X(Z) X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8)       \
            X(Alpha9) X(Space) X(Return) X(Escape) X(Tab) X(Backspace) X(LeftShift) X(RightShift) X(LeftControl)       \
                X(RightControl) X(LeftAlt) X(RightAlt) X(UpArrow) X(DownArrow) X(LeftArrow) X(RightArrow) X(F1) X(F2)  \
                    X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(BackQuote) X(Mouse0) X(Mouse1)    \
                        X(Mouse2) X(GamepadSouth) X(GamepadEast) X(GamepadWest) X(GamepadNorth) X(GamepadBack)         \
                            X(GamepadGuide) X(GamepadStart) X(GamepadLeftStick) X(GamepadRightStick)                   \
                                X(GamepadLeftShoulder) X(GamepadRightShoulder) X(GamepadDPadUp) X(GamepadDPadDown)     \
                                    X(GamepadDPadLeft) X(GamepadDPadRight)

/// Mouse0 is the left button, Mouse1 the right, Mouse2 the middle. GamepadSouth is the bottom face
/// button (A on most pads), East the right one, West the left one, North the top one.
enum class KeyCode : std::uint16_t {
#define ENGINE_KEY_ENUM(name) name,
    ENGINE_KEY_CODES(ENGINE_KEY_ENUM)
#undef ENGINE_KEY_ENUM
        Count
};

/// Stick deflections in [-1, 1] with +X right and +Y pulled down (as the pad reports them);
/// triggers in [0, 1].
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class MouseAxis : std::uint8_t { X, Y, ScrollWheel };

std::string_view KeyName(KeyCode key);
/// False for a name that is no key (KeyCode::None has the name "None" and parses).
bool ParseKey(std::string_view name, KeyCode& key);
std::string_view GamepadAxisName(GamepadAxis axis);
bool ParseGamepadAxis(std::string_view name, GamepadAxis& axis);

}  // namespace Engine
