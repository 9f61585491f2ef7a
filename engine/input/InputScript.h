#pragma once
/// Input scripts: what a headless run's player does, step by step, at given frames or times
/// (docs/input.md has the file form). A script is an input source: its due steps run when the
/// frame polls input, in file order among those due in the same frame, each written to the trace.
/// Same script, same seed, same frame time: the same run.

#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace Engine {

/// Runs a debug command by name; false when there is no command of that name.
using DebugCommandRunner = std::function<bool(std::string_view name)>;

struct InputScriptStep {
    enum class Action {
        Press,
        Release,
        Axis,
        GamepadAxis,
        MouseMove,
        MouseTo,
        FingerDown,
        FingerMove,
        FingerUp,
        Pause,
        Resume,
        Command,
        Quit,
        FingerDrag,
        UIClick,
        MouseAt,
        Scroll,
        LiftFingers,
        FrameTime,
        Screen
    };

    /// At this frame (from 1), or, when negative, at `time`.
    std::int64_t frame = -1;
    /// Seconds of unscaled frame time since the run began (a frozen time scale does not stop it).
    double time = 0.0;
    Action action = Action::Press;
    KeyCode key = KeyCode::None;
    /// The axis (Axis) or the command (Command).
    std::string name;
    /// Axis, GamepadAxis, Scroll: the value; no value clears an axis override.
    std::optional<float> value;
    /// FrameTime: the seconds this frame lasts.
    double seconds = 0.0;
    /// LiftFingers: why ("focus").
    std::string reason;
    /// Screen: the new size in pixels.
    int width = 0, height = 0;
    Engine::GamepadAxis gamepadAxis = Engine::GamepadAxis::LeftX;
    /// MouseMove: the delta; MouseTo and fingers: the position (FingerUp: optional, else in place);
    /// FingerDrag: the target.
    Vector2 vector{0.0f};
    bool hasVector = false;
    /// `vector` is in screen fractions ("viewport", "toViewport"), turned into pixels when it runs.
    bool viewport = false;
    int finger = 0;
    /// FingerDrag: frames the drag takes, from 1.
    int frames = 1;
    /// UIClick: what to press.
    UIClickRequest click;
};

/// What a recorded script says of the run it came from.
struct InputRecording {
    std::uint64_t seed = 0;
    int screenWidth = 0, screenHeight = 0;
};

struct InputScript {
    std::string source;  ///< the file it came from, for messages
    std::vector<InputScriptStep> steps;
    /// Written by a recorder: its steps are the run's own input and go untraced.
    std::optional<InputRecording> recorded;
    /// The seconds of a frame, by frame number; from the `frameTime` steps.
    std::map<std::int64_t, double> frameTimes;
    /// The last frame a `frame` step names (0: none).
    std::int64_t LastFrame() const;
};

std::string_view ActionName(InputScriptStep::Action action);

/// Reads a script; on bad data nothing, and `error` names `source`, the JSON pointer and what was expected.
std::optional<InputScript> ParseInputScript(const nlohmann::json& document, const std::string& source,
                                            std::string& error);
std::optional<InputScript> LoadInputScript(const std::string& path, std::string& error);

/// Plays a script into a world's input. Pause and resume reach the components through
/// `World::SendApplicationPause` (every finger is lifted before a pause), quit through
/// `World::RequestQuit` (the run then ends the frame and delivers quit). A step that cannot apply
/// (a finger that is not down, nothing to click) is traced as "script.error" and skipped.
///
/// A drag moves its finger one equal step a frame, the first in the frame it starts and the last
/// on the target; later steps run first in each poll, in the order the drags started. A `ui.click`
/// puts the smallest free finger down at the centre of what it names and lifts it first in the
/// next poll.
class InputScriptPlayer final : public InputSource {
public:
    InputScriptPlayer(World& world, InputScript script, DebugCommandRunner runCommand = {});
    void Poll(Input& input) override;
    /// Every step has run (and every drag and click has ended).
    bool Finished() const { return m_remaining == 0 && m_drags.empty() && m_lifts.empty(); }
    const InputScript& Script() const { return m_script; }

private:
    struct Drag {
        std::size_t step;
        int finger;
        Vector2 from, to;
        int frames, done;
    };
    struct Lift {
        int finger;
        Vector2 at;
    };
    void Run(const InputScriptStep& step, std::size_t index, Input& input);
    void AdvanceDrags(Input& input);
    /// Moves a drag's finger one step; true when that was its last.
    static bool Step(Drag& drag, Input& input);
    /// Pixels of a step's position.
    Vector2 Pixels(const InputScriptStep& step) const;

    World& m_world;
    std::vector<Drag> m_drags;
    std::vector<Lift> m_lifts;
    InputScript m_script;
    DebugCommandRunner m_runCommand;
    std::vector<bool> m_done;
    std::size_t m_remaining;
};

}  // namespace Engine
