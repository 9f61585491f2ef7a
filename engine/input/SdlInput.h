#pragma once
/// Turns SDL's input events into the engine's input, converting once to the engine's screen
/// coordinates (pixels from the bottom left, y up). SDL itself stays out of the header.

#include <cstdint>
#include <vector>

union SDL_Event;

namespace Engine {

class Input;

class SdlInputTranslator {
public:
    SdlInputTranslator();
    ~SdlInputTranslator();
    SdlInputTranslator(const SdlInputTranslator&) = delete;
    SdlInputTranslator& operator=(const SdlInputTranslator&) = delete;

    /// Applies `event` to `input` when it is an input event (keys, mouse, game pad, fingers);
    /// false for any other event. The window is `width` × `height` pixels.
    bool Handle(const SDL_Event& event, Input& input, int width, int height);
    /// Lifts every finger (`Input::LiftAllFingers`) and releases every key: the window lost focus,
    /// and SDL sends no "up" for what was held.
    void ReleaseAll(Input& input);

private:
    // SDL numbers fingers per touch device; ours are the smallest free numbers.
    struct FingerMap {
        std::int64_t device;
        std::int64_t sdlFinger;
        int id;
    };
    std::vector<FingerMap> m_fingers;
    std::vector<void*> m_controllers;  // SDL_GameController*
};

}  // namespace Engine
