// The debugger's watch table: addresses whose values the debugger link follows. It is reset when
// the bytecode machine starts, together with the instruction counter at which the machine polls the
// link.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kWatchTableSize = 256;
constexpr uintptr_t kWatchFree = 0xFFFFFFFFu;
constexpr uint32_t kWatchClearPattern = 0xFFFF0000u;

struct WatchRecord {
    uintptr_t address;  // kWatchFree when unused
    uint32_t size;
    void* owner;
    uint32_t value;
};

extern WatchRecord g_WatchTable[kWatchTableSize];
// Instructions run since the bytecode machine last polled the debugger link.
extern int32_t g_WatchPollCounter;
// Set by the debugger link to stop clears from writing.
extern bool g_WatchDisabled;

// Every record free with value 0, and the poll counter 0.
void WatchTable_Init();
// Every record's address set free.
void WatchTable_Reset();
// Watches an address unless a record already does; uses the first free record of the first 255.
// False when the address is already watched or no record is free.
bool WatchTable_Add(void* address, uint32_t size, void* owner);
// Writes the clear pattern into every watched address (at most `size` bytes of it).
void WatchTable_Clear();
