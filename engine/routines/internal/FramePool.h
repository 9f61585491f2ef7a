#pragma once
// Storage for routine frames: size-bucketed free lists, so that starting a routine reuses the
// memory of one that ended instead of asking the heap. Main thread only, like the rest of the
// scene graph. Memory taken from the heap is kept for the rest of the run.

#include <cstddef>
#include <cstdint>

namespace Engine::Internal {

struct FramePoolStats {
    std::size_t liveBlocks = 0;         // frames handed out and not yet returned
    std::size_t reservedBlocks = 0;     // blocks owned by the pool, live or free
    std::size_t heapAllocations = 0;    // chunks and oversized frames taken from the heap
};

void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame, std::size_t size) noexcept;
FramePoolStats GetFramePoolStats();

}  // namespace Engine::Internal
