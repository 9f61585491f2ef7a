/*
 * Maps an impact to a motor strength and length, then rumbles the controllers SDL already has
 * open.
 */
#include "engine/services/Haptics.h"

#include <SDL.h>

#include <cstdint>

namespace Engine {

void RumbleHaptics::Play(HapticImpact impact) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    // Strength (of 0xFFFF) and length in milliseconds, close to a phone's impact pulses.
    std::uint16_t strength = 0x4000;
    // These starting values are the Light pulse; the other cases replace both.
    std::uint32_t milliseconds = 20;
    switch (impact) {
        case HapticImpact::Light:
            break;
        case HapticImpact::Medium:
            strength = 0x9000;
            milliseconds = 35;
            break;
        case HapticImpact::Heavy:
            strength = 0xFFFF;
            milliseconds = 60;
            break;
    }
    // A negative count, SDL's error result, skips the loop.
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        // The lookup yields null for a device nobody has opened, which is passed over.
        if (controller) SDL_GameControllerRumble(controller, strength, strength, milliseconds);
    }
}

}  // namespace Engine
