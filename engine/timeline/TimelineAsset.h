#pragma once
/// A timeline ("$type": "TimelineAsset"): named tracks over `duration` seconds and named markers.
/// A "Transform" track moves its bound object (and objects below it) by curves, as a clip's
/// channels do; an "Activation" track keeps its bound object active inside its [start, end)
/// intervals and inactive outside them. See docs/animation-and-audio.md for the file.

#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/content/DataAsset.h"
#include "engine/content/NamedEnumField.h"

namespace Engine {

class FieldVisitor;

enum class TimelineTrackType : int { Transform = 0, Activation = 1 };

template <>
struct FieldTypeFor<TimelineTrackType> {
    static const FieldType& Get() {
        static const NamedEnumField<TimelineTrackType> type({"Transform", "Activation"});
        return type;
    }
};

/// Seconds [start, end) of a timeline.
struct TimelineInterval {
    float start = 0.0f;
    float end = 0.0f;
    void Reflect(FieldVisitor& v);
};

struct TimelineTrack {
    std::string name;
    TimelineTrackType type = TimelineTrackType::Transform;
    std::vector<AnimationChannel> channels;   ///< Transform: paths below the bound object
    std::vector<TimelineInterval> intervals;  ///< Activation
    void Reflect(FieldVisitor& v);
};

struct TimelineMarker {
    std::string name;
    float time = 0.0f;  ///< seconds, [0, duration]
    void Reflect(FieldVisitor& v);
};

class TimelineAsset final : public DataAsset {
public:
    float duration = 1.0f;  ///< seconds, > 0
    std::vector<TimelineTrack> tracks;
    /// Sorted by time when validated (equal times keep their authored order).
    std::vector<TimelineMarker> markers;

    void Reflect(FieldVisitor& v);
    void OnValidate() override;
    /// The track of that name, or null.
    const TimelineTrack* FindTrack(std::string_view name) const;
};

}  // namespace Engine
