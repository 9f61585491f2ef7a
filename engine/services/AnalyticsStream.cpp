/*
 * Turns each analytics event into one JSON line and appends it to a file opened by `Open`. `Write`
 * drops events while no file is open or once a write has failed, and a later successful `Open`
 * lets it write again.
 */
#include "engine/services/AnalyticsStream.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/services/Log.h"

namespace Engine {

bool AnalyticsStream::Open(const std::string& path, std::string& error) {
    m_out.open(path, std::ios::binary | std::ios::app);
    if (!m_out.is_open()) {
        error = "cannot open the analytics file " + path + ": " + std::strerror(errno);
        return false;
    }
    m_path = path;
    // Without this reset, a failure on an earlier file would keep `Write` silent on the new one.
    m_failed = false;
    return true;
}

std::string AnalyticsStream::Line(const AnalyticsEvent& event, std::int64_t frame, double time) {
    // The trace's stamp and number forms, so that the queue lines up with the trace's lines.
    nlohmann::ordered_json line;
    // `ordered_json` prints keys in the order they are inserted, so the order of these assignments
    // is the file's format.
    line["frame"] = frame;
    line["time"] = time;
    switch (event.kind) {
        case AnalyticsEvent::Kind::Initialize:
            line["analytics"] = "initialize";
            break;
        case AnalyticsEvent::Kind::Progression:
            line["analytics"] = "progression";
            line["status"] = ProgressionStatusName(event.status);
            break;
        case AnalyticsEvent::Kind::Design:
            line["analytics"] = "design";
            break;
    }
    if (event.kind != AnalyticsEvent::Kind::Initialize) line["names"] = event.names;
    // Indent -1 keeps the object on one line; `replace` substitutes invalid UTF-8 where the
    // default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnalyticsStream::Write(const AnalyticsEvent& event, std::int64_t frame, double time) {
    if (!m_out.is_open() || m_failed) return;
    m_out << Line(event, frame, time) << '\n';
    m_out.flush();  // the queue survives a crash of the game
    if (!m_out) {
        m_failed = true;
        Log::Error("the analytics file " + m_path + " cannot be written: later events are not queued");
    }
}

}  // namespace Engine
