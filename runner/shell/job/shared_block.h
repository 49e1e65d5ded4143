// The small block of shared memory a runner hands to the runner it starts on a game change, so the
// new process can take over the window's state. Here it is a memory file descriptor that the child
// inherits; its number travels in ZORVANT_RUNNER_BLOCK_HANDLE.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedRunnerBlock {
    int32_t gameWidth;           // word 0
    int32_t gameHeight;          // word 1
    int32_t clientWidth;         // word 2
    int32_t clientHeight;        // word 3
    int32_t clientX;             // word 4: screen position of the client area
    int32_t clientY;             // word 5
    int32_t windowedWidth;       // word 6: remembered before full screen, -1 when none
    int32_t windowedHeight;      // word 7
    uint32_t windowStyle;        // word 8, without its visible bit
    uint32_t graphicsStyles[3];  // words 9-11
    int32_t minClientWidth;      // words 12-15, -1 when unset
    int32_t minClientHeight;
    int32_t maxClientWidth;
    int32_t maxClientHeight;
    uint8_t focused;              // byte 64
    uint8_t fullscreen;           // byte 65
    uint8_t wantFullscreen;       // byte 66
    uint8_t switchingFullscreen;  // byte 67
    int32_t reserved[3];          // words 17-19
    int32_t newMainThreadId;      // word 20: the started runner's process id
    uint8_t noVsync;              // byte 84
    uint8_t reservedBytes[3];
    int32_t takeOverCounter;  // word 22: the new runner changes it once it has taken over
    uint8_t placement[44];    // bytes 92-135: window placement, its first word the length 44
};
static_assert(sizeof(SharedRunnerBlock) == 136, "the block is 136 bytes");
static_assert(offsetof(SharedRunnerBlock, fullscreen) == 65, "byte 65");
static_assert(offsetof(SharedRunnerBlock, takeOverCounter) == 88, "word 22");
static_assert(offsetof(SharedRunnerBlock, placement) == 92, "placement at 92");

constexpr const char* kRunnerBlockHandleVariable = "ZORVANT_RUNNER_BLOCK_HANDLE";
constexpr int32_t kWindowPlacementLength = 44;

// Maps the inherited block (and removes the variable) or makes a new one. An inherited handle that
// cannot be mapped ends the process with exit code 1.
void SharedRunnerBlock_Init();
// The block in use: the shared one, or a private default copy; null before Init.
SharedRunnerBlock* SharedRunnerBlock_Get();
// True when the block is shared memory another process can map.
bool SharedRunnerBlock_IsShared();
// True when this runner took its block over from the runner that started it.
bool SharedRunnerBlock_WasInherited();
void SharedRunnerBlock_Publish();
void SharedRunnerBlock_ClearHandle();
// Atomic access to the take-over counter, which two processes touch.
int32_t SharedRunnerBlock_ReadTakeOverCounter();
void SharedRunnerBlock_SignalTakeOver();
// Unmaps and forgets the block (process end, and tests).
void SharedRunnerBlock_Shutdown();
// The default contents of a new block.
void SharedRunnerBlock_FillDefault(SharedRunnerBlock* block);
// Brings an inherited block's values into range: it comes from another process.
void SharedRunnerBlock_Sanitize(SharedRunnerBlock* block);
