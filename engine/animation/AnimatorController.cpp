/*
 * Describes an animator controller as data and turns it into a form that runs on indices. The
 * Reflect methods expose the authored fields, in which states and parameters refer to each other
 * by name. Compile checks those fields, throws std::invalid_argument with the position of the
 * first problem, and resolves each name to an index into the parameter or state list. It also
 * merges the channels of the states' clips into one list of bindings. The result is cached until
 * OnValidate discards it, so edited fields take effect only after OnValidate.
 */
#include "engine/animation/AnimatorController.h"

#include <cmath>
#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/content/TypeRegistry.h"

namespace Engine {
namespace {
// Registration is a side effect of initializing these constants, so it happens during static
// initialization and needs no explicit call.
const auto kController = RegisterType<AnimatorController>();
const auto kParameter = RegisterType<AnimatorParameter>();
const auto kState = RegisterType<AnimatorState>();
const auto kCondition = RegisterType<AnimatorCondition>();
const auto kTransition = RegisterType<AnimatorTransition>();

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Tells whether a condition mode can test a parameter of this type. A Trigger accepts only If,
// while an Int accepts every mode except If and IfNot, so it also has modes that a Float is
// refused.
bool ModeFits(AnimatorParameterType type, AnimatorConditionMode mode) {
    using M = AnimatorConditionMode;
    switch (type) {
        case AnimatorParameterType::Bool: return mode == M::If || mode == M::IfNot;
        case AnimatorParameterType::Trigger: return mode == M::If;
        case AnimatorParameterType::Float: return mode == M::Greater || mode == M::Less;
        case AnimatorParameterType::Int: return mode != M::If && mode != M::IfNot;
    }
    // Reached only when the type holds a value outside the four enumerators; such a type fits no
    // mode.
    return false;
}

}  // namespace

void AnimatorParameter::Reflect(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("type", type);
    // The key differs from the member because default is a C++ keyword.
    v.Field("default", defaultValue);
}

void AnimatorState::Reflect(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("clip", clip, {.required = true});
    v.Field("speed", speed);
    v.Field("speedParameter", speedParameter);
    v.Field("cycleOffset", cycleOffset);
    v.Field("cycleOffsetParameter", cycleOffsetParameter);
}

void AnimatorCondition::Reflect(FieldVisitor& v) {
    v.Field("parameter", parameter);
    v.Field("mode", mode);
    v.Field("threshold", threshold);
}

void AnimatorTransition::Reflect(FieldVisitor& v) {
    v.Field("from", from);
    v.Field("to", to);
    v.Field("conditions", conditions);
    v.Field("exitTime", exitTime);
    v.Field("duration", duration);
}

void AnimatorController::Reflect(FieldVisitor& v) {
    v.Field("parameters", parameters);
    v.Field("entryState", entryState);
    v.Field("states", states);
    v.Field("transitions", transitions);
    v.Field("anyStateTransitions", anyStateTransitions);
}

// Clears the flag first, since Compile would otherwise return the cached result without looking at
// the changed fields. Exceptions from Compile pass on to the caller.
void AnimatorController::OnValidate() {
    m_isCompiled = false;
    Compile();
}

// Exact, case-sensitive search that returns the first match, or -1. Compile relies on getting the
// first match to detect duplicate names.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Everything is built in a local value and stored only at the end, so a throw leaves m_compiled as
// it was and m_isCompiled false, and the next call checks again. The returned reference is to a
// member, whose contents a later recompile replaces.
const AnimatorController::Compiled& AnimatorController::Compile() {
    if (m_isCompiled) return m_compiled;
    Compiled c;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        const std::string at = "\"parameters\"[" + std::to_string(i) + "]";
        if (p.name.empty()) throw std::invalid_argument(at + ": a parameter needs a name");
        // The search stops at the first holder of a name, so a repeated one finds a smaller index:
        // with names a, b, a, index 2 finds 0 and is rejected.
        if (FindParameter(p.name) != static_cast<int>(i))
            throw std::invalid_argument(at + ": a second parameter named " + Quoted(p.name));
        const bool flag = p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger;
        // A numeric 0 is let through as false for a Bool or Trigger; any other number is refused.
        if (flag && !p.defaultValue.isFlag && p.defaultValue.value != 0.0f)
            throw std::invalid_argument(at + ": the default of a " + std::string(EnumName(p.type)) +
                                        " is true or false");
        if (!flag && p.defaultValue.isFlag)
            throw std::invalid_argument(at + ": the default of a " + std::string(EnumName(p.type)) + " is a number");
        if (p.type == AnimatorParameterType::Trigger && p.defaultValue.value != 0.0f)
            throw std::invalid_argument(at + ": a Trigger starts unset (default false)");
        // 2.5 has floor 2 and is refused, while -3 equals its floor and passes.
        if (p.type == AnimatorParameterType::Int && p.defaultValue.value != std::floor(p.defaultValue.value))
            throw std::invalid_argument(at + ": the default of an Int is a whole number");
        // Pushed once per parameter, so an id's position here equals the parameter's index.
        c.parameterIds.push_back(Animator::ParameterId(p.name));
    }
    // Resolves an optional parameter name: empty gives -1, meaning no parameter, while an unknown
    // name or a type other than Float throws.
    auto floatParameter = [this](const std::string& name, const std::string& at) -> int {
        if (name.empty()) return -1;
        const int index = FindParameter(name);
        if (index < 0) throw std::invalid_argument(at + ": no parameter named " + Quoted(name));
        if (parameters[index].type != AnimatorParameterType::Float)
            throw std::invalid_argument(at + ": " + Quoted(name) + " is a " +
                                        std::string(EnumName(parameters[index].type)) + ", not a Float");
        return index;
    };
    if (states.empty()) throw std::invalid_argument("\"states\": a controller needs at least one state");
    for (std::size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        const std::string at = "\"states\"[" + std::to_string(i) + "]";
        if (s.name.empty()) throw std::invalid_argument(at + ": a state needs a name");
        if (FindState(s.name) != static_cast<int>(i))
            throw std::invalid_argument(at + ": a second state named " + Quoted(s.name));
        if (!s.clip) throw std::invalid_argument(at + ": \"clip\" names no clip");
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // too.
        if (!(s.cycleOffset >= 0.0f && s.cycleOffset <= 1.0f))
            throw std::invalid_argument(at + ": \"cycleOffset\" must be in [0, 1]");
        if (!std::isfinite(s.speed)) throw std::invalid_argument(at + ": \"speed\" must be a number");
        CompiledState state;
        state.clip = s.clip.Get();
        state.speedParameter = floatParameter(s.speedParameter, at + "/speedParameter");
        state.cycleOffsetParameter = floatParameter(s.cycleOffsetParameter, at + "/cycleOffsetParameter");
        c.states.push_back(std::move(state));
    }
    // An empty entryState selects state 0, which exists because an empty state list was refused
    // above.
    c.entry = entryState.empty() ? 0 : FindState(entryState);
    if (c.entry < 0) throw std::invalid_argument("\"entryState\": no state named " + Quoted(entryState));

