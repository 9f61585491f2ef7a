/*
 * Fills the cached readable type name on first request, falling back to the mangled name when
 * demangling fails.
 */
#include "engine/di/TypeInfo.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Engine::DI {

const std::string& TypeInfo::Name() const {
    if (m_name.empty()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(m_info->name(), nullptr, nullptr, &status);
        m_name = status == 0 && demangled ? demangled : m_info->name();
        // The demangler's buffer comes from malloc; freeing null is harmless.
        std::free(demangled);
    }
    return m_name;
}

}  // namespace Engine::DI
