#pragma once
/// The analytics upload queue: every SDK call appended to a JSON-lines file as it is made, one
/// flushed line each, stamped like the run trace,
///     {"frame":412,"time":6.85,"analytics":"design","names":["Outpost:GateOpened"]}
/// ("status" before "names" for progression events). Names keep their text: quotes, backslashes
/// and control characters are escaped, other UTF-8 is written as it is.

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/services/Analytics.h"

namespace Engine {

class AnalyticsStream {
public:
    /// Opens `path` for appending (created when missing). False, with `error` naming the file, when
    /// it cannot be opened.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_out.is_open(); }
    const std::string& Path() const { return m_path; }

    /// Appends the line of `event`. The first write that fails is logged; later ones are dropped
    /// quietly, so a full disk does not flood the log.
    void Write(const AnalyticsEvent& event, std::int64_t frame, double time);

    /// The line of `event` without its newline.
    static std::string Line(const AnalyticsEvent& event, std::int64_t frame, double time);

private:
    std::ofstream m_out;
    std::string m_path;
    bool m_failed = false;
};

}  // namespace Engine
