#pragma once
/// The debug log: lines go to the console through spdlog, and every line also reaches the
/// listeners of `OnLine`, so that tests and the run trace can read exactly what was written.
///
/// Main thread only, like the rest of the engine. A listener must not write to the log itself.

#include <string>
#include <string_view>
#include <vector>

#include "engine/events/Event.h"

namespace Engine {

enum class LogLevel { Info, Warning, Error };

/// "Info", "Warning" or "Error".
std::string_view LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string_view text;  ///< valid for the duration of the listener call only
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

/// Raised for every line, after it went to the console.
Event<const LogLine&>& OnLine();

/// Lines below `level` stay off the console (they still reach `OnLine`). Default: Info.
void SetConsoleLevel(LogLevel level);
/// Keeps every line off the console (while > 0); see `LogCapture`.
void MuteConsole(bool mute);
}  // namespace Log

/// Collects every line written while it lives. With `muteConsole` (the default) those lines stay
/// off the console, so a test that expects an error line does not print it.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(bool muteConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return m_lines; }
    /// The texts of the lines, in order.
    std::vector<std::string> Texts() const;
    /// Whether some line of `level` contains `fragment`.
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
    ScopedConnection m_connection;
    bool m_muted;
};

}  // namespace Engine
