/*
 * Describes a timeline's data to the content system and checks it. The Reflect methods pair each
 * member with its field name, and OnValidate throws std::invalid_argument with a message that says
 * which value is wrong. Once it has passed, track names are unique and markers are in time order;
 * TimelinePlayer relies on both when it finds tracks by name and fires markers in list order.
 */
#include "engine/timeline/TimelineAsset.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/content/CurveField.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Format.h"

namespace Engine {
namespace {
// These constants exist for their initialisers, which register the types during static
// initialisation.
const auto kAsset = RegisterType<TimelineAsset>();
const auto kTrack = RegisterType<TimelineTrack>();
const auto kMarker = RegisterType<TimelineMarker>();
const auto kInterval = RegisterType<TimelineInterval>();
}  // namespace

void TimelineInterval::Reflect(FieldVisitor& v) {
    v.Field("start", start);
    v.Field("end", end);
}

void TimelineTrack::Reflect(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("type", type);
    v.Field("channels", channels);
    v.Field("intervals", intervals);
}

void TimelineMarker::Reflect(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("time", time);
}

void TimelineAsset::Reflect(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("tracks", tracks);
    v.Field("markers", markers);
}

// The returned pointer aims into `tracks`, so adding or removing tracks can invalidate it.
const TimelineTrack* TimelineAsset::FindTrack(std::string_view name) const {
    for (const TimelineTrack& t : tracks)
        if (t.name == name) return &t;
    return nullptr;
}

void TimelineAsset::OnValidate() {
    // The negated comparison makes NaN fail too; infinity passes it and needs the second test.
    if (!(duration > 0.0f) || !std::isfinite(duration))
        throw std::invalid_argument("\"duration\" must be a number of seconds above 0, got " + Format("{0}", duration));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const TimelineTrack& t = tracks[i];
        const std::string at = "\"tracks\"[" + std::to_string(i) + "]";
        if (t.name.empty()) throw std::invalid_argument(at + ": a track needs a name");
        // FindTrack returns the first match, so a duplicate yields another track's address: with
        // two tracks named "A", index 1 finds index 0 and throws.
        if (FindTrack(t.name) != &t) throw std::invalid_argument(at + ": a second track named \"" + t.name + "\"");
        if (t.type == TimelineTrackType::Transform && !t.intervals.empty())
            throw std::invalid_argument(at + ": a Transform track has channels, not intervals");
        if (t.type == TimelineTrackType::Activation && !t.channels.empty())
            throw std::invalid_argument(at + ": an Activation track has intervals, not channels");
        // An empty interval such as [2, 2) is rejected, and so is NaN in either bound.
        for (const TimelineInterval& iv : t.intervals)
            if (!(iv.start >= 0.0f && iv.start < iv.end && iv.end <= duration))
                throw std::invalid_argument(at + ": an interval must satisfy 0 <= start < end <= duration, got [" +
                                            Format("{0}, {1}", iv.start, iv.end) + ")");
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const TimelineMarker& m = markers[i];
        const std::string at = "\"markers\"[" + std::to_string(i) + "]";
        if (m.name.empty()) throw std::invalid_argument(at + ": a marker needs a name");
        if (!(m.time >= 0.0f && m.time <= duration))
            throw std::invalid_argument(at + ": \"time\" must be in [0, duration], got " + Format("{0}", m.time));
    }
    // Sorting comes after the checks because a NaN time would break the ordering the sort needs.
    std::stable_sort(markers.begin(), markers.end(), [](const TimelineMarker& a, const TimelineMarker& b) { return a.time < b.time; });
}

}  // namespace Engine
