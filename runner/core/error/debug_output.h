// Lines for an attached debugger: kind 1 general messages, 2 game events, 4 surfaces and textures.
// The debugger link installs the hook; without it nothing is queued.
#pragma once

#include <cstdint>

constexpr uint16_t kDebugOutputGeneralKind = 1;
constexpr uint16_t kDebugOutputGameEventKind = 2;
constexpr uint16_t kDebugOutputTexturesKind = 4;

extern void (*g_DebugOutputHook)(uint16_t kind, const char* text);

inline void DebugOutput_Queue(uint16_t kind, const char* text) {
    if (g_DebugOutputHook && text) g_DebugOutputHook(kind, text);
}

// Receives every console line for an attached debugger's console echo (installed by the link).
extern void (*g_ConsoleEchoHook)(const char* line);

// A blocking dialog (show_message, show_question, get_string, get_integer) is about to open and has
// closed: an attached debugger keeps being served meanwhile. Installed by the debugger link.
extern void (*g_DebugOutputModalBegin)();
extern void (*g_DebugOutputModalEnd)();

// Brackets a blocking dialog: begun on construction, ended on the way out.
class DebugModalScope {
  public:
    DebugModalScope() {
        if (g_DebugOutputModalBegin) g_DebugOutputModalBegin();
    }
    ~DebugModalScope() {
        if (g_DebugOutputModalEnd) g_DebugOutputModalEnd();
    }
    DebugModalScope(const DebugModalScope&) = delete;
    DebugModalScope& operator=(const DebugModalScope&) = delete;
};
