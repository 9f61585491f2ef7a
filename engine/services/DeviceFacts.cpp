/*
 * Reports physical memory from the page count and page size, unless a positive override was given.
 */
#include "engine/services/DeviceFacts.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Engine {

int SystemDeviceFacts::SystemMemoryMegabytes() const {
    if (m_memory > 0) return m_memory;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied in 64 bits to avoid overflow: 1048576 pages of 4096 bytes give 4096 megabytes.
    // Unknown values gave 0 above.
    const std::uint64_t megabytes =
        static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024u * 1024u);
    return static_cast<int>(std::min<std::uint64_t>(megabytes, std::numeric_limits<int>::max()));
}

}  // namespace Engine
