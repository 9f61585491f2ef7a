/*
 * Hands out routine frames from free lists, one per size class, and takes them back. AllocateFrame
 * pops the head of its class's list, growing the list by a chunk when it is empty, and FreeFrame
 * pushes the block back, so the last one freed is the first reused. Both derive the class from the
 * size, so a frame must be returned with the size it was requested with.
 */
#include "engine/routines/internal/FramePool.h"

#include <array>
#include <new>
#include <vector>

namespace Engine::Internal {
namespace {

// Classes of 64 bytes up to 1 KiB, then of 256 bytes up to 4 KiB; frames beyond that (routines
// with large locals) come from the heap directly.
constexpr std::size_t kSmallStep = 64;
constexpr std::size_t kSmallLimit = 1024;
constexpr std::size_t kLargeStep = 256;
constexpr std::size_t kLargeLimit = 4096;
constexpr std::size_t kClassCount = kSmallLimit / kSmallStep + (kLargeLimit - kSmallLimit) / kLargeStep;
constexpr std::size_t kFirstChunkBlocks = 16;
constexpr std::size_t kMaxChunkBlocks = 1024;

// Rounds up to a class: 64 gives 0, 65 gives 1 (128-byte blocks), 1025 gives 16 (1280-byte blocks)
// and 4096 gives 27, the last of the 28.
std::size_t ClassOf(std::size_t size) {
    if (size <= kSmallLimit) return size == 0 ? 0 : (size - 1) / kSmallStep;
    return kSmallLimit / kSmallStep + (size - kSmallLimit - 1) / kLargeStep;
}

std::size_t BlockSize(std::size_t sizeClass) {
    constexpr std::size_t smallClasses = kSmallLimit / kSmallStep;
    if (sizeClass < smallClasses) return (sizeClass + 1) * kSmallStep;
    return kSmallLimit + (sizeClass - smallClasses + 1) * kLargeStep;
}

// The link sits in the free block's own first bytes, so the lists need no memory of their own; a
// frame overwrites it once the block is handed out.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::array<FreeBlock*, kClassCount> free{};
    std::array<std::size_t, kClassCount> nextChunkBlocks{};
    std::vector<void*> chunks;
    FramePoolStats stats;

    Pool() {
        nextChunkBlocks.fill(kFirstChunkBlocks);
        chunks.reserve(256);
    }

    void Grow(std::size_t sizeClass) {
        const std::size_t blockSize = BlockSize(sizeClass);
        std::size_t& count = nextChunkBlocks[sizeClass];
        auto* chunk = static_cast<unsigned char*>(::operator new(blockSize * count));
        chunks.push_back(chunk);
        ++stats.heapAllocations;
        stats.reservedBlocks += count;
        // Pushed from the last block to the first, so that the chunk is handed out in ascending
        // address order.
        for (std::size_t i = count; i-- > 0;) {
            auto* block = reinterpret_cast<FreeBlock*>(chunk + i * blockSize);
            block->next = free[sizeClass];
            free[sizeClass] = block;
        }
        // `count` refers to the class's own entry, so the doubling applies to its next chunk: 16,
        // 32, and so on up to 1024 blocks.
        if (count < kMaxChunkBlocks) count *= 2;  // few chunks for many routines
    }
};

// Never destroyed: a frame may be returned during static destruction (a world owned by a static).
Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

}  // namespace

void* AllocateFrame(std::size_t size) {
    Pool& pool = ThePool();
    ++pool.stats.liveBlocks;
    if (size > kLargeLimit) {
        ++pool.stats.heapAllocations;
        return ::operator new(size);
    }
    const std::size_t sizeClass = ClassOf(size);
    if (!pool.free[sizeClass]) pool.Grow(sizeClass);
    FreeBlock* block = pool.free[sizeClass];
    pool.free[sizeClass] = block->next;
    return block;
}

void FreeFrame(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    Pool& pool = ThePool();
    --pool.stats.liveBlocks;
    if (size > kLargeLimit) {
        ::operator delete(frame);
        return;
    }
    const std::size_t sizeClass = ClassOf(size);
    auto* block = static_cast<FreeBlock*>(frame);
    block->next = pool.free[sizeClass];
    pool.free[sizeClass] = block;
}

FramePoolStats GetFramePoolStats() { return ThePool().stats; }

}  // namespace Engine::Internal
