/*
 * Turns a JSON script of timed input actions into a list of checked steps, then feeds those steps
 * to the input system as frames go by. ParseInputScript stops at the first bad value, so Run can
 * use a step's fields without checking their form again. Poll is the per-frame entry: it lifts the
 * fingers left down by clicks, moves the running drags, then hands the due steps to Run, which may
 * queue new drags and lifts for later polls. A script with a recording header plays the same way,
 * but Run then writes its errors alone to the trace.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <array>

#include "engine/input/JsonPlace.h"
#include "engine/trace/Trace.h"
#include "engine/visual/Screen.h"

namespace Engine {
namespace {
using Action = InputScriptStep::Action;

// Indexed by the numeric value of Action, so the order here must match the enum exactly:
// "ui.click" is entry 14, as UIClick is. Parsing turns an index into an action and ActionName goes
// the other way, so a new action needs its name at the same place in both lists.
constexpr std::array<std::string_view, 20> kActionNames{
    "press",    "release", "axis",     "gamepadAxis", "mouseMove",   "mouseTo",  "fingerDown",
    "fingerMove", "fingerUp", "pause", "resume",      "command",     "quit",     "fingerDrag",
    "ui.click", "mouseAt", "scroll",   "liftFingers", "frameTime",   "screen"};

// [width, height] in whole pixels, each in [1, 65536].
bool ScreenSize(const nlohmann::json& size, int& width, int& height) {
    // An unsigned value too large for int64 turns negative in the conversion and so fails the
    // lower bound. A float such as 800.0 is refused too, since it is not stored as an integer.
    auto side = [](const nlohmann::json& v) {
        return v.is_number_integer() && v.get<std::int64_t>() >= 1 && v.get<std::int64_t>() <= 65536;
    };
    if (!size.is_array() || size.size() != 2 || !side(size[0]) || !side(size[1])) return false;
    width = size[0].get<int>();
    height = size[1].get<int>();
    return true;
}

// A recorded script's header: where it came from, so a replay can be set up like it.
bool ParseRecording(const nlohmann::json& r, Internal::JsonPlace& place, InputRecording& out) {
    if (!r.is_object()) return place.Fail("/recorded", "expected an object with \"seed\" and \"screen\"");
    if (!place.OnlyKeys(r, "/recorded", {"seed", "screen"})) return false;
    const auto seed = r.find("seed");
    // The JSON parser stores whole numbers without a minus sign as unsigned, so the full 64-bit
    // range is accepted while -1 and 1.0 are refused.
    if (seed == r.end() || !seed->is_number_unsigned())
        return place.Fail("/recorded/seed", "expected the run's seed, a whole number from 0");
    out.seed = seed->get<std::uint64_t>();
    const auto screen = r.find("screen");
    if (screen == r.end() || !ScreenSize(*screen, out.screenWidth, out.screenHeight))
        return place.Fail("/recorded/screen", "expected [width, height] in pixels, each in [1, 65536]");
    return true;
}

// Builds the quoted, comma-separated list for the unknown-action message from the table itself, so
// the message follows when a name is added.
std::string ActionList() {
    std::string list;
    for (std::string_view name : kActionNames) list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return list;
}
}  // namespace

// The action must be one of the enumerators, as the index is not checked against the table.
std::string_view ActionName(Action action) { return kActionNames[static_cast<std::size_t>(action)]; }

// Fail returns false, which does not convert to an empty result, so the returns below use the
// comma operator: Fail fills in the error, its result is dropped and nullopt is returned. One bad
// step rejects the whole script.
std::optional<InputScript> ParseInputScript(const nlohmann::json& document, const std::string& source,
                                            std::string& error) {
    Internal::JsonPlace place{source, error};
    if (!document.is_object()) return place.Fail("", "expected an object with \"steps\""), std::nullopt;
    if (!place.OnlyKeys(document, "", {"recorded", "steps"})) return std::nullopt;
    auto steps = document.find("steps");
    if (steps == document.end() || !steps->is_array())
        return place.Fail("/steps", "expected an array of steps"), std::nullopt;

    InputScript script;
    script.source = source;
    // The header is optional, but its mere presence matters later: Run checks whether `recorded`
    // is set to decide if steps are traced.
    if (const auto recorded = document.find("recorded"); recorded != document.end()) {
        InputRecording recording;
        if (!ParseRecording(*recorded, place, recording)) return std::nullopt;
        script.recorded = recording;
    }
    script.steps.reserve(steps->size());
    for (std::size_t i = 0; i < steps->size(); ++i) {
        const nlohmann::json& s = (*steps)[i];
        const std::string at = "/steps/" + std::to_string(i);
        if (!s.is_object()) return place.Fail(at, "expected an object"), std::nullopt;
        InputScriptStep step;

        const auto frame = s.find("frame");
        const auto time = s.find("time");
        // The two tests are equal when both keys are present or both are absent, and either case
        // is an error.
        if ((frame == s.end()) == (time == s.end()))
            return place.Fail(at, "expected exactly one of \"frame\" and \"time\""), std::nullopt;
        if (frame != s.end()) {
            if (!frame->is_number_integer() || frame->get<std::int64_t>() < 1)
                return place.Fail(at + "/frame", "expected a frame number from 1, found " + place.Quote(*frame)),
                       std::nullopt;
            // A step given by time keeps the default frame of -1, and that negative value is how
            // Poll and the frameTime check tell the two kinds apart.
            step.frame = frame->get<std::int64_t>();
        } else {
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // refused along with negative numbers.
            if (!time->is_number() || !(time->get<double>() >= 0.0))
                return place.Fail(at + "/time", "expected seconds from 0, found " + place.Quote(*time)), std::nullopt;
            step.time = time->get<double>();
        }

        std::string action;
        if (!place.String(s, at, "do", action)) return std::nullopt;
        bool known = false;
        for (std::size_t a = 0; a < kActionNames.size(); ++a)
            if (kActionNames[a] == action) {
                // The table index is the enum value, so this cast relies on the order of
                // kActionNames.
                step.action = static_cast<Action>(a);
                known = true;
            }
        if (!known)
            return place.Fail(at + "/do", "expected one of " + ActionList() + ", found \"" + action + "\""),
                   std::nullopt;

        // Holds the result of the checks for this action. Later checks run only while it is true,
        // so the first error message is not overwritten by a second one.
        bool ok = true;
        // An optional value may be absent or null, and both leave step.value empty, which for an
        // axis means clearing its override. A required value refuses both, so Run can dereference
        // it.
        auto value = [&](bool required) {
            auto v = s.find("value");
            if (v == s.end()) return required ? place.Fail(at, "missing \"value\"") : true;
            if (v->is_null() && !required) return true;
            if (!v->is_number()) return place.Fail(at + "/value", "expected a number, found " + place.Quote(*v));
            step.value = v->get<float>();
            return true;
        };
        auto fingerId = [&] {
            auto f = s.find("finger");
            if (f == s.end()) return place.Fail(at, "missing \"finger\"");
            if (!f->is_number_integer() || f->get<std::int64_t>() < 0 || f->get<std::int64_t>() > 1000)
                return place.Fail(at + "/finger", "expected a finger number in [0, 1000], found " + place.Quote(*f));
            step.finger = f->get<int>();
            return true;
        };
        // The flag tells Run that a position was given, which the vector alone cannot show because
        // (0, 0) is a valid position.
        auto vector = [&](const char* key) {
            step.hasVector = true;
            return place.Vec2(s, at, key, step.vector.x, step.vector.y);
        };
        // A position in pixels (`key`) or in screen fractions (`viewportKey`), exactly one of them.
        auto position = [&](const char* key, const char* viewportKey, bool required) {
            const bool pixels = s.contains(key), fractions = s.contains(viewportKey);
            if (pixels && fractions)
                return place.Fail(at, std::string("expected one of \"") + key + "\" and \"" + viewportKey + "\"");
            // With neither key present, an optional position succeeds and leaves hasVector false.
            // A fingerUp then lifts the finger where it is.
            if (!pixels && !fractions)
                return !required || place.Fail(at, std::string("missing \"") + key + "\" or \"" + viewportKey + "\"");
            step.viewport = fractions;
            return vector(fractions ? viewportKey : key);
        };
        switch (step.action) {
            case Action::Press:
            case Action::Release:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "key"});
                // The Key reader accepts a missing key and leaves the output alone, so presence
                // has to be checked here to get a fitting message.
                if (ok && !s.contains("key")) ok = place.Fail(at, "missing \"key\"");
                ok = ok && place.Key(s, at, "key", step.key);
                if (ok && step.key == KeyCode::None) ok = place.Fail(at + "/key", "\"None\" is no key to press");
                break;
            case Action::Axis:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "name", "value"}) &&
                     place.String(s, at, "name", step.name) && value(false);
                break;
            case Action::GamepadAxis:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "axis", "value"}) &&
                     place.PadAxis(s, at, "axis", step.gamepadAxis) && value(true);
                break;
            case Action::MouseMove:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "delta"}) && vector("delta");
                break;
            case Action::MouseTo:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "position", "viewport"}) &&
                     position("position", "viewport", true);
                break;
            case Action::FingerDown:
            case Action::FingerMove:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "finger", "position", "viewport"}) && fingerId() &&
                     position("position", "viewport", true);
                break;
            case Action::FingerUp:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "finger", "position", "viewport"}) && fingerId() &&
                     position("position", "viewport", false);
                break;
            case Action::FingerDrag: {
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "finger", "to", "toViewport", "frames"}) &&
                     fingerId() && position("to", "toViewport", true);
                const auto frames = s.find("frames");
                // The tests run left to right, so the iterator is not dereferenced when the key is
                // missing. The upper bound also keeps the later conversion to int in range.
                if (ok && (frames == s.end() || !frames->is_number_integer() || frames->get<std::int64_t>() < 1 ||
                           frames->get<std::int64_t>() > 100000))
                    ok = place.Fail(at + "/frames", "expected a number of frames in [1, 100000]");
                if (ok) step.frames = frames->get<int>();
                break;
            }
            case Action::UIClick: {
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "object", "element", "document"});
                const bool byObject = s.contains("object"), byElement = s.contains("element");
                // Equal flags mean both targets or neither were given. Past this point exactly one
                // is set, so Run can tell the kind of click by which string is empty.
                if (ok && byObject == byElement) ok = place.Fail(at, "expected one of \"object\" and \"element\"");
                if (ok && byObject && s.contains("document"))
                    ok = place.Fail(at + "/document", "a document goes with an \"element\"");
                if (ok && byObject) ok = place.String(s, at, "object", step.click.object);
                if (ok && byElement) ok = place.String(s, at, "element", step.click.element);
                if (ok && s.contains("document")) ok = place.String(s, at, "document", step.click.document);
                break;
            }
            case Action::Command:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "name"}) && place.String(s, at, "name", step.name);
                break;
            case Action::MouseAt:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "position"}) && vector("position");
                break;
            case Action::Scroll: {
                float amount = 0.0f;
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "amount"});
                // As with Key, the Number reader treats a missing field as success, which would
                // turn a forgotten amount into a scroll of 0.
                if (ok && !s.contains("amount")) ok = place.Fail(at, "missing \"amount\"");
                ok = ok && place.Number(s, at, "amount", amount);
                step.value = amount;
                break;
            }
            case Action::LiftFingers:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "reason"}) &&
                     place.String(s, at, "reason", step.reason);
                break;
            case Action::Screen: {
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "size"});
                const auto size = s.find("size");
                if (ok && (size == s.end() || !ScreenSize(*size, step.width, step.height)))
                    ok = place.Fail(at + "/size", "expected [width, height] in pixels, each in [1, 65536]");
                break;
            }
            case Action::FrameTime: {
                // Frame times are stored by frame number, so a step given by time has nothing to
                // be filed under. The key list below leaves out "time" for the same reason.
                if (step.frame < 0) ok = place.Fail(at, "a frame time belongs to a \"frame\", not a \"time\"");
                ok = ok && place.OnlyKeys(s, at, {"frame", "do", "seconds"});
                const auto seconds = s.find("seconds");
                if (ok && (seconds == s.end() || !seconds->is_number() || !(seconds->get<double>() >= 0.0) ||
                           seconds->get<double>() > 1.0))
                    ok = place.Fail(at + "/seconds", "expected the frame's seconds in [0, 1]");
                if (ok) {
                    step.seconds = seconds->get<double>();
                    // emplace does not replace an existing entry and reports false instead. Two
                    // frameTime steps for frame 7 therefore fail at the second one rather than
                    // letting the later value win.
                    if (!script.frameTimes.emplace(step.frame, step.seconds).second)
                        ok = place.Fail(at + "/frame", "frame " + std::to_string(step.frame) + " has a frame time already");
                }
                break;
            }
            case Action::Pause:
            case Action::Resume:
            case Action::Quit:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do"});
                break;
        }
        // The partly filled step is dropped with the rest of the script, so fields written before
        // a failed check never reach the player.
        if (!ok) return std::nullopt;
        script.steps.push_back(std::move(step));
    }
    return script;
}

// Steps given by time hold frame -1 and cannot raise the starting 0. A drag counts by its start
// alone: one at frame 10 over 5 frames still gives 10, although its last move comes in frame 14.
std::int64_t InputScript::LastFrame() const {
    std::int64_t last = 0;
    for (const InputScriptStep& step : steps) last = std::max(last, step.frame);
    return last;
}

// The path doubles as the source name, so parse errors begin with the file's path.
std::optional<InputScript> LoadInputScript(const std::string& path, std::string& error) {
    nlohmann::json document;
    if (!Internal::ReadJsonFile(path, document, error)) return std::nullopt;
    return ParseInputScript(document, path, error);
}

// ---- Playing ----------------------------------------------------------------------------------

InputScriptPlayer::InputScriptPlayer(World& world, InputScript script, DebugCommandRunner runCommand)
    : m_world(world),
      m_script(std::move(script)),
      m_runCommand(std::move(runCommand)),
      m_done(m_script.steps.size(), false),
      m_remaining(m_script.steps.size()) {}

// Fractions are scaled by the screen size at the moment of the call, not at load time. On a 1920
// by 1080 screen, (0.5, 0.25) becomes (960, 270).
Vector2 InputScriptPlayer::Pixels(const InputScriptStep& step) const {
    if (!step.viewport) return step.vector;
    const Screen& screen = m_world.Module<Screen>();
    return step.vector * Vector2(static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
}

bool InputScriptPlayer::Step(Drag& d, Input& input) {
    // Counting up before computing the fraction makes the first call move the finger already. From
    // x = 0 to 100 over 4 frames, the calls give 25, 50, 75 and 100, and the fourth returns true.
    ++d.done;
    const float t = static_cast<float>(d.done) / static_cast<float>(d.frames);
    input.FingerMove(d.finger, d.done >= d.frames ? d.to : d.from + (d.to - d.from) * t);  // the last exactly on it
    return d.done >= d.frames;
}

// Moves each running drag once. Erasing shifts the next drag into the current index, so the index
// grows only when the drag stays, and the order in which drags started is kept.
void InputScriptPlayer::AdvanceDrags(Input& input) {
    for (std::size_t i = 0; i < m_drags.size();) {
        Drag& d = m_drags[i];
        // Another step, such as fingerUp or liftFingers, can release the finger in the middle of a
        // drag. The drag is then reported and dropped, since there is no touch left to move.
        if (!input.IsFingerDown(d.finger)) {
            // Written before the erase, because `d` refers to the element about to be removed.
            // This goes to the trace for recorded scripts as well.
            m_world.Module<Trace>().Write("script.error", {{"step", d.step},
                                                           {"do", ActionName(Action::FingerDrag)},
                                                           {"message", "finger " + std::to_string(d.finger) +
                                                                           " was lifted before its drag ended"}});
            m_drags.erase(m_drags.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (Step(d, input))
            m_drags.erase(m_drags.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void InputScriptPlayer::Poll(Input& input) {
    // A click's finger comes up first, then the drags go on, then the steps due now.
    for (const Lift& lift : m_lifts) input.FingerUp(lift.finger, lift.at);
    // Cleared before any step runs, so a click made later in this poll queues a lift that waits
    // for the next one. The press thus lasts from one poll to the next.
    m_lifts.clear();
    // Must come before the due steps: a drag that starts in this poll gets its first move from
    // Run, and advancing afterwards would move it twice in one frame.
    AdvanceDrags(input);
    // Placed after the lifts and drags because those can outlast the last step.
    if (m_remaining == 0) return;
    const Time& time = m_world.GetTime();
    // Scans the whole list instead of stopping at the first step that is not due, since frame and
    // time steps can be mixed and need not be sorted. Due steps run in file order.
    for (std::size_t i = 0; i < m_script.steps.size(); ++i) {
        if (m_done[i]) continue;
        const InputScriptStep& step = m_script.steps[i];
        // Using >= lets a step whose exact frame was passed run late instead of being lost. The
        // small margin absorbs rounding in summed times: adding 0.1 ten times in double gives
        // 0.9999999999999999, which still triggers a step at 1.0.
        const bool due = step.frame >= 0 ? time.FrameCount() >= step.frame : time.UnscaledTime() + 1e-9 >= step.time;
        if (!due) continue;
        // Marked before running, so a step that fails in Run is not tried again in the next poll.
        m_done[i] = true;
        --m_remaining;
        Run(step, i, input);
    }
}

// Applies one due step. Most cases fill `fields`, trace them and then call the input, so the trace
// entry comes ahead of whatever the call itself causes. Where a case tests whether the step can
// apply, a failed test returns through `fail` first.
void InputScriptPlayer::Run(const InputScriptStep& step, std::size_t index, Input& input) {
    Trace& trace = m_world.Module<Trace>();
    nlohmann::json fields{{"step", index}, {"do", ActionName(step.action)}};
    // A recording is the run's own input: replayed, it leaves the trace the run left.
    const bool traced = !m_script.recorded;
    auto write = [&](const nlohmann::json& f) {
        if (traced) trace.Write("script", f);
    };
    // Does not look at `traced`, so a recorded script that no longer fits the run still reports
    // its errors.
    auto fail = [&](const std::string& message) {
        trace.Write("script.error", {{"step", index}, {"do", ActionName(step.action)}, {"message", message}});
    };
    auto vec = [](const Vector2& v) { return nlohmann::json::array({v.x, v.y}); };
    const std::string fingerText = "finger " + std::to_string(step.finger);

    switch (step.action) {
        case Action::Press:
        case Action::Release:
            fields["key"] = KeyName(step.key);
            write(fields);
            step.action == Action::Press ? input.PressKey(step.key) : input.ReleaseKey(step.key);
            return;
        case Action::Axis:
            fields["name"] = step.name;
            // An empty value is traced as null and passed on below as an empty optional.
            fields["value"] = step.value ? nlohmann::json(*step.value) : nlohmann::json();
            if (!input.HasAxis(step.name)) return fail("there is no input axis \"" + step.name + "\"");
            write(fields);
            input.SetAxisOverride(step.name, step.value);
            return;
        case Action::GamepadAxis:
            fields["axis"] = GamepadAxisName(step.gamepadAxis);
            fields["value"] = *step.value;
            write(fields);
            input.SetGamepadAxis(step.gamepadAxis, *step.value);
            return;
        case Action::MouseMove:
            fields["delta"] = vec(step.vector);
            write(fields);
            input.MoveMouseBy(step.vector);
            return;
        case Action::MouseTo:
            fields["position"] = vec(Pixels(step));
            write(fields);
            input.MoveMouseTo(Pixels(step));
            return;
        case Action::FingerDown:
            fields["finger"] = step.finger;
            fields["position"] = vec(Pixels(step));
            if (input.IsFingerDown(step.finger)) return fail(fingerText + " is already down");
            write(fields);
            input.FingerDown(step.finger, Pixels(step));
            return;
        case Action::FingerDrag: {
            fields["finger"] = step.finger;
            fields["to"] = vec(Pixels(step));
            fields["frames"] = step.frames;
            if (!input.IsFingerDown(step.finger)) return fail(fingerText + " is not down");
            for (const Drag& d : m_drags)
                if (d.finger == step.finger) return fail(fingerText + " is being dragged already");
            // The target is only a fallback start. The loop replaces it with the finger's current
            // position, so the drag sets out from where the finger is.
            Vector2 from = Pixels(step);
            for (int t = 0; t < input.TouchCount(); ++t)
                if (input.GetTouch(t).fingerId == step.finger) from = input.GetTouch(t).position;
            write(fields);
            // The target is turned into pixels once, here, so a later change of screen size does
            // not bend a running drag. The step index is kept for the error AdvanceDrags may
            // write.
            m_drags.push_back({index, step.finger, from, Pixels(step), step.frames, 0});
            // A drag of one frame reaches its target at once and is removed again, so AdvanceDrags
            // never sees it.
            if (Step(m_drags.back(), input)) m_drags.pop_back();  // the first step is this frame's
            return;
        }
        case Action::UIClick: {
            fields["object"] = step.click.object.empty() ? nlohmann::json() : nlohmann::json(step.click.object);
            fields["element"] = step.click.element.empty() ? nlohmann::json() : nlohmann::json(step.click.element);
            if (!step.click.document.empty()) fields["document"] = step.click.document;
            Vector2 at;
            // Resolved when the step runs, not at load time, so the click lands where the target
            // is in this frame.
            if (!input.ResolveClick(step.click, at))
                return fail("nothing to click at " + (step.click.element.empty()
                                                          ? "\"" + step.click.object + "\""
                                                          : "element \"" + step.click.element + "\""));
            const int finger = input.FreeFingerId();
            fields["finger"] = finger;
            fields["position"] = vec(at);
            write(fields);
            input.FingerDown(finger, at);
            // Keeps the press position, so Poll lifts the finger at the same point even if the
            // target has moved by then.
            m_lifts.push_back({finger, at});
            return;
        }
        case Action::FingerMove:
        case Action::FingerUp: {
            fields["finger"] = step.finger;
            if (!input.IsFingerDown(step.finger)) return fail(fingerText + " is not down");
            Vector2 at = Pixels(step);
            // A fingerUp without a position holds a zero vector at this point, so the touch's
            // current position is looked up instead. For fingerMove the parser demands a position,
            // and the loop is skipped.
            if (!step.hasVector)
                for (int t = 0; t < input.TouchCount(); ++t)
                    if (input.GetTouch(t).fingerId == step.finger) at = input.GetTouch(t).position;
            fields["position"] = vec(at);
            write(fields);
            step.action == Action::FingerMove ? input.FingerMove(step.finger, at) : input.FingerUp(step.finger, at);
            return;
        }
        case Action::Pause:
        case Action::Resume:
            write(fields);
            // Fingers are lifted before the pause is sent, so components get the pause with no
            // touch still held.
            if (step.action == Action::Pause) input.LiftAllFingers("pause");
            m_world.SendApplicationPause(step.action == Action::Pause);
            return;
        case Action::Command:
            fields["name"] = step.name;
            write(fields);
            // The step has been traced already, so an unknown command leaves both its entry and an
            // error. A player built without a command runner fails here for any name.
            if (!m_runCommand || !m_runCommand(step.name)) fail("there is no debug command \"" + step.name + "\"");
            return;
        case Action::Quit:
            write(fields);
            m_world.RequestQuit();
            return;
        case Action::MouseAt:
            fields["position"] = vec(step.vector);
            write(fields);
            // Needs no conversion through Pixels, as the parser accepts only a pixel position for
            // this action.
            input.SetMousePosition(step.vector);
            return;
        case Action::Scroll:
            fields["amount"] = *step.value;
            write(fields);
            input.Scroll(*step.value);
            return;
        case Action::LiftFingers:
            fields["reason"] = step.reason;
            write(fields);
            input.LiftAllFingers(step.reason);
            return;
        case Action::Screen:
            fields["size"] = {step.width, step.height};
            write(fields);
            m_world.Module<Engine::Screen>().SetSize(step.width, step.height);
            return;
        case Action::FrameTime:  // the run's loop reads it before the frame
            return;
    }
}

}  // namespace Engine
