#pragma once
/// The run trace: one JSON object per line, each an event of the run stamped with the frame
/// number and the game time (see docs/trace.md for the shape and the kinds).
///
/// One per world (`world.Module<Trace>()`). With no output set, `Write` only counts, so that
/// components may trace freely in runs that do not record.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/World.h"

namespace Engine {

class Trace final : public WorldModule {
public:
    explicit Trace(World& world);
    ~Trace() override;

    /// Writes to `out` (not owned; it must outlive the trace or be replaced). Null stops writing.
    void SetOutput(std::ostream* out);
    /// Opens `path` for writing (truncated). False, with `error` naming the file, when it cannot.
    bool OpenFile(const std::string& path, std::string& error);
    bool IsRecording() const { return m_out != nullptr; }

    /// One event line: {"frame":F,"time":T,"kind":kind, ...fields}. `fields` must be a JSON object
    /// (or null for none) and must not use the keys "frame", "time" or "kind".
    void Write(std::string_view kind, const nlohmann::json& fields);
    void Write(std::string_view kind);

    /// Events written so far (counted even when not recording), by kind, in name order.
    const std::map<std::string, std::int64_t, std::less<>>& Counts() const { return m_counts; }
    std::int64_t Total() const { return m_total; }

private:
    World& m_world;
    std::ostream* m_out = nullptr;
    std::unique_ptr<std::ostream> m_file;
    std::map<std::string, std::int64_t, std::less<>> m_counts;
    std::int64_t m_total = 0;
    ScopedConnection m_pause;
    ScopedConnection m_quit;
    ScopedConnection m_callbackError;
};

}  // namespace Engine
