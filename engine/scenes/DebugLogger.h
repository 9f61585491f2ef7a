#pragma once
/// Writes a level's authored messages to the debug log: event lists call `Info` with the line
/// (a button reporting its click, a trigger reporting an entry), which test runs read in the trace.

#include <string>

#include "engine/content/TypeRegistry.h"

namespace Engine {

class DebugLogger final : public Reflected<> {
public:
    /// Put before every line, when not empty ("UiShowcase").
    std::string Prefix;

    void Reflect(FieldVisitor& v) { v.Field("Prefix", Prefix); }
    void Info(const std::string& line) const;
};

}  // namespace Engine
