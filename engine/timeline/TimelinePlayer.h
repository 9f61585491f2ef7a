#pragma once
/// Plays a timeline asset on the scene. While playing it advances at the timelines slot (after the
/// animators) by scaled time: the tracks are written at the new time, then the markers passed in
/// (previous, now] ([0, now] from 0) run their reactions in time order. At the end it writes the
/// last frame, fires what is due, goes back to time 0, stops and raises `OnStopped`.
///
/// `SetTime` jumps (the markers between are skipped; `SetTime(Duration())` while playing ends at
/// the next advance). `Evaluate` writes the tracks at `Time()` and fires nothing. `Stop` while
/// playing, or disabling or deactivating the player then, goes back to time 0, leaves the scene as
/// last written and raises `OnStopped`. Reactions and `OnStarted` / `OnStopped` listeners may play,
/// stop and seek the player; a reaction that stops or disables it drops the markers still due.

#include <string>
#include <vector>

#include "engine/content/EventListField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/events/Event.h"
#include "engine/events/EventList.h"
#include "engine/timeline/TimelineAsset.h"

namespace Engine {

class Transform;

/// The object a track drives.
struct TimelineBinding {
    std::string track;
    Ref<GameObject> object;
    void Reflect(FieldVisitor& v);
};

/// What a marker does when it is passed.
struct TimelineReaction {
    std::string marker;
    EventList<> reaction;
    void Reflect(FieldVisitor& v);
};

class TimelinePlayer final : public Reflected<> {
public:
    Ref<TimelineAsset> Timeline;
    /// Plays whenever it is enabled.
    bool PlayOnAwake = false;
    std::vector<TimelineBinding> Bindings;
    std::vector<TimelineReaction> Reactions;

    Event<> OnStarted;
    Event<> OnStopped;

    /// Starts playing from `Time()` and raises `OnStarted` (inside the call). Nothing without a
    /// timeline, while disabled or inactive, or when already playing.
    void Play();
    void Stop();
    void Evaluate();
    /// Seconds, [0, Duration()].
    float Time() const { return m_time; }
    void SetTime(float seconds);
    float Duration() const;
    bool IsPlaying() const { return m_playing; }

    void Reflect(FieldVisitor& v);
    /// Every track bound, every binding and reaction naming a track or marker of the timeline.
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

    /// One frame of playing; called by the timelines slot.
    void Advance(float deltaSeconds);

private:
    struct Slot {
        Ref<Transform> transform;
        const AnimationChannel* channel;
        Vector3 rest;
    };
    void Bind();
    void Write(float time);
    void EndPlaying(const char* reason);
    void Trace(const char* kind, const char* reason = nullptr);

    bool m_playing = false;
    float m_time = 0.0f;
    bool m_fromStart = true;  // the next advance fires markers at 0 too
    const TimelineAsset* m_bound = nullptr;
    std::vector<Slot> m_slots;
    std::vector<std::pair<Ref<GameObject>, const TimelineTrack*>> m_activations;
};

}  // namespace Engine
