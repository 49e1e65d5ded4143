// Lines for an attached debugger: kind 1 general messages, 2 game events, 4 surfaces and textures.
// The debugger link installs the hook; without it nothing is queued.
#pragma once

#include <cstdint>

constexpr uint16_t kDebugOutputGeneralKind = 1;
constexpr uint16_t kDebugOutputGameEventKind = 2;
constexpr uint16_t kDebugOutputTexturesKind = 4;

extern void (*DebugOutput_Hook)(uint16_t kind, const char* text);

inline void DebugOutput_Queue(uint16_t kind, const char* text) {
    if (DebugOutput_Hook && text) DebugOutput_Hook(kind, text);
}
