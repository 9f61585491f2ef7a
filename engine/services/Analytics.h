#pragma once
/// The analytics SDK as the game sees it: initialisation, progression events and design events.
/// Sending is fire-and-forget; nothing is returned or retried.

#include <string>
#include <string_view>
#include <vector>

#include "engine/events/Event.h"

namespace Engine {

enum class ProgressionStatus { Start, Complete, Fail };

/// "Start", "Complete" or "Fail".
std::string_view ProgressionStatusName(ProgressionStatus status);

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void Initialize() = 0;
    /// A progression event with one name part (a level) ...
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view first) = 0;
    /// ... or with two (a level and a quest).
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view first, std::string_view second) = 0;
    virtual void DesignEvent(std::string_view name) = 0;
};

/// One call made on the SDK, as recorded.
struct AnalyticsEvent {
    enum class Kind { Initialize, Progression, Design };
    Kind kind = Kind::Design;
    ProgressionStatus status = ProgressionStatus::Start;  ///< progression events only
    std::vector<std::string> names;                       ///< one or two parts; the name of a design event

    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

/// The event as one JSON object on one line (no newline): {"analytics":"progression",
/// "status":"Complete","names":["Level1","Quest"]}, {"analytics":"design","names":["Level2:DoorOpened"]}.
std::string ToJsonLine(const AnalyticsEvent& event);

/// Keeps every call, in order, and raises `OnEvent` for each (the run trace listens there).
class RecordingAnalytics final : public IAnalytics {
public:
    void Initialize() override;
    void ProgressionEvent(ProgressionStatus status, std::string_view first) override;
    void ProgressionEvent(ProgressionStatus status, std::string_view first, std::string_view second) override;
    void DesignEvent(std::string_view name) override;

    bool IsInitialized() const { return m_initialized; }
    const std::vector<AnalyticsEvent>& Events() const { return m_events; }
    void Clear() { m_events.clear(); }

    Event<const AnalyticsEvent&> OnEvent;

private:
    void Record(AnalyticsEvent event);
    std::vector<AnalyticsEvent> m_events;
    bool m_initialized = false;
};

}  // namespace Engine
