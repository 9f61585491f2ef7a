#include "engine/input/InputScript.h"

#include <array>

#include "engine/input/JsonPlace.h"
#include "engine/trace/Trace.h"

namespace Engine {
namespace {
using Action = InputScriptStep::Action;

constexpr std::array<std::string_view, 13> kActionNames{
    "press",      "release",  "axis",  "gamepadAxis", "mouseMove", "mouseTo", "fingerDown",
    "fingerMove", "fingerUp", "pause", "resume",      "command",   "quit"};

std::string ActionList() {
    std::string list;
    for (std::string_view name : kActionNames) list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return list;
}
}  // namespace

std::string_view ActionName(Action action) { return kActionNames[static_cast<std::size_t>(action)]; }

std::optional<InputScript> ParseInputScript(const nlohmann::json& document, const std::string& source,
                                            std::string& error) {
    Internal::JsonPlace place{source, error};
    if (!document.is_object()) return place.Fail("", "expected an object with \"steps\""), std::nullopt;
    if (!place.OnlyKeys(document, "", {"steps"})) return std::nullopt;
    auto steps = document.find("steps");
    if (steps == document.end() || !steps->is_array())
        return place.Fail("/steps", "expected an array of steps"), std::nullopt;

    InputScript script;
    script.source = source;
    script.steps.reserve(steps->size());
    for (std::size_t i = 0; i < steps->size(); ++i) {
        const nlohmann::json& s = (*steps)[i];
        const std::string at = "/steps/" + std::to_string(i);
        if (!s.is_object()) return place.Fail(at, "expected an object"), std::nullopt;
        InputScriptStep step;

        const auto frame = s.find("frame");
        const auto time = s.find("time");
        if ((frame == s.end()) == (time == s.end()))
            return place.Fail(at, "expected exactly one of \"frame\" and \"time\""), std::nullopt;
        if (frame != s.end()) {
            if (!frame->is_number_integer() || frame->get<std::int64_t>() < 1)
                return place.Fail(at + "/frame", "expected a frame number from 1, found " + place.Quote(*frame)),
                       std::nullopt;
            step.frame = frame->get<std::int64_t>();
        } else {
            if (!time->is_number() || !(time->get<double>() >= 0.0))
                return place.Fail(at + "/time", "expected seconds from 0, found " + place.Quote(*time)), std::nullopt;
            step.time = time->get<double>();
        }

        std::string action;
        if (!place.String(s, at, "do", action)) return std::nullopt;
        bool known = false;
        for (std::size_t a = 0; a < kActionNames.size(); ++a)
            if (kActionNames[a] == action) {
                step.action = static_cast<Action>(a);
                known = true;
            }
        if (!known)
            return place.Fail(at + "/do", "expected one of " + ActionList() + ", found \"" + action + "\""),
                   std::nullopt;

        bool ok = true;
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
        auto vector = [&](const char* key) {
            step.hasVector = true;
            return place.Vec2(s, at, key, step.vector.x, step.vector.y);
        };
        switch (step.action) {
            case Action::Press:
            case Action::Release:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "key"});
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
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "position"}) && vector("position");
                break;
            case Action::FingerDown:
            case Action::FingerMove:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "finger", "position"}) && fingerId() &&
                     vector("position");
                break;
            case Action::FingerUp:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "finger", "position"}) && fingerId() &&
                     (!s.contains("position") || vector("position"));
                break;
            case Action::Command:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do", "name"}) && place.String(s, at, "name", step.name);
                break;
            case Action::Pause:
            case Action::Resume:
            case Action::Quit:
                ok = place.OnlyKeys(s, at, {"frame", "time", "do"});
                break;
        }
        if (!ok) return std::nullopt;
        script.steps.push_back(std::move(step));
    }
    return script;
}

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

void InputScriptPlayer::Poll(Input& input) {
    if (m_remaining == 0) return;
    const Time& time = m_world.GetTime();
    for (std::size_t i = 0; i < m_script.steps.size(); ++i) {
        if (m_done[i]) continue;
        const InputScriptStep& step = m_script.steps[i];
        const bool due = step.frame >= 0 ? time.FrameCount() >= step.frame : time.UnscaledTime() + 1e-9 >= step.time;
        if (!due) continue;
        m_done[i] = true;
        --m_remaining;
        Run(step, i, input);
    }
}

void InputScriptPlayer::Run(const InputScriptStep& step, std::size_t index, Input& input) {
    Trace& trace = m_world.Module<Trace>();
    nlohmann::json fields{{"step", index}, {"do", ActionName(step.action)}};
    auto fail = [&](const std::string& message) {
        trace.Write("script.error", {{"step", index}, {"do", ActionName(step.action)}, {"message", message}});
    };
    auto vec = [](const Vector2& v) { return nlohmann::json::array({v.x, v.y}); };
    const std::string fingerText = "finger " + std::to_string(step.finger);

    switch (step.action) {
        case Action::Press:
        case Action::Release:
            fields["key"] = KeyName(step.key);
            trace.Write("script", fields);
            step.action == Action::Press ? input.PressKey(step.key) : input.ReleaseKey(step.key);
            return;
        case Action::Axis:
            fields["name"] = step.name;
            fields["value"] = step.value ? nlohmann::json(*step.value) : nlohmann::json();
            if (!input.HasAxis(step.name)) return fail("there is no input axis \"" + step.name + "\"");
            trace.Write("script", fields);
            input.SetAxisOverride(step.name, step.value);
            return;
        case Action::GamepadAxis:
            fields["axis"] = GamepadAxisName(step.gamepadAxis);
            fields["value"] = *step.value;
            trace.Write("script", fields);
            input.SetGamepadAxis(step.gamepadAxis, *step.value);
            return;
        case Action::MouseMove:
            fields["delta"] = vec(step.vector);
            trace.Write("script", fields);
            input.MoveMouseBy(step.vector);
            return;
        case Action::MouseTo:
            fields["position"] = vec(step.vector);
            trace.Write("script", fields);
            input.MoveMouseTo(step.vector);
            return;
        case Action::FingerDown:
            fields["finger"] = step.finger;
            fields["position"] = vec(step.vector);
            if (input.IsFingerDown(step.finger)) return fail(fingerText + " is already down");
            trace.Write("script", fields);
            input.FingerDown(step.finger, step.vector);
            return;
        case Action::FingerMove:
        case Action::FingerUp: {
            fields["finger"] = step.finger;
            if (!input.IsFingerDown(step.finger)) return fail(fingerText + " is not down");
            Vector2 at = step.vector;
            if (!step.hasVector)
                for (int t = 0; t < input.TouchCount(); ++t)
                    if (input.GetTouch(t).fingerId == step.finger) at = input.GetTouch(t).position;
            fields["position"] = vec(at);
            trace.Write("script", fields);
            step.action == Action::FingerMove ? input.FingerMove(step.finger, at) : input.FingerUp(step.finger, at);
            return;
        }
        case Action::Pause:
        case Action::Resume:
            trace.Write("script", fields);
            m_world.SendApplicationPause(step.action == Action::Pause);
            return;
        case Action::Command:
            fields["name"] = step.name;
            trace.Write("script", fields);
            if (!m_runCommand || !m_runCommand(step.name)) fail("there is no debug command \"" + step.name + "\"");
            return;
        case Action::Quit:
            trace.Write("script", fields);
            m_world.RequestQuit();
            return;
    }
}

}  // namespace Engine
