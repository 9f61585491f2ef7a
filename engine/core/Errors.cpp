/*
 * Reports a failed ENGINE_ASSERT on stderr and ends the process; abort need not flush streams,
 * hence the explicit flush.
 */
#include "engine/core/Errors.h"

#include <cstdio>
#include <cstdlib>

namespace Engine::Internal {

void AssertFailed(const char* condition, const char* file, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", file, line, condition, message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace Engine::Internal
