/*
 * Drives scene objects from a timeline asset, frame by frame. One system per world visits the
 * enabled players and calls Advance on those playing. Advance moves the clock, has Write apply the
 * tracks, then runs the reactions of the markers just passed. Write works from lists that Bind
 * resolves once per timeline, so names and paths are not looked up each frame. Reactions and
 * listeners can re-enter the player, so its state is updated before they are called.
 */
#include "engine/timeline/TimelinePlayer.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/CallbackGuard.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/VisitList.h"
#include "engine/core/World.h"
#include "engine/trace/Trace.h"

namespace Engine {
namespace {

const auto kPlayer = RegisterType<TimelinePlayer>().Method("Play", &TimelinePlayer::Play).Method("Stop", &TimelinePlayer::Stop);
const auto kBinding = RegisterType<TimelineBinding>();
const auto kReaction = RegisterType<TimelineReaction>();

/// Advances the playing timelines once per frame, in the order they were enabled.
class TimelineSystem final : public WorldModule, public FrameHook {
public:
    explicit TimelineSystem(World& world) : m_world(world) {
        m_players.Reserve(16);
        world.AddFrameHook(FrameSlot::Timelines, *this);
    }
    ~TimelineSystem() override { m_world.RemoveFrameHook(FrameSlot::Timelines, *this); }

    void Add(TimelinePlayer& player) { m_players.Add(player); }
    void Remove(TimelinePlayer& player) { m_players.Remove(player); }
    void RunFrameSlot(FrameSlot) override {
        const float dt = m_world.GetTime().DeltaTime();
        // IsPlaying() is tested as each player is reached, so one stopped by an earlier player's
        // reaction in this frame is not advanced.
        m_players.ForEach([dt](TimelinePlayer& p) {
            if (p.IsPlaying()) p.Advance(dt);
        });
    }

private:
    World& m_world;
    VisitList<TimelinePlayer> m_players;
};

}  // namespace

void TimelineBinding::Reflect(FieldVisitor& v) {
    v.Field("track", track);
    v.Field("object", object);
}

void TimelineReaction::Reflect(FieldVisitor& v) {
    v.Field("marker", marker);
    v.Field("reaction", reaction);
}

void TimelinePlayer::Reflect(FieldVisitor& v) {
    v.Field("Timeline", Timeline);
    v.Field("PlayOnAwake", PlayOnAwake);
    v.Field("Bindings", Bindings);
    v.Field("Reactions", Reactions);
}

void TimelinePlayer::OnValidate() {
    const TimelineAsset* timeline = Timeline.Get();
    if (!timeline) return;
    for (const TimelineBinding& b : Bindings)
        if (!timeline->FindTrack(b.track))
            throw std::invalid_argument("\"Bindings\": " + timeline->AssetPath() + " has no track \"" + b.track + "\"");
    for (const TimelineTrack& track : timeline->tracks) {
        // Finding a binding is not enough: one whose object reference is empty also counts as
        // unbound.
        const auto it = std::find_if(Bindings.begin(), Bindings.end(), [&](const TimelineBinding& b) { return b.track == track.name; });
        if (it == Bindings.end() || it->object.IsEmpty())
            throw std::invalid_argument("\"Bindings\": the track \"" + track.name + "\" of " + timeline->AssetPath() +
                                        " is bound to no object");
        if (track.type == TimelineTrackType::Transform)
            for (const AnimationChannel& ch : track.channels)
                if (GameObject* o = it->object.Get(); o && !ch.path.empty() && !o->GetTransform().Find(ch.path))
                    throw std::invalid_argument("the track \"" + track.name + "\" animates \"" + ch.path +
                                                "\", which is not below \"" + o->Name() + "\"");
    }
    for (const TimelineReaction& r : Reactions) {
        const bool known = std::any_of(timeline->markers.begin(), timeline->markers.end(),
                                       [&](const TimelineMarker& m) { return m.name == r.marker; });
        if (!known)
            throw std::invalid_argument("\"Reactions\": " + timeline->AssetPath() + " has no marker \"" + r.marker + "\"");
    }
}

float TimelinePlayer::Duration() const {
    const TimelineAsset* timeline = Timeline.Get();
    return timeline ? timeline->duration : 0.0f;
}

void TimelinePlayer::SetTime(float seconds) {
    // NaN is handled first because clamp would let it through. Without a timeline Duration() is 0,
    // so the time becomes 0.
    m_time = std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, Duration());
    // Seeking to 0 makes a marker at 0 due again, while seeking to 2 leaves a marker at exactly 2
    // unfired, since the next window excludes its start.
    m_fromStart = m_time == 0.0f;
}

void TimelinePlayer::OnEnable() {
    // Added before Play(), whose OnStarted listeners run inside the call and may already disable
    // the player.
    GetWorld().Module<TimelineSystem>().Add(*this);
    if (PlayOnAwake) Play();
}

void TimelinePlayer::OnDisable() {
    if (auto* system = GetWorld().FindModule<TimelineSystem>()) system->Remove(*this);
    if (m_playing) EndPlaying("disabled");
}

