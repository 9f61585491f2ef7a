// Bullet's heap, through free lists of small blocks by size. In a steady frame Bullet's broadphase
// still frees and makes tree nodes as it moves boxes between its two trees (each tree keeps one
// spare node); with the lists those become reuse, so a steady frame asks the heap for nothing.
// Blocks are kept for reuse, never handed back: their number is the high-water mark of what Bullet
// held at once.
//
// Installed while the program starts, before any Bullet object can exist, so that every block
// Bullet frees went through it. Fresh blocks come from operator new, where a program's own
// accounting of the heap sees them.

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <mutex>
#include <new>

#include "engine/physics/internal/PhysicsWorld.h"

namespace Engine::Internal {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 33;  // blocks of 0, 16, ..., 512 bytes
constexpr std::size_t kLarge = kClasses;

// Keeps the block 16-byte aligned after it, as Bullet's own alignment pass expects of malloc.
struct alignas(16) Header {
    std::size_t sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

class BlockPool {
public:
    void* Allocate(std::size_t size) {
        const std::size_t sizeClass = (size + kGranule - 1) / kGranule;
        if (sizeClass >= kClasses) return Fresh(kLarge, size);
        {
            const std::lock_guard lock(m_mutex);
            if (FreeBlock* block = m_free[sizeClass]) {
                m_free[sizeClass] = block->next;
                m_idleBytes -= Bytes(sizeClass);
                return block;
            }
        }
        return Fresh(sizeClass, Bytes(sizeClass));
    }

    void Free(void* memory) {
        if (!memory) return;
        Header* header = static_cast<Header*>(memory) - 1;
        const std::size_t sizeClass = header->sizeClass;
        if (sizeClass == kLarge) {
            ::operator delete(header);
            return;
        }
        const std::lock_guard lock(m_mutex);
        auto* block = static_cast<FreeBlock*>(memory);
        block->next = m_free[sizeClass];
        m_free[sizeClass] = block;
        m_idleBytes += Bytes(sizeClass);
    }

    std::size_t IdleBytes() {
        const std::lock_guard lock(m_mutex);
        return m_idleBytes;
    }

private:
    // Room for the free-list link even in the smallest class.
    static std::size_t Bytes(std::size_t sizeClass) { return sizeClass == 0 ? kGranule : sizeClass * kGranule; }

    static void* Fresh(std::size_t sizeClass, std::size_t bytes) {
        auto* header = static_cast<Header*>(::operator new(sizeof(Header) + bytes));
        header->sizeClass = sizeClass;
        return header + 1;
    }

    std::mutex m_mutex;
    FreeBlock* m_free[kClasses] = {};
    std::size_t m_idleBytes = 0;
};

// Never destroyed: Bullet objects of other statics may be freed after this file's are gone.
BlockPool& Pool() {
    static BlockPool* pool = new BlockPool;
    return *pool;
}

void* Allocate(std::size_t size) { return Pool().Allocate(size); }
void Free(void* memory) { Pool().Free(memory); }

const bool kInstalled = [] {
    btAlignedAllocSetCustom(Allocate, Free);
    return true;
}();

}  // namespace

std::size_t BulletIdleBytes() { return kInstalled ? Pool().IdleBytes() : 0; }

}  // namespace Engine::Internal
