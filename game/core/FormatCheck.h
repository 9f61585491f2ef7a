#pragma once
/// Content formats (labels' composite formats) are tried once at load with sample arguments, so
/// that a bad one is a content error naming its field instead of a failure the first time a label
/// is refreshed.

#include <stdexcept>
#include <string>

#include "engine/core/Format.h"

namespace Velkor {

/// Formats `samples` with `format`; a bad format is std::invalid_argument "<field>: <why>".
template <class... Args>
void CheckFormat(const char* field, const std::string& format, const Args&... samples) {
    std::string probe;
    try {
        Engine::FormatTo(probe, format, samples...);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(field) + ": " + e.what());
    }
}

}  // namespace Velkor