void TimelinePlayer::Play() {
    if (!Timeline || !IsActiveAndEnabled() || m_playing) return;
    m_playing = true;
    m_fromStart = m_time == 0.0f;
    Trace("timeline.play");
    OnStarted.Raise();
}

void TimelinePlayer::Stop() {
    if (m_playing) EndPlaying("stop");
}

// Everything is reset before OnStopped is raised, so a listener that calls Play() starts afresh
// from 0. The tracks are not written here, which leaves the scene at its last frame.
void TimelinePlayer::EndPlaying(const char* reason) {
    m_playing = false;
    m_time = 0.0f;
    m_fromStart = true;
    Trace("timeline.stop", reason);
    OnStopped.Raise();
}

void TimelinePlayer::Evaluate() {
    if (Timeline) Write(m_time);
}

void TimelinePlayer::Trace(const char* kind, const char* reason) {
    Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
    if (!trace.IsRecording()) return;
    const TimelineAsset* timeline = Timeline.Get();
    nlohmann::json fields{{"object", GetGameObject().Name()}, {"timeline", timeline ? timeline->AssetPath() : ""}};
    if (reason) fields["reason"] = reason;
    trace.Write(kind, fields);
}

// Resolves bindings into m_slots and m_activations. Both keep raw pointers into the asset's
// tracks, so those must not be changed or reallocated while bound.
void TimelinePlayer::Bind() {
    const TimelineAsset* timeline = Timeline.Get();
    m_bound = timeline;
    m_slots.clear();
    m_activations.clear();
    if (!timeline) return;
    for (const TimelineTrack& track : timeline->tracks) {
        GameObject* object = nullptr;
        for (const TimelineBinding& b : Bindings)
            if (b.track == track.name) object = b.object.Get();
        if (!object) continue;
        if (track.type == TimelineTrackType::Activation) {
            m_activations.emplace_back(Ref<GameObject>(object), &track);
            continue;
        }
        for (const AnimationChannel& ch : track.channels) {
            Transform* t = ch.path.empty() ? &object->GetTransform() : object->GetTransform().Find(ch.path);
            // The property's value at bind time is kept as `rest`, which Write hands to the
            // channel's Evaluate on every write.
            if (t) m_slots.push_back({Ref<Transform>(t), &ch, ReadProperty(*t, ch.property)});
        }
    }
}

void TimelinePlayer::Write(float time) {
    // Only a different asset pointer triggers a new Bind; m_bound starts null, so the first write
    // with a timeline binds.
    if (m_bound != Timeline.Get()) Bind();
    for (const Slot& slot : m_slots)
        if (Transform* t = slot.transform.Get()) WriteProperty(*t, slot.channel->property, slot.channel->Evaluate(time, slot.rest));
    for (const auto& [ref, track] : m_activations) {
        GameObject* object = ref.Get();
        if (!object) continue;
        // An object outside all its intervals is switched off. With duration 5 and the interval
        // [4, 5), it is active at 4.9 but inactive in the last frame, written at 5.
        bool active = false;
        for (const TimelineInterval& iv : track->intervals) active = active || (time >= iv.start && time < iv.end);
        // SetActive is called only on a change, not every frame.
        if (object->ActiveSelf() != active) object->SetActive(active);
    }
}

void TimelinePlayer::Advance(float deltaSeconds) {
    const TimelineAsset* timeline = Timeline.Get();
    if (!m_playing || !timeline) return;
    const float from = m_time;
    const bool inclusive = m_fromStart;
    // A negative delta counts as 0 and the end is clamped: from 4.9 with a delta of 0.2 and
    // duration 5, `to` is 5 and `ends` is true.
    const float to = std::min(from + std::max(deltaSeconds, 0.0f), timeline->duration);
    const bool ends = to >= timeline->duration;
    // Stored before Write and the reactions, so a SetTime made by a reaction is not overwritten.
    // The window itself stays fixed in the locals.
    m_time = to;
    m_fromStart = false;
    Write(to);
    const Ref<TimelinePlayer> self(this);
    for (const TimelineMarker& marker : timeline->markers) {
        // The start is excluded except when playing from 0, so a marker on a frame boundary fires
        // once: a marker at 1.0 fires in (0.9, 1.0] and is skipped in (1.0, 1.1].
        if (!(inclusive ? marker.time >= from : marker.time > from) || marker.time > to) continue;
        Engine::Trace& trace = GetWorld().Module<Engine::Trace>();
        if (trace.IsRecording())
            trace.Write("timeline.marker", {{"object", GetGameObject().Name()}, {"marker", marker.name}, {"markerTime", marker.time}});
        for (const TimelineReaction& r : Reactions)
            if (r.marker == marker.name) r.reaction.Invoke();
        // `self` is tested first because a reaction may have destroyed the player, and the other
        // tests use its members.
        if (!self || !m_playing || !IsActiveAndEnabled() || IsDestroyQueued()) return;
    }
    if (ends) EndPlaying("end");
}

}  // namespace Engine
