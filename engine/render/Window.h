#pragma once
/// A window that shows a world: SDL2 with an OpenGL 3.3 core context, the world's visuals drawn
/// through the main camera at FrameSlot::Render, and a Dear ImGui debug overlay on top. It only
/// draws; nothing the game sees depends on it.
///
/// It is also the world's input source while it is open: keys, mouse, game pads and fingers go
/// to `Input`; closing the window requests quit; minimising it (or the app going to the
/// background) sends application pause (true), restoring it pause (false).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/render/Png.h"
#include "engine/render/RenderStats.h"

namespace Engine {

struct WindowSettings {
    std::string title = "Velkor";
    int width = 1280;
    int height = 720;
    /// Not shown on screen (offscreen screenshots).
    bool hidden = false;
    bool vsync = true;
    /// The mouse acts as a finger (a phone run on a desktop).
    bool mouseAsTouch = false;
    /// The debug overlay starts shown (F1 or the back-quote key toggles it).
    bool showOverlay = true;
    /// Anti-aliasing samples asked of the context; without them the window opens with none.
    int msaaSamples = 4;
};

/// What the debug overlay can reach; empty members hide their part.
struct DebugOverlaySeams {
    std::function<std::vector<std::string>()> commandNames;
    DebugCommandRunner runCommand;
};

class Window final : public InputSource, FrameHook {
public:
    /// Opens a window on `world` (its input, screen size and render slot). Null, with `error`
    /// saying why, when no window or no OpenGL 3.3 context can be had.
    static std::unique_ptr<Window> Open(World& world, const WindowSettings& settings, std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SetOverlaySeams(DebugOverlaySeams seams);

    /// The window was closed (quit has been requested).
    bool Closed() const { return m_closed; }
    /// Minimised or in the background: the caller should idle with `WaitWhileSuspended`.
    bool Suspended() const { return m_suspended; }
    /// Handles window events for up to `milliseconds` while suspended, without stepping the world.
    void WaitWhileSuspended(int milliseconds);

    /// Reads back the next frame drawn (before it is shown) into `Capture()`.
    void RequestCapture() { m_captureRequested = true; }
    bool HasCapture() const { return !m_capture.rgba.empty(); }
    const PixelImage& Capture() const { return m_capture; }

    /// "OpenGL 4.5 (Core Profile) Mesa ..." : what the context is.
    const std::string& Description() const { return m_description; }
    /// Anti-aliasing samples per pixel of the window's framebuffer (0: none).
    int MsaaSamples() const { return m_msaaSamples; }
    /// What the last frame drew.
    const RenderStats& LastFrameStats() const;

    // Debug view toggles of the overlay (the physics and navigation views draw nothing yet).
    bool ShowColliders = false;
    bool ShowNavigation = false;
    RenderDebugViews DebugViews;

    void Poll(Input& input) override;
    void RunFrameSlot(FrameSlot slot) override;

private:
    struct Impl;
    explicit Window(World& world);
    void HandleWindowEvent(const void* sdlEvent);
    void SetPaused(bool paused);
    void DrawOverlay();

    World& m_world;
    std::unique_ptr<Impl> m_impl;
    DebugOverlaySeams m_seams;
    std::string m_description;
    PixelImage m_capture;
    bool m_closed = false;
    bool m_suspended = false;
    bool m_paused = false;
    bool m_captureRequested = false;
    bool m_showOverlay = true;
    int m_msaaSamples = 0;
};

}  // namespace Engine
