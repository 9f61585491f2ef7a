/*
 * Runs an animator controller's state machine on a game object and writes the resulting pose to
 * its transforms. AnimationSystem calls Advance on the enabled animators once per frame. Advance
 * moves the playing states and fires the events they passed, takes at most one transition, applies
 * the parameter changes handlers made, then writes the pose. Prepare comes before all of this: it
 * ties the animator to the compiled controller, resets the parameters when the controller changes
 * and binds the transform slots. Those slots, the parameter values and the playing states are
 * shared by nearly all the methods.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/VisitList.h"
#include "engine/core/World.h"
#include "engine/services/Log.h"
#include "engine/trace/Trace.h"

namespace Engine {
namespace {

// Lets a clip event call SetTrigger by name. The cast picks the overload taking a name, since
// another takes an id.
const auto kAnimator = RegisterType<Animator>()
                           .Method("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger));

/// Advances every enabled animator once per frame, in the order they were enabled.
class AnimationSystem final : public WorldModule, public FrameHook {
public:
    explicit AnimationSystem(World& world) : m_world(world) {
        m_animators.Reserve(64);
        world.AddFrameHook(FrameSlot::Animation, *this);
    }
    // Undoes the constructor's AddFrameHook, so the world keeps no hook to a destroyed module.
    ~AnimationSystem() override { m_world.RemoveFrameHook(FrameSlot::Animation, *this); }

    void Add(Animator& animator) { m_animators.Add(animator); }
    void Remove(Animator& animator) { m_animators.Remove(animator); }
    void RunFrameSlot(FrameSlot) override {
        // Read once, so all animators advance by the same step in a frame.
        const float dt = m_world.GetTime().DeltaTime();
        m_animators.ForEach([dt](Animator& a) { a.Advance(dt); });
    }

private:
    World& m_world;
    VisitList<Animator> m_animators;
};

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

namespace {
// Ids are handed out in order from 1; the names are kept so that a complaint about a parameter set
// by id can still name it.
struct ParameterNames {
    std::unordered_map<std::string, std::uint32_t, TransparentHash, std::equal_to<>> ids;
    std::vector<std::string> names;
};
// A function-local static is built on first use, so ids can be requested even while other static
// objects are being initialized.
ParameterNames& Parameters() {
    static ParameterNames parameters;
    return parameters;
}
}  // namespace

// Returns the same id for the same name, whichever animator or controller asks. The first name
// gets 1, the second 2, so names[id - 1] is the name of an id and 0 is never handed out.
std::uint32_t Animator::ParameterId(std::string_view name) {
    ParameterNames& parameters = Parameters();
    if (const auto it = parameters.ids.find(name); it != parameters.ids.end()) return it->second;
    const auto id = static_cast<std::uint32_t>(parameters.names.size() + 1);
    parameters.ids.emplace(std::string(name), id);
    parameters.names.emplace_back(name);
    return id;
}

// A copy takes over the controller reference but not the playback state, parameter values or
// slots; Prepare builds its own.
Animator::Animator(const Animator& other) : Reflected<>(other), Controller(other.Controller) {}

void Animator::Reflect(FieldVisitor& v) { v.Field("Controller", Controller); }

// Checks the controller against this particular object: each non-empty binding path must lead to a
// transform, and each event must find a method. An animator without a controller passes.
void Animator::OnValidate() {
    AnimatorController* controller = Controller.Get();
    if (!controller) return;
    const auto& compiled = controller->Compile();
    for (const auto& binding : compiled.bindings)
        if (!binding.path.empty() && !GetTransform().Find(binding.path))
            throw std::invalid_argument("controller " + controller->AssetPath() + ": no object \"" + binding.path +
                                        "\" below \"" + GetGameObject().Name() + "\" for its clips to animate");
    for (std::size_t s = 0; s < compiled.states.size(); ++s) {
        const AnimationClip& clip = *compiled.states[s].clip;
        for (const AnimationEvent& e : clip.events) {
            bool taken = false;
            for (const auto& component : GetGameObject().Components()) {
                const TypeInfo* info = TypeRegistry::Find(typeid(*component));
                const MethodInfo* method = info ? info->FindMethod(e.function) : nullptr;
                if (!method) continue;
                MethodArgument argument = e.argument.value;
                // The same int to float conversion as in Fire, so an event passing 2 to a float
                // method is accepted here and called with 2.0 there.
                if (method->Argument() == ArgumentKind::Float && std::holds_alternative<int>(argument))
                    argument = static_cast<float>(std::get<int>(argument));
                // One component that has the method but refuses the argument fails the whole
                // check, even if another component would take it.
                if (!method->Accepts(argument))
                    throw std::invalid_argument("clip " + clip.AssetPath() + ": the event \"" + e.function +
                                                "\" passes an argument that " + info->Name() + "." + e.function +
                                                " does not take");
                taken = true;
            }
            if (!taken)
                throw std::invalid_argument("clip " + clip.AssetPath() + ": no component of \"" + GetGameObject().Name() +
                                            "\" has a method \"" + e.function + "\" for its event");
        }
    }
}

// ---- Parameters ---------------------------------------------------------------------------------

bool Animator::Prepare(bool bind) {
    AnimatorController* controller = Controller.Get();
    if (controller != m_controller || (controller && !m_compiled)) {
        m_controller = controller;
        m_compiled = controller ? &controller->Compile() : nullptr;
        m_bound = false;
        // Needs m_compiled to be set already, since InitParameters stops early without it.
        InitParameters();
    }
    if (!m_compiled) return false;
    if (!m_bound && bind) {
        m_slots.clear();
        m_slots.reserve(m_compiled->bindings.size());
        // Slots follow the order of the compiled bindings, because WritePose uses the slot index
        // to look up channelOf. A transform that isn't found still gets a slot, which keeps the
        // later indices right.
        for (const auto& binding : m_compiled->bindings) {
            Transform* t = binding.path.empty() ? &GetTransform() : GetTransform().Find(binding.path);
            // Rest is what the transform holds at binding time, before this binding has written a
            // pose. It also seeds the shown and fade-start values.
            const Vector3 rest = t ? ReadProperty(*t, binding.property) : Vector3(0.0f);
            m_slots.push_back({Ref<Transform>(t), binding.property, rest, rest, rest});
        }
        m_bound = true;
    }
    return true;
}

void Animator::InitParameters() {
    m_values.clear();
    if (!m_compiled) return;
    for (const AnimatorParameter& p : m_controller->parameters) {
        Value v;
        v.f = p.defaultValue.value;
        v.i = static_cast<int>(p.defaultValue.value);
        // A trigger starts unset whatever its default is; a bool starts true for any default other
        // than 0.
        v.b = p.type != AnimatorParameterType::Trigger && p.defaultValue.value != 0.0f;
        m_values.push_back(v);
    }
    // Both pending arrays match m_values in size, so one parameter index is good for all three.
    m_pending.assign(m_values.size(), Value{});
    m_hasPending.assign(m_values.size(), 0);
}

// Logs at most once per parameter id, so a bad call repeated every frame doesn't flood the log. A
// second kind of problem with the same id isn't logged either.
void Animator::Complain(std::uint32_t id, std::string_view name, std::string_view problem) {
    if (std::find(m_complained.begin(), m_complained.end(), id) != m_complained.end()) return;
    m_complained.push_back(id);
    const std::vector<std::string>& names = Parameters().names;
    if (name.empty() && id >= 1 && id <= names.size()) name = names[id - 1];
    Log::Error("animator on \"" + GetGameObject().Name() + "\" (controller " +
               (m_controller ? m_controller->AssetPath() : std::string("none")) + "): parameter \"" + std::string(name) +
               "\" " + std::string(problem));
}

// Turns an id into an index into m_values, or -1 after a complaint if the id is unknown or the
// type differs. Set ignores -1 and Get answers it with a default value.
int Animator::Find(std::uint32_t id, AnimatorParameterType type, std::string_view name) {
    Prepare(false);
    if (m_compiled) {
        // parameterIds runs parallel to the controller's parameters, so a position found here is
        // valid in both.
        const auto& ids = m_compiled->parameterIds;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) {
                const AnimatorParameterType actual = m_controller->parameters[i].type;
                if (actual == type) return static_cast<int>(i);
                Complain(id, m_controller->parameters[i].name,
                         "is a " + std::string(EnumName(actual)) + ", not a " + std::string(EnumName(type)));
                return -1;
            }
    }
    Complain(id, name, "is unknown");
    return -1;
}

int Animator::FindByName(std::string_view name, AnimatorParameterType type) {
    Prepare(false);
    if (m_compiled)
        for (std::size_t i = 0; i < m_controller->parameters.size(); ++i)
            if (m_controller->parameters[i].name == name && m_controller->parameters[i].type == type)
                return static_cast<int>(i);
    // Only a failed lookup gets here. Going through the id lets Find tell a wrong type from an
    // unknown name and keeps the complaint to one per parameter.
    return Find(ParameterId(name), type, name);
}

// While events are firing, the value is parked in m_pending, and Advance copies it over after the
// transition step. The last write to a parameter wins.
void Animator::Set(int index, const Value& value) {
    if (index < 0) return;
    if (m_inEvents) {
        m_pending[index] = value;
        m_hasPending[index] = 1;
    } else {
        m_values[index] = value;
    }
}

const Animator::Value& Animator::Get(int index) const {
    static const Value kNone;
    if (index < 0) return kNone;
    // A pending value comes first, so a handler reads back what it has just set although
    // transitions don't see it yet.
    return m_hasPending[index] ? m_pending[index] : m_values[index];
}

void Animator::SetFloat(std::string_view name, float value) { Set(FindByName(name, AnimatorParameterType::Float), {value, 0, false}); }
void Animator::SetFloat(std::uint32_t id, float value) { Set(Find(id, AnimatorParameterType::Float, ""), {value, 0, false}); }
float Animator::GetFloat(std::string_view name) { return Get(FindByName(name, AnimatorParameterType::Float)).f; }
float Animator::GetFloat(std::uint32_t id) { return Get(Find(id, AnimatorParameterType::Float, "")).f; }
void Animator::SetInteger(std::string_view name, int value) {
    Set(FindByName(name, AnimatorParameterType::Int), {static_cast<float>(value), value, false});
}
void Animator::SetInteger(std::uint32_t id, int value) {
    Set(Find(id, AnimatorParameterType::Int, ""), {static_cast<float>(value), value, false});
}
int Animator::GetInteger(std::string_view name) { return Get(FindByName(name, AnimatorParameterType::Int)).i; }
int Animator::GetInteger(std::uint32_t id) { return Get(Find(id, AnimatorParameterType::Int, "")).i; }
void Animator::SetBool(std::string_view name, bool value) { Set(FindByName(name, AnimatorParameterType::Bool), {0, 0, value}); }
void Animator::SetBool(std::uint32_t id, bool value) { Set(Find(id, AnimatorParameterType::Bool, ""), {0, 0, value}); }
bool Animator::GetBool(std::string_view name) { return Get(FindByName(name, AnimatorParameterType::Bool)).b; }
bool Animator::GetBool(std::uint32_t id) { return Get(Find(id, AnimatorParameterType::Bool, "")).b; }
void Animator::SetTrigger(std::string_view name) { Set(FindByName(name, AnimatorParameterType::Trigger), {0, 0, true}); }
void Animator::SetTrigger(std::uint32_t id) { Set(Find(id, AnimatorParameterType::Trigger, ""), {0, 0, true}); }
void Animator::ResetTrigger(std::string_view name) { Set(FindByName(name, AnimatorParameterType::Trigger), {0, 0, false}); }
void Animator::ResetTrigger(std::uint32_t id) { Set(Find(id, AnimatorParameterType::Trigger, ""), {0, 0, false}); }

// ---- States -------------------------------------------------------------------------------------

std::string_view Animator::CurrentStateName() const {
    if (!m_controller || m_current.state < 0) return {};
    return m_controller->states[m_current.state].name;
}

float Animator::NormalizedTime() const {
    if (!m_compiled || m_current.state < 0) return 0.0f;
    // Counts whole cycles and includes the start offset: with length 2, start 0.5 and 3.5 seconds
    // elapsed it gives 2.0.
    return (m_current.start + m_current.elapsed) / m_compiled->states[m_current.state].clip->length;
}

void Animator::Awake() { Prepare(true); }

// Enabling restarts at the entry state and drops any fade. Parameters keep their values unless
// Prepare finds a different controller.
void Animator::OnEnable() {
    m_source = -1;
    m_current = Playing{};
    if (Prepare(true)) Enter(m_compiled->entry);
    GetWorld().Module<AnimationSystem>().Add(*this);
}

void Animator::OnDisable() {
    // FindModule may give null, and then there is no list to leave.
    if (auto* system = GetWorld().FindModule<AnimationSystem>()) system->Remove(*this);
}

// Makes `state` the current one, starting at its cycle offset. A parameter, if the state has one,
// replaces the fixed offset; either is clamped to [0, 1]. With offset 0.25 and length 4, play
// starts at 1 second.
void Animator::Enter(int state) {
    const auto& s = m_compiled->states[state];
    float offset = m_controller->states[state].cycleOffset;
    if (s.cycleOffsetParameter >= 0) offset = m_values[s.cycleOffsetParameter].f;
    offset = std::clamp(offset, 0.0f, 1.0f);
    const float length = s.clip->length;
    const float start = offset * length;
    // An offset of 1 in a looping clip wraps to time 0, while a clip that doesn't loop starts at
    // its end. The last member marks the state as fresh for Move.
    m_current = {state, s.clip->loop ? std::fmod(start, length) : start, start, 0.0f, true};
}

// The parameter multiplies the state's own speed: speed 2, parameter 0.5 and a step of 0.1 give
// 0.1. Negative results become 0, so clips never run backwards.
float Animator::StateDelta(int state, float deltaSeconds) const {
    const auto& s = m_compiled->states[state];
    float speed = m_controller->states[state].speed;
    if (s.speedParameter >= 0) speed *= m_values[s.speedParameter].f;
    const float delta = deltaSeconds * speed;
    return delta > 0.0f ? delta : 0.0f;  // NaN too
}

bool Animator::Move(Playing& playing, float deltaSeconds) {
    const AnimationClip& clip = *m_compiled->states[playing.state].clip;
    const float from = playing.time;
    const float delta = StateDelta(playing.state, deltaSeconds);
    const float to = from + delta;
    // On the first move the start time itself counts, so an event at 0 fires on entry. Later moves
    // exclude it, since the previous move already covered that moment.
    const bool inclusive = playing.fresh;
    playing.fresh = false;
    // Grows without wrapping or stopping at the clip's end, unlike `time`, so exit times above 1
    // can be reached.
    playing.elapsed += delta;
    // Handlers run after this update, but the events are matched against the unwrapped `from` and
    // `to`, so a step across the loop point loses none.
    playing.time = clip.loop ? std::fmod(to, clip.length) : std::min(to, clip.length);
    return FireEvents(playing, from, to, inclusive);
}

// Fires the events in (from, to], or [from, to] when inclusive. Returns false as soon as Fire
// does, leaving the remaining events unfired.
bool Animator::FireEvents(const Playing& playing, float from, float to, bool inclusive) {
    const AnimationClip& clip = *m_compiled->states[playing.state].clip;
    if (clip.events.empty()) return true;
    if (!clip.loop) {
        for (const AnimationEvent& e : clip.events)
            if ((inclusive ? e.time >= from : e.time > from) && e.time <= to && !Fire(playing, e)) return false;
        return true;
    }
    // A loop passes each event once per cycle; `from` lies in the first cycle.
    const int cycles = static_cast<int>(std::floor(to / clip.length));
    for (int k = 0; k <= cycles; ++k)
        for (const AnimationEvent& e : clip.events) {
            // With length 2 and a step from 1.5 to 2.5, an event at 0.25 is tried at 0.25 and at
            // 2.25, and only the second lies in the step.
            const float at = static_cast<float>(k) * clip.length + e.time;
            if ((inclusive ? at >= from : at > from) && at <= to && !Fire(playing, e)) return false;
        }
    return true;
}

// Calls the event's method on each component that has it. Returns false once a handler has left
// this animator disabled or queued for destruction, which makes Advance skip its transition and
// pose.
bool Animator::Fire(const Playing& playing, const AnimationEvent& event) {
    Trace& trace = GetWorld().Module<Trace>();
    if (trace.IsRecording())
        trace.Write("anim.event", {{"object", GetGameObject().Name()},
                                   {"state", m_controller->states[playing.state].name},
                                   {"function", event.function},
                                   {"clipTime", event.time}});
    const auto& components = GetGameObject().Components();
    // Indexing, with size() read again on each pass, means no iterator is held across a handler
    // call that might change the components.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& component = *components[i];
        const TypeInfo* info = TypeRegistry::Find(typeid(component));
        const MethodInfo* method = info ? info->FindMethod(event.function) : nullptr;
        if (!method) continue;
        GuardCall(&component, event.function, [&] {
            if (method->Argument() == ArgumentKind::Float && std::holds_alternative<int>(event.argument.value))
                method->Invoke(component, MethodArgument(static_cast<float>(std::get<int>(event.argument.value))));
            else if (method->Accepts(event.argument.value))
                method->Invoke(component, event.argument.value);
        });
        if (!IsActiveAndEnabled() || IsDestroyQueued()) return false;
    }
    return true;
}

bool Animator::Holds(const AnimatorController::Transition& transition, float normalized) const {
    // A negative exit time means the transition doesn't wait for one.
    if (transition.exitTime >= 0.0f && normalized < transition.exitTime) return false;
    for (const auto& c : transition.conditions) {
        const Value& v = m_values[c.parameter];  // not what handlers set this frame
        const bool intParameter = m_controller->parameters[c.parameter].type == AnimatorParameterType::Int;
        // Ints are compared as floats, because the threshold is shared with float parameters.
        const float number = intParameter ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v.b; break;
            case AnimatorConditionMode::IfNot: ok = !v.b; break;
            case AnimatorConditionMode::Greater: ok = number > c.threshold; break;
            case AnimatorConditionMode::Less: ok = number < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = number == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = number != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Starts a transition: uses up its triggers, sets up or cancels the fade, then enters the target
// state.
void Animator::Take(const AnimatorController::Transition& transition) {
    for (const auto& c : transition.conditions)
        if (m_controller->parameters[c.parameter].type == AnimatorParameterType::Trigger) m_values[c.parameter].b = false;
    const int from = m_current.state;
    Trace& trace = GetWorld().Module<Trace>();
    if (trace.IsRecording())
        trace.Write("anim.state", {{"object", GetGameObject().Name()},
                                   {"state", m_controller->states[transition.to].name},
                                   {"from", m_controller->states[from].name}});
    if (transition.duration > 0.0f) {
        // The fade starts from the pose last shown, not from the source clip, so interrupting a
        // running fade causes no jump.
        for (Slot& slot : m_slots) slot.fadeStart = slot.shown;
        // Must be copied before Enter overwrites m_current. The old state goes on moving during
        // the fade so that its events still fire.
        m_sourceState = m_current;
        m_source = from;
        m_fadeTime = 0.0f;
        m_fadeDuration = transition.duration;
    } else {
        m_source = -1;
    }
    Enter(transition.to);
}

void Animator::Advance(float deltaSeconds) {
    if (!Prepare(true)) return;
    if (m_current.state < 0) Enter(m_compiled->entry);  // given its controller while enabled
    const Ref<Animator> self(this);
    // 1 and 2: move the states and fire what they passed; handlers' parameter changes wait.
    m_inEvents = true;
    bool live = true;
    if (m_source >= 0) {
        m_fadeTime += deltaSeconds > 0.0f ? deltaSeconds : 0.0f;
        live = Move(m_sourceState, deltaSeconds);
        // Tested after the move, so the old state still fires its events in the frame that ends
        // the fade.
        if (m_fadeTime >= m_fadeDuration) m_source = -1;
    }
    if (live) live = Move(m_current, deltaSeconds);
    m_inEvents = false;
    if (live) {
        // 3: at most one transition.
        const AnimationClip& clip = *m_compiled->states[m_current.state].clip;
        // Time since entry without the cycle offset: a clip of length 2 entered halfway reaches
        // exit time 1 after 2 seconds of play, not 1.
        const float normalized = m_current.elapsed / clip.length;
        const AnimatorController::Transition* taken = nullptr;
        // Any-state transitions are tried first and may interrupt a fade. One leading to the
        // current state is skipped, or it would restart that state for as long as its conditions
        // held.
        for (const auto& t : m_compiled->anyState)
            if (t.to != m_current.state && Holds(t, normalized)) {
                taken = &t;
                break;
            }
        // A state's own transitions wait until the fade is over. The first in the list that holds
        // wins.
        if (!taken && m_source < 0)
            for (const auto& t : m_compiled->states[m_current.state].transitions)
                if (Holds(t, normalized)) {
                    taken = &t;
                    break;
                }
        if (taken) Take(*taken);
    }
    // Runs after Take, so a trigger set by a handler isn't cleared by this frame's transition and
    // can start one in the next frame. It also runs when a handler stopped the animator, so its
    // changes aren't lost.
    for (std::size_t i = 0; i < m_values.size(); ++i)
        if (m_hasPending[i]) {
            m_values[i] = m_pending[i];
            m_hasPending[i] = 0;
        }
    if (live) WritePose();  // 4
}

void Animator::WritePose() {
    const auto& state = m_compiled->states[m_current.state];
    const float time = m_current.time;
    // The share of the new state: 0.125 seconds into a 0.5 second fade gives 0.25. In the frame
    // where a fade starts it is 0, which repeats the last pose.
    const float w = m_source >= 0 ? std::clamp(m_fadeTime / m_fadeDuration, 0.0f, 1.0f) : 1.0f;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        Transform* transform = slot.transform.Get();
        if (!transform) continue;
        const int channel = state.channelOf[i];
        // A state that doesn't animate this slot returns it to rest, so values from an earlier
        // state don't linger.
        Vector3 value = channel >= 0 ? state.clip->channels[channel].Evaluate(time, slot.rest) : slot.rest;
        // With w = 0.25, a start of 0 and a target of 4, the value written is 1.
        if (w < 1.0f) value = slot.fadeStart + (value - slot.fadeStart) * w;
        // Kept for Take, which uses it as the starting pose of the next fade.
        slot.shown = value;
        WriteProperty(*transform, slot.property, value);
    }
}

}  // namespace Engine
