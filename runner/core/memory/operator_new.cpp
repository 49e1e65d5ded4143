// Every C++ object is a memory-manager block: zero-filled, counted in the manager's figures (the
// memory report, DumpMemory, the overlay). The raw allocation is used, not MemoryManager_Alloc:
// running out of memory here is std::bad_alloc for the caller, never a script error.
#include <cstddef>
#include <cstring>
#include <new>

#include "runner/core/memory/memory.h"

namespace {

void* NewBlock(std::size_t size) {
    // A zero-byte object still needs an address of its own.
    return MemoryManager_AllocRaw(size ? size : 1, true);
}

void* NewAligned(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    if (align <= alignof(std::max_align_t)) return NewBlock(size);
    void* p = MemoryManager_AllocAligned(size ? size : 1, align, __FILE__, __LINE__);
    if (p) std::memset(p, 0, size);
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = NewBlock(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = NewBlock(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return NewBlock(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return NewBlock(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = NewAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = NewAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewAligned(size, alignment);
}

void operator delete(void* p) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete[](void* p) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete(void* p, std::size_t) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    MemoryManager_FreeDefault(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    MemoryManager_FreeDefault(p);
}
