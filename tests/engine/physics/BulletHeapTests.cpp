#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>

#include "engine/physics/internal/PhysicsWorld.h"

namespace {

using Engine::Internal::BulletIdleBytes;

// Bullet's blocks go through the physics module's free lists from the program's start: a freed
// block is the next one of its size, kept (and counted idle) until then; other sizes do not take
// it, and large blocks go straight back to the heap.
TEST(BulletHeap, AFreedBlockIsReusedForItsSizeOnlyAndLargeOnesAreNotKept) {
    void* node = btAlignedAlloc(40, 16);
    const std::size_t idle = BulletIdleBytes();
    btAlignedFree(node);
    EXPECT_GT(BulletIdleBytes(), idle) << "the block is held for reuse";

    void* other = btAlignedAlloc(300, 16);
    EXPECT_NE(other, node) << "another size does not take it";
    void* again = btAlignedAlloc(40, 16);
    EXPECT_EQ(again, node);
    EXPECT_EQ(BulletIdleBytes(), idle);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % 16, 0u) << "Bullet's alignment";

    const std::size_t before = BulletIdleBytes();
    void* large = btAlignedAlloc(64 * 1024, 16);
    btAlignedFree(large);
    EXPECT_EQ(BulletIdleBytes(), before) << "a large block is handed back";
    btAlignedFree(again);
    btAlignedFree(other);
}

}  // namespace
