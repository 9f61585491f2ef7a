/*
 * Opens an SDL window with an OpenGL 3.3 core context, passes its events to the world's input and
 * draws the world at the render slot. `Open` builds things in the order they depend on each other
 * and registers the window with the world last; the destructor unregisters it first and then
 * releases the rest. `Poll` splits events between the overlay, the input translator and
 * `HandleWindowEvent`, while `RunFrameSlot` draws scene, UI and overlay, takes a requested capture
 * and swaps. The overlay's buttons only queue command names, which the next `Poll` runs. While
 * suspended, events go through `WaitWhileSuspended` instead.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/input/SdlInput.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UIRenderer.h"
#include "engine/services/Log.h"
#include "engine/visual/Screen.h"

namespace Engine {

// The pointers and the three ImGui flags record how far `Open` got, so the destructor can undo a
// half-finished set-up as well as a complete one.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imguiContext = false;
    bool imguiSdl = false;
    bool imguiGl = false;
    std::unique_ptr<Internal::SceneRenderer> renderer = std::make_unique<Internal::SceneRenderer>();
    std::unique_ptr<Internal::UIRenderer> ui = std::make_unique<Internal::UIRenderer>();
    SdlInputTranslator translator;
    // The cursor state last handed to SDL, so `Poll` calls SDL only on a change. The starting
    // values match a new window: cursor free and visible.
    CursorLockMode appliedLock = CursorLockMode::None;
    bool appliedVisible = true;
    Uint64 lastFrame = 0;
    double frameMilliseconds = 0.0;
    std::vector<std::string> commandNames;
    std::vector<std::string> pendingCommands;
    // Counts overlay draws since the names were fetched; it starts far above the limit of 60, so
    // the first draw fetches them.
    int framesSinceNames = 1 << 20;

    ~Impl() {
        // Everything that holds OpenGL objects goes while the context is still current.
        if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
        if (context) renderer.reset(), ui.reset();
        // Both ImGui backends keep their data in the ImGui context, so they shut down before it is
        // destroyed.
        if (imguiSdl) ImGui_ImplSDL2_Shutdown();
        if (imguiContext) ImGui::DestroyContext();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

Window::Window(World& world) : m_world(world), m_impl(std::make_unique<Impl>()) {}

std::unique_ptr<Window> Window::Open(World& world, const WindowSettings& settings, std::string& error) {
    // SDL's own mouse-as-touch doubled presses and sent touches past the overlay; the input does it.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no video device: ") + SDL_GetError();
        return nullptr;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // no game-pad support is no reason to stop
    // Up to here a failure has nothing to release. From here on, returning null destroys `self`,
    // whose destructor frees whatever exists by then and quits the SDL subsystems.
    std::unique_ptr<Window> self(new Window(world));
    Impl& impl = *self->m_impl;

    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // Anti-aliasing first; a context that cannot have it is asked again without.
    for (const int samples : {settings.msaaSamples, 0}) {
        // With 4 samples asked, the first pass tries 4 and the second 0. With 0 or 1 asked, the
        // first pass already runs without multisampling and the loop ends there, whatever the
        // outcome. The window is made anew for each try because its pixel format is fixed at
        // creation.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
        impl.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(settings.width, 1), std::max(settings.height, 1), flags);
        if (impl.window) impl.context = SDL_GL_CreateContext(impl.window);
        if (impl.context || samples <= 1) break;
        if (impl.window) SDL_DestroyWindow(impl.window);
        impl.window = nullptr;
    }
    if (!impl.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // A window without a context can remain after the last try; it is destroyed together with
    // `self`.
    if (!impl.context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // epoxy reports the version as ten times the major number plus the minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL context is older than 3.3";
        return nullptr;
    }
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    GLint samples = 0;
    // The driver may grant another sample count than the one asked for, so the real one is read
    // back; a count of 1 is stored as 0, meaning none.
    glGetIntegerv(GL_SAMPLES, &samples);
    self->m_msaaSamples = samples > 1 ? samples : 0;
    if (settings.msaaSamples > 1 && self->m_msaaSamples == 0)
        Log::Warning(std::to_string(settings.msaaSamples) +
                     "x anti-aliasing is not available here; drawing without anti-aliasing");
    self->m_description = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", video driver " +
                          SDL_GetCurrentVideoDriver();
    self->m_description += self->m_msaaSamples ? ", " + std::to_string(self->m_msaaSamples) + "x MSAA" : ", no MSAA";
    if (!impl.renderer->Init(error)) return nullptr;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    impl.imguiContext = true;
    ImGui::GetIO().IniFilename = nullptr;  // no settings file dropped in the working folder
    ImGui::StyleColorsDark();
    // A backend that fails to start does not fail `Open`: the scene is still drawn, and the UI and
    // overlay are skipped because `imguiGl` stays false.
    impl.imguiSdl = ImGui_ImplSDL2_InitForOpenGL(impl.window, impl.context);
    impl.imguiGl = impl.imguiSdl && ImGui_ImplOpenGL3_Init("#version 330 core");

    int w = 0, h = 0;
    SDL_GetWindowSize(impl.window, &w, &h);
    // The screen size is in window coordinates, the same units `SDL_WINDOWEVENT_SIZE_CHANGED`
    // delivers later, not in drawable pixels.
    world.Module<Screen>().SetSize(w, h);
    self->m_showOverlay = settings.showOverlay;
    if (settings.mouseAsTouch) world.Module<Input>().SetMouseActsAsFinger(true);
    world.Module<Input>().AddSource(*self);
    world.AddFrameHook(FrameSlot::Render, *self);
    // Gives the first frame a starting point, so its measured time runs from the end of opening.
    impl.lastFrame = SDL_GetPerformanceCounter();
    return self;
}

// Unregisters before anything is torn down, so the world keeps no reference to a dying window. The
// input module is looked up with `FindModule` and skipped if there is none.
Window::~Window() {
    if (Input* input = m_world.FindModule<Input>()) input->RemoveSource(*this);
    m_world.RemoveFrameHook(FrameSlot::Render, *this);
    // The window and context must be destroyed while SDL's video subsystem is still running.
    m_impl.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

const RenderStats& Window::LastFrameStats() const { return m_impl->renderer->LastFrameStats(); }

void Window::SetOverlaySeams(DebugOverlaySeams seams) {
    m_seams = std::move(seams);
    // Pushes the counter past its limit, so the next overlay draw asks the new seams for their
    // names.
    m_impl->framesSinceNames = 1 << 20;
}

// Acts only on a change, so several events that mean the same thing send one application pause.
// Fingers are lifted before the pause is sent, while `m_paused` is still false.
void Window::SetPaused(bool paused) {
    if (m_paused == paused) return;
    if (paused) m_world.Module<Input>().LiftAllFingers("pause");
    m_paused = paused;
    m_suspended = paused;
    m_world.SendApplicationPause(paused);
}

void Window::HandleWindowEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            m_closed = true;
            m_world.RequestQuit();
            return;
        // Both background events may arrive for one switch; the second finds the window already
        // paused and does nothing.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            SetPaused(true);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(false);
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    m_closed = true;
                    m_world.RequestQuit();
                    return;
                case SDL_WINDOWEVENT_MINIMIZED:
                    SetPaused(true);
                    return;
                case SDL_WINDOWEVENT_RESTORED:
                    SetPaused(false);
                    return;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    m_world.Module<Screen>().SetSize(e.window.data1, e.window.data2);
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys let go while another window has the focus send no release here, so
                    // everything held is released now.
                    m_impl->translator.ReleaseAll(m_world.Module<Input>());
                    return;
                default:
                    return;
            }
        default:
            return;
    }
}

// Runs queued commands, drains the SDL queue, then applies the cursor state the game asked for.
// Commands run here because their buttons are pressed in the middle of an ImGui frame; without a
// `runCommand` seam the queued names are dropped.
void Window::Poll(Input& input) {
    Impl& impl = *m_impl;
    for (const std::string& name : impl.pendingCommands)
        if (m_seams.runCommand) m_seams.runCommand(name);
    impl.pendingCommands.clear();

    int w = 1, h = 1;
    SDL_GetWindowSize(impl.window, &w, &h);
    // Null when the overlay is hidden or has no backend, and then no event is withheld from the
    // game.
    const ImGuiIO* io = impl.imguiSdl && m_showOverlay ? &ImGui::GetIO() : nullptr;
    const bool locked = input.CursorLockState() == CursorLockMode::Locked;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees each event polled here, even those the game gets, so its own key and button
        // state stays complete.
        if (impl.imguiSdl) ImGui_ImplSDL2_ProcessEvent(&e);
        // Ignoring key repeats keeps a held key from flipping the overlay back and forth.
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            (e.key.keysym.scancode == SDL_SCANCODE_F1 || e.key.keysym.scancode == SDL_SCANCODE_GRAVE)) {
            m_showOverlay = !m_showOverlay;
            continue;
        }
        const bool keyboard = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
        // Button releases are left out on purpose, see below. A locked cursor also bypasses the
        // overlay's claim on the mouse, since it is not pointing at anything.
        const bool mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEWHEEL;
        // The overlay takes what is aimed at it; releases always reach the game so nothing sticks.
        if (io && ((keyboard && e.type != SDL_KEYUP && io->WantCaptureKeyboard) ||
                   (mouse && !locked && io->WantCaptureMouse)))
            continue;
        if (!impl.translator.Handle(e, input, w, h)) HandleWindowEvent(&e);
    }

    // Locked maps to SDL's relative mode and Confined to a window grab; both are set on each
    // change, so leaving one state also switches it off.
    if (input.CursorLockState() != impl.appliedLock) {
        impl.appliedLock = input.CursorLockState();
        SDL_SetRelativeMouseMode(impl.appliedLock == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(impl.window, impl.appliedLock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    }
    if (input.CursorVisible() != impl.appliedVisible) {
        impl.appliedVisible = input.CursorVisible();
        SDL_ShowCursor(impl.appliedVisible ? SDL_ENABLE : SDL_DISABLE);
    }
}

// Waits for one event, then drains the queue only as long as the window stays suspended. Once an
// event restores it, the remaining events are left for `Poll`. Key and pointer events taken here
// are discarded, as `HandleWindowEvent` ignores them.
void Window::WaitWhileSuspended(int milliseconds) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, milliseconds)) return;
    do {
        HandleWindowEvent(&e);
    } while (m_suspended && SDL_PollEvent(&e));
}

// Must be called between `ImGui::NewFrame` and `ImGui::Render`. The name list is refreshed at
// every 61st overlay draw rather than each time.
void Window::DrawOverlay() {
    Impl& impl = *m_impl;
    if (m_seams.commandNames && ++impl.framesSinceNames > 60) {
        impl.commandNames = m_seams.commandNames();
        impl.framesSinceNames = 0;
    }
    const Time& time = m_world.GetTime();
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Debug  (F1 hides)", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("Frame time %.2f ms (%.0f per second)", impl.frameMilliseconds,
                impl.frameMilliseconds > 0.0 ? 1000.0 / impl.frameMilliseconds : 0.0);
    ImGui::Text("Frame %lld, game time %.2f s, time scale %.2f", static_cast<long long>(time.FrameCount()),
                time.TimeSinceStart(), static_cast<double>(time.TimeScale()));
    ImGui::Text("Scene: %s", m_world.ActiveScene().Name().c_str());
    const RenderStats& stats = impl.renderer->LastFrameStats();
    ImGui::Text("Objects: %zu, drawn this frame: %d (%d shadow casters)", m_world.Objects().size(), stats.instances,
                stats.casters);
    ImGui::Text("Draw calls: %d (scene %d, shadows %d in %d cascades), point lights %d, MSAA %dx", stats.drawCalls,
                stats.sceneDrawCalls, stats.shadowDrawCalls, stats.cascades, stats.pointLights,
                std::max(stats.msaaSamples, 1));
    ImGui::Separator();
    ImGui::Checkbox("Wireframe", &DebugViews.wireframe);
    ImGui::SameLine();
    ImGui::Checkbox("Shadow cascades tinted", &DebugViews.tintCascades);
    ImGui::Checkbox("Physics colliders", &ShowColliders);
    ImGui::SameLine();
    ImGui::TextDisabled("(nothing to show yet)");
    ImGui::Checkbox("Navigation mesh", &ShowNavigation);
    ImGui::SameLine();
    ImGui::TextDisabled("(nothing to show yet)");
    ImGui::Separator();
    ImGui::TextUnformatted("Debug commands");
    if (impl.commandNames.empty()) ImGui::TextDisabled("none registered");
    for (const std::string& name : impl.commandNames)
        if (ImGui::Button(name.c_str())) impl.pendingCommands.push_back(name);  // run with the next input
    ImGui::End();
}

// Draws back to front: scene, UI, overlay. The capture comes after all three, so it contains them,
// and before the swap.
void Window::RunFrameSlot(FrameSlot slot) {
    if (slot != FrameSlot::Render) return;
    Impl& impl = *m_impl;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double ms =
        1000.0 * static_cast<double>(now - impl.lastFrame) / static_cast<double>(SDL_GetPerformanceFrequency());
    impl.lastFrame = now;
    // Smooths the displayed time: after an average of 16 ms, a single 36 ms frame gives 14.4 + 3.6
    // = 18 ms. The first measurement is taken as it is.
    impl.frameMilliseconds = impl.frameMilliseconds == 0.0 ? ms : impl.frameMilliseconds * 0.9 + ms * 0.1;

    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(impl.window, &w, &h);
    impl.renderer->Draw(m_world, w, h, DebugViews);
    if (impl.imguiGl) {
        // The UI needs both sizes: window coordinates for layout and input, drawable pixels for
        // the framebuffer.
        int windowW = 1, windowH = 1;
        SDL_GetWindowSize(impl.window, &windowW, &windowH);
        impl.ui->Draw(m_world, windowW, windowH, w, h);
    }
    if (m_showOverlay && impl.imguiGl) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        DrawOverlay();
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    if (m_captureRequested) {
        m_captureRequested = false;
        m_capture.width = w;
        m_capture.height = h;
        m_capture.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The back buffer is read before the swap, because its contents are undefined afterwards.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_capture.rgba.data());
        // OpenGL reads from the bottom row up; images go from the top down.
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        std::vector<std::uint8_t> swap(row);
        // Swaps rows from the outside in. With 5 rows, 0 trades with 4 and 1 with 3, while row 2
        // stays in place.
        for (int y = 0; y < h / 2; ++y) {
            std::uint8_t* a = m_capture.rgba.data() + static_cast<std::size_t>(y) * row;
            std::uint8_t* b = m_capture.rgba.data() + static_cast<std::size_t>(h - 1 - y) * row;
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    }
    SDL_GL_SwapWindow(impl.window);
}

}  // namespace Engine