    // Shared by both transition lists. It does not look at "from", which each loop below checks by
    // its own rule.
    auto compile = [&](const AnimatorTransition& t, const std::string& at) {
        Transition out;
        out.to = FindState(t.to);
        if (out.to < 0) throw std::invalid_argument(at + ": \"to\": no state named " + Quoted(t.to));
        if (!std::isfinite(t.exitTime)) throw std::invalid_argument(at + ": \"exitTime\" must be a number");
        // The negated comparison catches NaN and negatives, and isfinite catches infinity. A
        // duration of 0 is valid.
        if (!(t.duration >= 0.0f) || !std::isfinite(t.duration))
            throw std::invalid_argument(at + ": \"duration\" must be 0 or more seconds");
        out.exitTime = t.exitTime;
        out.duration = t.duration;
        for (std::size_t k = 0; k < t.conditions.size(); ++k) {
            const AnimatorCondition& cond = t.conditions[k];
            const std::string where = at + "/conditions/" + std::to_string(k);
            const int p = FindParameter(cond.parameter);
            if (p < 0) throw std::invalid_argument(where + ": no parameter named " + Quoted(cond.parameter));
            if (!ModeFits(parameters[p].type, cond.mode))
                throw std::invalid_argument(where + ": " + std::string(EnumName(cond.mode)) + " does not test a " +
                                            std::string(EnumName(parameters[p].type)) + " (" + Quoted(cond.parameter) + ")");
            out.conditions.push_back({p, cond.mode, cond.threshold});
        }
        return out;
    };
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const std::string at = "\"transitions\"[" + std::to_string(i) + "]";
        const int from = FindState(transitions[i].from);
        if (from < 0) throw std::invalid_argument(at + ": \"from\": no state named " + Quoted(transitions[i].from));
        // Files the transition under its source state. Appending keeps the authored order, which
        // decides which transition is tried first.
        c.states[from].transitions.push_back(compile(transitions[i], at));
    }
    for (std::size_t i = 0; i < anyStateTransitions.size(); ++i) {
        const std::string at = "\"anyStateTransitions\"[" + std::to_string(i) + "]";
        if (!anyStateTransitions[i].from.empty())
            throw std::invalid_argument(at + ": an any-state transition has no \"from\"");
        c.anyState.push_back(compile(anyStateTransitions[i], at));
    }

    // Every transform value some clip animates, in order of first appearance.
    for (const CompiledState& s : c.states)
        for (const AnimationChannel& ch : s.clip->channels) {
            bool known = false;
            // Path and property together identify a binding, so position and rotation of one
            // transform would be two entries.
            for (const Binding& b : c.bindings) known = known || (b.path == ch.path && b.property == ch.property);
            if (!known) c.bindings.push_back({ch.path, ch.property});
        }
    // Needs its own pass, because the number of bindings is known only after every state's clip
    // has been seen. If state 0 animates A and B, and state 1 animates B and C, the bindings are
    // A, B, C and state 1 gets channelOf {-1, 0, 1}. The -1 marks a binding that the state's clip
    // leaves alone. Should a clip repeat a binding, its last channel wins.
    for (CompiledState& s : c.states) {
        s.channelOf.assign(c.bindings.size(), -1);
        for (std::size_t k = 0; k < s.clip->channels.size(); ++k)
            for (std::size_t b = 0; b < c.bindings.size(); ++b)
                if (c.bindings[b].path == s.clip->channels[k].path && c.bindings[b].property == s.clip->channels[k].property)
                    s.channelOf[b] = static_cast<int>(k);
    }
    m_compiled = std::move(c);
    m_isCompiled = true;
    return m_compiled;
}

namespace Internal {

bool AnimatorDefaultField::Read(const nlohmann::json& json, void* value, ReadContext& context) const {
    auto& out = *static_cast<AnimatorDefault*>(value);
    if (json.is_boolean()) {
        out = {json.get<bool>() ? 1.0f : 0.0f, true};
    } else if (json.is_number()) {
        const double d = json.get<double>();
        // The limit lies just below the largest float, so the cast below cannot overflow; 1e39 is
        // a valid double but is refused here.
        if (!std::isfinite(d) || std::fabs(d) > 3.4e38) return context.Expected(json);
        out = {static_cast<float>(d), false};
    } else {
        return context.Expected(json);
    }
    return true;
}

// Uses isFlag to write the same kind that was read: true comes back as true, not as 1.
void AnimatorDefaultField::Write(const void* value, WriteContext& context) const {
    const auto& v = *static_cast<const AnimatorDefault*>(value);
    if (v.isFlag)
        context.Out().Bool(v.value != 0.0f);
    else
        context.Out().Float(v.value);
}

}  // namespace Internal
}  // namespace Engine
