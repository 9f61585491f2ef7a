/*
 * Logs a line as it stands or, with a prefix, as "UiShowcase: line"; Info is registered along with
 * the type.
 */
#include "engine/scenes/DebugLogger.h"

#include "engine/services/Log.h"

namespace Engine {
namespace {
const auto kRegistered = RegisterType<DebugLogger>().Method("Info", &DebugLogger::Info);
}  // namespace

void DebugLogger::Info(const std::string& line) const { Log::Info(Prefix.empty() ? line : Prefix + ": " + line); }

}  // namespace Engine
