#pragma once
/// An animator controller ("$type": "AnimatorController"): parameters, states playing clips, and
/// the transitions between them. See docs/animation-and-audio.md for the file and the rules.
///
/// Validation resolves every name once (states, parameters, the transforms the clips animate), so
/// that an animator only walks indices while it runs.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/content/DataAsset.h"
#include "engine/content/NamedEnumField.h"

namespace Engine {

class FieldVisitor;

enum class AnimatorParameterType : int { Float = 0, Int = 1, Bool = 2, Trigger = 3 };
enum class AnimatorConditionMode : int { If = 0, IfNot = 1, Greater = 2, Less = 3, Equals = 4, NotEqual = 5 };

template <>
struct FieldTypeFor<AnimatorParameterType> {
    static const FieldType& Get() {
        static const NamedEnumField<AnimatorParameterType> type({"Float", "Int", "Bool", "Trigger"});
        return type;
    }
};
template <>
struct FieldTypeFor<AnimatorConditionMode> {
    static const FieldType& Get() {
        static const NamedEnumField<AnimatorConditionMode> type({"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"});
        return type;
    }
};

/// A parameter's default: a number, or true / false for a Bool (a Trigger starts unset).
struct AnimatorDefault {
    float value = 0.0f;
    bool isFlag = false;  ///< written as true / false
};

namespace Internal {
class AnimatorDefaultField final : public CustomFieldType {
public:
    AnimatorDefaultField() : CustomFieldType("a number, true or false", sizeof(AnimatorDefault), typeid(AnimatorDefault)) {}
    bool Read(const nlohmann::json& json, void* value, ReadContext& context) const override;
    void Write(const void* value, WriteContext& context) const override;
    void Copy(const void* from, void* to) const override {
        *static_cast<AnimatorDefault*>(to) = *static_cast<const AnimatorDefault*>(from);
    }
};
}  // namespace Internal

template <>
struct FieldTypeFor<AnimatorDefault> {
    static const FieldType& Get() {
        static const Internal::AnimatorDefaultField type;
        return type;
    }
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    AnimatorDefault defaultValue;
    void Reflect(FieldVisitor& v);
};

struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;
    float speed = 1.0f;
    /// A Float parameter multiplying `speed`; "" for none.
    std::string speedParameter;
    /// Where the state starts, as a fraction of its clip, [0, 1]; or the Float parameter read then.
    float cycleOffset = 0.0f;
    std::string cycleOffsetParameter;
    void Reflect(FieldVisitor& v);
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
    void Reflect(FieldVisitor& v);
};

struct AnimatorTransition {
    std::string from;  ///< the state it leaves (ordinary transitions only)
    std::string to;
    std::vector<AnimatorCondition> conditions;
    /// Normalised time since the state's entry from which it may be taken; negative: at any time.
    float exitTime = -1.0f;
    /// Seconds of crossfade; 0 switches at once.
    float duration = 0.0f;
    void Reflect(FieldVisitor& v);
};

class AnimatorController final : public DataAsset {
public:
    std::vector<AnimatorParameter> parameters;
    std::string entryState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<AnimatorTransition> anyStateTransitions;

    void Reflect(FieldVisitor& v);
    /// Checks and resolves the names (see Compile).
    void OnValidate() override;

    // ---- Resolved form (valid after Compile) ---------------------------------------------------
    struct Condition {
        int parameter;
        AnimatorConditionMode mode;
        float threshold;
    };
    struct Transition {
        int to;
        float exitTime;  // < 0: none
        float duration;
        std::vector<Condition> conditions;
    };
    /// A transform value some clip animates: (path, property), with the channel each state's clip
    /// has for it (-1: none).
    struct Binding {
        std::string path;
        AnimatedProperty property;
    };
    struct CompiledState {
        const AnimationClip* clip;
        int speedParameter;        // -1: none
        int cycleOffsetParameter;  // -1: none
        std::vector<int> channelOf;  // by binding
        std::vector<Transition> transitions;
    };
    struct Compiled {
        int entry = 0;
        std::vector<std::uint32_t> parameterIds;  // Animator::ParameterId of each parameter
        std::vector<Binding> bindings;
        std::vector<CompiledState> states;
        std::vector<Transition> anyState;
    };
    /// Resolves names into indices; a bad name or kind is an invalid argument naming it. Assets
    /// read from content are compiled when validated; one built in code on first use.
    const Compiled& Compile();
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

private:
    Compiled m_compiled;
    bool m_isCompiled = false;
};

}  // namespace Engine
