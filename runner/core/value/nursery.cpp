// The nursery: a bump arena for texts that live until the next frame starts.
#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"

namespace {

struct Nursery {
    char* mainBlock;
    size_t mainSize;
    char* extraBlocks;  // newest extra block; each starts with a link to the previous one
    size_t blockSize;
    char* cursor;
    size_t remaining;
    char* last;
};
Nursery g_nursery = {};

Mutex* NurseryMutex() {
    static Mutex mutex;
    static Mutex* created = mutex.Create("NurseryMutex");
    return created;
}

class NurseryLock {
  public:
    NurseryLock() { NurseryMutex()->Lock(); }
    ~NurseryLock() { NurseryMutex()->Unlock(); }
    NurseryLock(const NurseryLock&) = delete;
    NurseryLock& operator=(const NurseryLock&) = delete;
};

}  // namespace

void* Nursery_Alloc(size_t n) {
    NurseryLock lock;
    Nursery& ns = g_nursery;
    char* at;
    if (ns.remaining < n) {
        size_t grown = ns.blockSize * 3 / 2;
        if (grown < n * 3 / 2) grown = n * 3 / 2;
        if (grown < n) grown = n;
        auto* block = static_cast<char*>(MemoryManager_Alloc(grown + 8, "MemoryManager", 94, true));
        if (!block) return nullptr;
        ns.blockSize = grown;
        std::memcpy(block, &ns.extraBlocks, sizeof(char*));
        ns.extraBlocks = block;
        at = block + 8;
        ns.remaining = ns.blockSize - n;
    } else {
        at = ns.cursor;
        ns.remaining -= n;
    }
    ns.last = at;
    ns.cursor = at + n;
    return at;
}

void Nursery_FreeLast(void* p) {
    NurseryLock lock;
    Nursery& ns = g_nursery;
    if (!p || p != ns.last) return;
    ns.remaining += static_cast<size_t>(ns.cursor - ns.last);
    ns.cursor = ns.last;
    ns.last = nullptr;
}

void Nursery_Reset() {
    NurseryLock lock;
    Nursery& ns = g_nursery;
    while (ns.extraBlocks) {
        char* previous;
        std::memcpy(&previous, ns.extraBlocks, sizeof(char*));
        MemoryManager_FreeDefault(ns.extraBlocks);
        ns.extraBlocks = previous;
    }
    if (ns.blockSize != ns.mainSize) {
        void* main = MemoryManager_Realloc(ns.mainBlock, ns.blockSize, "MemoryManager", 98);
        if (main) {
            ns.mainBlock = static_cast<char*>(main);
            ns.mainSize = ns.blockSize;
        } else {
            ns.blockSize = ns.mainSize;
        }
    }
    ns.cursor = ns.mainBlock;
    ns.remaining = ns.mainSize;
    ns.last = nullptr;
}
