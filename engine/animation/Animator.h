#pragma once
/// The animator: runs an animator controller on its object. Once per frame, at the animation slot
/// (from the frame it was enabled), it
///  1. moves the current state (and a crossfade's source) by scaled time × the state's speed ×
///     its speed parameter (a negative product counts as 0);
///  2. fires the events the states passed, in time order: (previous, now], or [start, now] on a
///     state's first advance; a looping clip's once per cycle passed, a one-shot's once;
///  3. takes at most one transition whose conditions hold and whose exit time is reached: the
///     any-state ones first (never to the state playing or fading in), then the current state's
///     (none while a crossfade runs), in authored order, resetting the triggers it tests; the new
///     state starts at its cycle offset and moves from the next frame;
///  4. writes the pose: each animated transform gets the current state's value, its rest value
///     where that state's clip leaves it alone, blended during a crossfade from the pose shown.
///
/// An event calls the method registered under its function name, with its argument, on every
/// component of the animator's object that has one, in component order. A handler may set
/// parameters (they count from the next frame), enable, disable and destroy objects; disabling or
/// destroying the animator drops the events still due this frame.
///
/// Parameters keep their values while the animator is disabled or inactive, and may be set before
/// it wakes; enabling it starts again at the entry state. An unknown or mistyped parameter logs one
/// error per animator and name and changes nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/content/TypeRegistry.h"

namespace Engine {

class Animator final : public Reflected<> {
public:
    Ref<AnimatorController> Controller;

    Animator() = default;
    Animator(const Animator& other);

    void Reflect(FieldVisitor& v);
    /// Checks that the controller's transforms exist below the object and that each event's
    /// function is a method of one of its components.
    void OnValidate() override;

    /// The id of a parameter name, the same for every controller; keep it in a static.
    static std::uint32_t ParameterId(std::string_view name);

    void SetFloat(std::string_view name, float value);
    void SetFloat(std::uint32_t id, float value);
    float GetFloat(std::string_view name);
    float GetFloat(std::uint32_t id);
    void SetInteger(std::string_view name, int value);
    void SetInteger(std::uint32_t id, int value);
    int GetInteger(std::string_view name);
    int GetInteger(std::uint32_t id);
    void SetBool(std::string_view name, bool value);
    void SetBool(std::uint32_t id, bool value);
    bool GetBool(std::string_view name);
    bool GetBool(std::uint32_t id);
    void SetTrigger(std::string_view name);
    void SetTrigger(std::uint32_t id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(std::uint32_t id);

    /// The state playing (fading in, during a crossfade); "" without a controller.
    std::string_view CurrentStateName() const;
    /// Its time since entry plus its cycle offset, in clip lengths (a loop's goes past 1).
    float NormalizedTime() const;
    bool IsInTransition() const { return m_source >= 0; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// One frame of the rules above; called by the animation slot.
    void Advance(float deltaSeconds);

private:
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct Slot {
        Ref<Transform> transform;
        AnimatedProperty property;
        Vector3 rest;
        Vector3 shown;      // last written
        Vector3 fadeStart;  // the pose shown when a crossfade began
    };
    struct Playing {
        int state = -1;
        float time = 0.0f;     // clip seconds, offset included (a loop's wrapped)
        float start = 0.0f;    // clip seconds at entry
        float elapsed = 0.0f;  // clip seconds since entry
        bool fresh = true;     // not advanced yet: its first advance fires [start, now]
    };

    /// Compiles the controller and sets up the parameters; `bind` finds the animated transforms.
    bool Prepare(bool bind);
    void InitParameters();
    int Find(std::uint32_t id, AnimatorParameterType type, std::string_view name);
    int FindByName(std::string_view name, AnimatorParameterType type);
    void Complain(std::uint32_t id, std::string_view name, std::string_view problem);
    void Set(int index, const Value& value);
    const Value& Get(int index) const;
    void Enter(int state);
    float StateDelta(int state, float deltaSeconds) const;
    bool Move(Playing& playing, float deltaSeconds);
    bool FireEvents(const Playing& playing, float from, float to, bool inclusive);
    bool Fire(const Playing& playing, const AnimationEvent& event);
    bool Holds(const AnimatorController::Transition& transition, float normalized) const;
    void Take(const AnimatorController::Transition& transition);
    void WritePose();

    AnimatorController* m_controller = nullptr;  // the compiled one (Controller's target)
    const AnimatorController::Compiled* m_compiled = nullptr;
    std::vector<Value> m_values;
    std::vector<Value> m_pending;  // set by event handlers, applied after this frame's transition
    std::vector<char> m_hasPending;
    bool m_inEvents = false;
    std::vector<std::uint32_t> m_complained;  // names already logged
    std::vector<Slot> m_slots;                 // by binding
    bool m_bound = false;
    Playing m_current;
    Playing m_sourceState;
    int m_source = -1;  // crossfade source state, -1: none
    float m_fadeTime = 0.0f;
    float m_fadeDuration = 0.0f;
    bool m_advancing = false;
};

}  // namespace Engine
