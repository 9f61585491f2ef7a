/*
 * Records input as a JSON script that stays complete on disk between frames. Input reports each
 * change through the tap, Add turns it into a numbered step in m_pending, and EndFrame has Flush
 * append the steps to the file. Each flush overwrites the closing brackets and writes them anew
 * behind the new steps. BeginFrame and EndFrame must bracket each frame, since m_inFrame decides
 * which frame number a step gets.
 */
#include "engine/input/InputRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/visual/Screen.h"

namespace Engine {
namespace {

constexpr std::string_view kClosing = "\n]}\n";

// The JSON library does the formatting in these helpers, so strings come out quoted and escaped.
std::string Vec(const Vector2& v) { return nlohmann::json::array({v.x, v.y}).dump(); }
std::string Text(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }
std::string Number(float value) { return nlohmann::json(value).dump(); }

// One call: a process that dies meanwhile leaves the file as it was before or after it.
bool WriteAt(int fd, std::string_view bytes, std::int64_t offset) {
    // pwrite may write less than asked or be interrupted by a signal, so the loop goes on with the
    // rest at the advanced offset.
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

}  // namespace

std::unique_ptr<InputRecorder> InputRecorder::Open(World& world, const std::string& path, std::uint64_t seed,
                                                   std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "--record " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    const Screen& screen = world.Module<Screen>();
    const std::string head = "{\"recorded\": " +
                             nlohmann::json{{"seed", seed}, {"screen", {screen.Width(), screen.Height()}}}.dump() +
                             ",\n\"steps\": [";
    // The head and the brackets go out at once, so a recording without any step is already valid
    // JSON.
    if (!WriteAt(fd, head + std::string(kClosing), 0)) {
        // The message is built before close, which may change errno.
        error = "--record " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // The object owns the descriptor from here on. Its end offset is the head's length, where the
    // brackets just written begin, so the first flush lands on them.
    return std::unique_ptr<InputRecorder>(
        new InputRecorder(world, path, fd, static_cast<std::int64_t>(head.size())));
}

InputRecorder::InputRecorder(World& world, std::string path, int fd, std::int64_t end)
    : m_world(world),
      m_path(std::move(path)),
      m_fd(fd),
      m_end(end),
      m_width(world.Module<Screen>().Width()),
      m_height(world.Module<Screen>().Height()) {
    m_world.Module<Input>().SetTap(this);
    m_paused = m_world.OnApplicationPaused.SubscribeScoped(
        [this](bool paused) { Add(paused ? "pause" : "resume"); });
}

InputRecorder::~InputRecorder() {
    // The tap is removed first, so Input keeps no pointer to a dead recorder; the module is looked
    // up because it may already be gone.
    if (Input* input = m_world.FindModule<Input>()) input->SetTap(nullptr);
    Flush();  // what came after the last whole frame (the quit)
    if (m_fd >= 0) ::close(m_fd);
}

// Add must come before the flag is set: outside a frame a step is numbered FrameCount() + 1, the
// frame about to run. With a count of 41, the time step is filed under frame 42.
void InputRecorder::BeginFrame(float seconds) {
    Add("frameTime", "\"seconds\": " + Number(seconds));
    m_inFrame = true;
}

void InputRecorder::EndFrame() {
    // A window resized in this frame: the replay's screen follows at the same frame.
    const Screen& screen = m_world.Module<Screen>();
    // Compared with the size last written down, so a step appears only when the size changes. It
    // must be added before m_inFrame is cleared, or it would be filed under the next frame.
    if (screen.Width() != m_width || screen.Height() != m_height) {
        m_width = screen.Width();
        m_height = screen.Height();
        Add("screen", "\"size\": [" + std::to_string(m_width) + ", " + std::to_string(m_height) + "]");
    }
    m_inFrame = false;
    Flush();
}

void InputRecorder::CommandRun(std::string_view name) { Add("command", "\"name\": " + Text(name)); }

void InputRecorder::Quit() {
    // Setting the flag makes Add use FrameCount() without the extra 1. The step is only queued
    // here; a later flush, at the latest the destructor's, writes it.
    m_inFrame = true;  // asked for in the frame that ended last
    Add("quit");
    m_inFrame = false;
}

// Builds one step, such as {"frame": 42, "do": "scroll", "amount": 1.0}. `action` is inserted
// without escaping, so it must be a plain word; `fields` must already be valid JSON members.
void InputRecorder::Add(std::string_view action, const std::string& fields) {
    if (m_fd < 0) return;
    // Steps heard between frames (a resume while suspended) belong to the next frame.
    std::string step = "{\"frame\": " + std::to_string(m_world.GetTime().FrameCount() + (m_inFrame ? 0 : 1)) +
                       ", \"do\": \"" + std::string(action) + "\"";
    if (!fields.empty()) step += ", " + fields;
    step += "}";
    // The separator goes before a step, so the last one has no trailing comma. m_first stays false
    // across flushes, because the steps form one array over the whole file.
    m_pending += (m_first ? "\n" : ",\n") + step;
    m_first = false;
}

void InputRecorder::Flush() {
    if (m_fd < 0 || m_pending.empty()) return;
    const std::string bytes = m_pending + std::string(kClosing);
    if (!WriteAt(m_fd, bytes, m_end)) return Fail(std::strerror(errno));
    // Advances by the steps alone, not the brackets. With m_end at 100 and 60 bytes queued, 64
    // bytes are written from 100 on, and the next flush starts at 160, over the brackets.
    m_end += static_cast<std::int64_t>(m_pending.size());
    m_pending.clear();
}

void InputRecorder::Fail(const std::string& what) {
    Log::Error("input recording to " + m_path + " stopped: " + what);
    ::close(m_fd);
    // Marks the recorder as stopped: Add and Flush return early from now on, and the destructor
    // does not close the descriptor again.
    m_fd = -1;
}

void InputRecorder::KeyChanged(KeyCode key, bool down) {
    Add(down ? "press" : "release", "\"key\": " + Text(KeyName(key)));
}
void InputRecorder::MouseMovedBy(const Vector2& delta) { Add("mouseMove", "\"delta\": " + Vec(delta)); }
void InputRecorder::MouseMovedTo(const Vector2& position) { Add("mouseTo", "\"position\": " + Vec(position)); }
// Kept apart from "mouseTo" because placing the pointer does not count as movement, while moving
// it to a position does.
void InputRecorder::MousePlaced(const Vector2& position) { Add("mouseAt", "\"position\": " + Vec(position)); }
void InputRecorder::Scrolled(float amount) { Add("scroll", "\"amount\": " + Number(amount)); }
void InputRecorder::GamepadAxisSet(GamepadAxis axis, float value) {
    Add("gamepadAxis", "\"axis\": " + Text(GamepadAxisName(axis)) + ", \"value\": " + Number(value));
}
void InputRecorder::AxisOverridden(std::string_view name, std::optional<float> value) {
    // null stands for clearing the override, which differs from holding the axis at 0.
    Add("axis", "\"name\": " + Text(name) + ", \"value\": " + (value ? Number(*value) : std::string("null")));
}
void InputRecorder::FingerChanged(FingerChange change, int finger, const Vector2& position) {
    const char* action = change == FingerChange::Down ? "fingerDown" : change == FingerChange::Move ? "fingerMove" : "fingerUp";
    Add(action, "\"finger\": " + std::to_string(finger) + ", \"position\": " + Vec(position));
}
void InputRecorder::FingersLifted(std::string_view reason) {
    if (reason != "pause") Add("liftFingers", "\"reason\": " + Text(reason));  // a pause lifts them itself
}

}  // namespace Engine
