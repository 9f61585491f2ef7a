#pragma once
// Counts heap allocations of the whole program (global operator new is replaced), so that a
// benchmark can report how many a steady frame makes.

#include <cstdint>

namespace Bench {
std::uint64_t AllocationCount();
}
