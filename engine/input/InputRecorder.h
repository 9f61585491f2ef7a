#pragma once
/// Writes a run's input down as an input script (docs/input.md), frame by frame, with every
/// frame's time step: `velkor run --script` replays it. After every whole frame the file is a
/// complete script, so a run that crashes or is killed leaves one up to its last whole frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/events/Event.h"
#include "engine/input/Input.h"

namespace Engine {

class World;

class InputRecorder final : public InputTap {
public:
    /// Opens (truncates) `path` and hears the world's input from now on; nullptr with `error`
    /// naming the file when it cannot be written.
    static std::unique_ptr<InputRecorder> Open(World& world, const std::string& path, std::uint64_t seed,
                                               std::string& error);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// The frame about to run lasts `seconds`.
    void BeginFrame(float seconds);
    /// Writes the frame's steps; the file is a whole script again afterwards.
    void EndFrame();
    /// A debug command run by hand (the overlay) or by a script.
    void CommandRun(std::string_view name);
    /// The run was asked to quit in the last frame (the window closed): the script quits there too.
    void Quit();
    /// False after a write failed (logged once); nothing more is written then.
    bool Good() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    void KeyChanged(KeyCode key, bool down) override;
    void MouseMovedBy(const Vector2& delta) override;
    void MouseMovedTo(const Vector2& position) override;
    void MousePlaced(const Vector2& position) override;
    void Scrolled(float amount) override;
    void GamepadAxisSet(GamepadAxis axis, float value) override;
    void AxisOverridden(std::string_view name, std::optional<float> value) override;
    void FingerChanged(FingerChange change, int finger, const Vector2& position) override;
    void FingersLifted(std::string_view reason) override;

private:
    InputRecorder(World& world, std::string path, int fd, std::int64_t end);
    /// Queues a step of this frame: `fields` is the JSON after `"do": "..."` (may be empty).
    void Add(std::string_view action, const std::string& fields = {});
    /// Writes the queued steps and the closing brackets over the last closing brackets.
    void Flush();
    void Fail(const std::string& what);

    World& m_world;
    std::string m_path;
    int m_fd;
    std::int64_t m_end;  // where the closing brackets start
    bool m_first = true;
    bool m_inFrame = false;  // between BeginFrame and EndFrame
    int m_width, m_height;   // the screen as last written down
    std::string m_pending;
    ScopedConnection m_paused;
};

}  // namespace Engine
