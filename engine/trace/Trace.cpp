#include "engine/trace/Trace.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Errors.h"
#include "engine/core/FileCheck.h"

namespace Engine {

Trace::Trace(World& world) : m_world(world) {
    // Pauses and quits reach the trace however they were caused (window, script, end of run).
    m_pause = world.OnApplicationPaused.SubscribeScoped([this](bool paused) {
        Write("app.pause", nlohmann::json{{"paused", paused}});
    });
    m_quit = world.OnApplicationQuitting.SubscribeScoped([this] { Write("app.quit"); });
    m_callbackError = OnCallbackError().SubscribeScoped([this](const CallbackError& e) {
        Write("error",
              nlohmann::json{
                  {"object", e.object}, {"component", e.component}, {"callback", e.callback}, {"message", e.message}});
    });
}

Trace::~Trace() {
    if (m_out) m_out->flush();
}

void Trace::SetOutput(std::ostream* out) {
    if (m_out) m_out->flush();
    m_out = out;
    m_file.reset();
}

bool Trace::OpenFile(const std::string& path, std::string& error) {
    if (const std::string problem = CannotWriteFile(path); !problem.empty()) {
        error = "cannot write the trace file \"" + path + "\": " + problem;
        return false;
    }
    auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!*file) {
        error = "cannot open the trace file \"" + path + "\" for writing";
        return false;
    }
    SetOutput(nullptr);
    m_file = std::move(file);
    m_out = m_file.get();
    return true;
}

void Trace::Write(std::string_view kind) { Write(kind, nlohmann::json()); }

void Trace::Write(std::string_view kind, const nlohmann::json& fields) {
    ENGINE_ASSERT(fields.is_null() || fields.is_object(), "trace fields must be a JSON object");
    // Checked whether or not this run records, so a bad field fails in every test run.
    if (fields.is_object())
        for (auto field = fields.begin(); field != fields.end(); ++field)
            ENGINE_ASSERT(
                field.key() != "frame" && field.key() != "time" && field.key() != "kind",
                "trace field \"" + field.key() + "\" would hide the stamp of a \"" + std::string(kind) + "\" event");
    ++m_total;
    auto it = m_counts.find(kind);
    if (it == m_counts.end()) it = m_counts.emplace(std::string(kind), 0).first;
    ++it->second;
    if (!m_out) return;

    // The stamp comes first so that lines read (and diff) in frame order at a glance.
    nlohmann::ordered_json line;
    line["frame"] = m_world.GetTime().FrameCount();
    line["time"] = m_world.GetTime().TimeSinceStart();
    line["kind"] = kind;
    if (fields.is_object())
        for (auto field = fields.begin(); field != fields.end(); ++field) line[field.key()] = field.value();
    *m_out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    m_out->flush();  // a run that dies still leaves every line it reached
}

}  // namespace Engine
