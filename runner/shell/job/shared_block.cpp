#include "runner/shell/job/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"

namespace {

SharedRunnerBlock g_private;
SharedRunnerBlock* g_block = nullptr;
int g_fd = -1;
bool g_inherited = false;

constexpr int32_t kLargestSide = 32768;

[[noreturn]] void EndProcess(int code) {
    if (g_ErrorHooks.exitProcess) g_ErrorHooks.exitProcess(code);
    std::exit(code);
}

// The handle text is outside input: only 1 to 8 hexadecimal digits naming a descriptor number.
bool ParseHandle(const char* text, int* fd) {
    size_t n = std::strlen(text);
    if (n == 0 || n > 8) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    if (v > 0x7FFFFFFF) return false;
    *fd = static_cast<int>(v);
    return true;
}

SharedRunnerBlock* MapBlock(int fd) {
    void* p = mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<SharedRunnerBlock*>(p);
}

bool ValidSide(int32_t v) {
    return v > 0 && v <= kLargestSide;
}
int32_t SideOr(int32_t v, int32_t fallback) {
    return ValidSide(v) ? v : fallback;
}
int32_t OptionalSide(int32_t v) {
    return ValidSide(v) ? v : -1;
}
uint8_t Flag(uint8_t v) {
    return v ? 1 : 0;
}

}  // namespace

void SharedRunnerBlock_FillDefault(SharedRunnerBlock* b) {
    std::memset(b, 0, sizeof(*b));
    b->gameWidth = 640;
    b->gameHeight = 480;
    b->clientWidth = 640;
    b->clientHeight = 480;
    b->windowedWidth = -1;
    b->windowedHeight = -1;
    b->minClientWidth = b->minClientHeight = b->maxClientWidth = b->maxClientHeight = -1;
    b->focused = 1;
}

void SharedRunnerBlock_Sanitize(SharedRunnerBlock* b) {
    b->gameWidth = SideOr(b->gameWidth, 640);
    b->gameHeight = SideOr(b->gameHeight, 480);
    b->clientWidth = SideOr(b->clientWidth, 640);
    b->clientHeight = SideOr(b->clientHeight, 480);
    if (b->clientX < -kLargestSide || b->clientX > kLargestSide) b->clientX = 0;
    if (b->clientY < -kLargestSide || b->clientY > kLargestSide) b->clientY = 0;
    b->windowedWidth = OptionalSide(b->windowedWidth);
    b->windowedHeight = OptionalSide(b->windowedHeight);
    b->minClientWidth = OptionalSide(b->minClientWidth);
    b->minClientHeight = OptionalSide(b->minClientHeight);
    b->maxClientWidth = OptionalSide(b->maxClientWidth);
    b->maxClientHeight = OptionalSide(b->maxClientHeight);
    b->focused = Flag(b->focused);
    b->fullscreen = Flag(b->fullscreen);
    b->wantFullscreen = Flag(b->wantFullscreen);
    b->switchingFullscreen = Flag(b->switchingFullscreen);
    b->noVsync = Flag(b->noVsync);
    // A placement that does not say its own length is not restored.
    int32_t length;
    std::memcpy(&length, b->placement, sizeof(length));
    if (length != kWindowPlacementLength) std::memset(b->placement, 0, sizeof(b->placement));
}

void SharedRunnerBlock_Init() {
    if (g_block) return;
    if (const char* handle = std::getenv(kRunnerBlockHandleVariable)) {
        int fd = -1;
        struct stat st;
        SharedRunnerBlock* mapped = nullptr;
        unsigned err = EINVAL;
        errno = 0;
        if (ParseHandle(handle, &fd) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size >= static_cast<off_t>(sizeof(SharedRunnerBlock))) {
            mapped = MapBlock(fd);
            if (!mapped) err = static_cast<unsigned>(errno);
        } else if (errno != 0) {
            err = static_cast<unsigned>(errno);
        }
        if (!mapped) {
            MainConsole->Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", err);
            EndProcess(1);
        }
        // Keep the descriptor from reaching further children; this runner publishes its own.
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        g_fd = fd;
        g_block = mapped;
        g_inherited = true;
        unsetenv(kRunnerBlockHandleVariable);
        SharedRunnerBlock_Sanitize(g_block);
        return;
    }
    // No close-on-exec: the runner started by a game change inherits the descriptor.
    const int fd = memfd_create("zorvant-runner-block", 0);
    if (fd < 0 || ftruncate(fd, sizeof(SharedRunnerBlock)) != 0) {
        MainConsole->Output(
            "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be "
            "unavailable\n",
            static_cast<unsigned>(errno));
        if (fd >= 0) close(fd);
    } else if (SharedRunnerBlock* mapped = MapBlock(fd)) {
        SharedRunnerBlock_FillDefault(mapped);
        g_fd = fd;
        g_block = mapped;
        return;
    } else {
        MainConsole->Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n",
                            static_cast<unsigned>(errno));
        close(fd);
    }
    SharedRunnerBlock_FillDefault(&g_private);
    g_block = &g_private;
}

SharedRunnerBlock* SharedRunnerBlock_Get() {
    return g_block;
}

bool SharedRunnerBlock_IsShared() {
    return g_block && g_fd >= 0;
}

bool SharedRunnerBlock_WasInherited() {
    return g_inherited;
}

void SharedRunnerBlock_Publish() {
    if (!SharedRunnerBlock_IsShared()) return;
    // An inherited descriptor was made close-on-exec; publishing hands it on again.
    fcntl(g_fd, F_SETFD, 0);
    char text[32];
    std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(g_fd));
    setenv(kRunnerBlockHandleVariable, text, 1);
}

void SharedRunnerBlock_ClearHandle() {
    unsetenv(kRunnerBlockHandleVariable);
}

int32_t SharedRunnerBlock_ReadTakeOverCounter() {
    if (!g_block) return 0;
    return std::atomic_ref<int32_t>(g_block->takeOverCounter).load();
}

void SharedRunnerBlock_SignalTakeOver() {
    if (g_block) std::atomic_ref<int32_t>(g_block->takeOverCounter).fetch_add(1);
}

void SharedRunnerBlock_Shutdown() {
    if (g_block && g_block != &g_private) munmap(g_block, sizeof(SharedRunnerBlock));
    if (g_fd >= 0) close(g_fd);
    g_block = nullptr;
    g_fd = -1;
    g_inherited = false;
}
