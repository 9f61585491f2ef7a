/*
 * Records analytics calls as events and turns an event into a line of JSON. The public calls each
 * build an AnalyticsEvent and pass it to Record, which stores it before raising OnEvent, so
 * listeners find it already in the list.
 */
#include "engine/services/Analytics.h"

#include <nlohmann/json.hpp>

namespace Engine {

std::string_view ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
        case ProgressionStatus::Start:
            break;
    }
    // Start and any value outside the enum end here, so every path returns a name.
    return "Start";
}

// The keys come out sorted: a Start progression named "Level1" gives
// {"analytics":"progression","names":["Level1"],"status":"Start"}.
std::string ToJsonLine(const AnalyticsEvent& event) {
    nlohmann::json json;
    switch (event.kind) {
        case AnalyticsEvent::Kind::Initialize:
            json["analytics"] = "initialize";
            break;
        case AnalyticsEvent::Kind::Progression:
            json["analytics"] = "progression";
            json["status"] = ProgressionStatusName(event.status);
            break;
        case AnalyticsEvent::Kind::Design:
            json["analytics"] = "design";
            break;
    }
    if (event.kind != AnalyticsEvent::Kind::Initialize) json["names"] = event.names;
    return json.dump();
}

void RecordingAnalytics::Record(AnalyticsEvent event) {
    m_events.push_back(event);
    OnEvent.Raise(event);  // the local copy: a listener may record more and move the list
}

void RecordingAnalytics::Initialize() {
    // Set before recording, so that a listener to this event already sees the flag as true.
    m_initialized = true;
    Record({AnalyticsEvent::Kind::Initialize, ProgressionStatus::Start, {}});
}

void RecordingAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view first) {
    Record({AnalyticsEvent::Kind::Progression, status, {std::string(first)}});
}

void RecordingAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view first, std::string_view second) {
    Record({AnalyticsEvent::Kind::Progression, status, {std::string(first), std::string(second)}});
}

void RecordingAnalytics::DesignEvent(std::string_view name) {
    // The status only fills the field: ToJsonLine writes it for progression events alone.
    Record({AnalyticsEvent::Kind::Design, ProgressionStatus::Start, {std::string(name)}});
}

}  // namespace Engine
