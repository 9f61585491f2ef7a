/*
 * Sends each line through one spdlog logger with two sinks: the console first, then a sink that
 * raises `OnLine`. Level and mute settings act on the console sink alone, so listeners still get
 * what the console hides. `LogCapture` is such a listener, which copies lines while it lives and
 * can hold the console muted.
 */
#include "engine/services/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>

namespace Engine {
namespace {

// The sink that hands each line to the listeners, with the text as it was written (no pattern).
class ListenerSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Critical counts as Error, and levels below warn count as Info.
        const LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                               : msg.level == spdlog::level::warn ? LogLevel::Warning
                                                                  : LogLevel::Info;
        Log::OnLine().Raise(LogLine{level, std::string_view(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
};

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Info:
            break;
    }
    return spdlog::level::info;
}

// Member order matters: the logger's initialiser copies both sink pointers, so the sinks must be
// built before it.
struct LogState {
    std::shared_ptr<spdlog::sinks::stderr_color_sink_st> console =
        std::make_shared<spdlog::sinks::stderr_color_sink_st>();
    std::shared_ptr<ListenerSink> listeners = std::make_shared<ListenerSink>();
    spdlog::logger logger{"velkor", {console, listeners}};
    Event<const LogLine&> onLine;
    LogLevel consoleLevel = LogLevel::Info;
    int muted = 0;

    LogState() {
        console->set_pattern("[%l] %v");
        // Info is the lowest level `ToSpdlog` returns, so the logger itself filters nothing out.
        logger.set_level(spdlog::level::info);
    }
    // Muting wins over the chosen level, which is kept and comes back when the count returns to 0.
    void ApplyConsoleLevel() { console->set_level(muted > 0 ? spdlog::level::off : ToSpdlog(consoleLevel)); }
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Info:
            break;
    }
    return "Info";
}

namespace Log {
void Write(LogLevel level, std::string_view text) { State().logger.log(ToSpdlog(level), text); }
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
Event<const LogLine&>& OnLine() { return State().onLine; }

void SetConsoleLevel(LogLevel level) {
    State().consoleLevel = level;
    State().ApplyConsoleLevel();
}

void MuteConsole(bool mute) {
    // A count rather than a flag lets captures nest: with two muting captures it is 2, and ending
    // one leaves 1, still muted. Each true needs a matching false.
    State().muted += mute ? 1 : -1;
    State().ApplyConsoleLevel();
}
}  // namespace Log

LogCapture::LogCapture(bool muteConsole) : m_muted(muteConsole) {
    m_connection = Log::OnLine().SubscribeScoped([this](const LogLine& line) {
        // The text is copied because the view ends with the listener call.
        m_lines.push_back({line.level, std::string(line.text)});
    });
    if (m_muted) Log::MuteConsole(true);
}

LogCapture::~LogCapture() {
    if (m_muted) Log::MuteConsole(false);
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(m_lines.size());
    for (const Line& line : m_lines) texts.push_back(line.text);
    return texts;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    // An empty fragment matches any line of the level.
    for (const Line& line : m_lines)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace Engine
