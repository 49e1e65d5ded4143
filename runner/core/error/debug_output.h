// Lines for an attached debugger: kind 1 general messages, 2 game events, 4 surfaces and textures.
// The debugger link installs the hooks; without them nothing is queued.
#pragma once

#include <cstdint>

constexpr uint16_t kDebugOutputGeneralKind = 1;
constexpr uint16_t kDebugOutputGameEventKind = 2;
constexpr uint16_t kDebugOutputTexturesKind = 4;

struct DebugOutputHooks {
    void (*queue)(uint16_t kind, const char* text) = nullptr;
    // Receives every console line for an attached debugger's console echo.
    void (*consoleEcho)(const char* line) = nullptr;
    // A blocking dialog (show_message, show_question, get_string, get_integer) is about to open and
    // has closed: an attached debugger keeps being served meanwhile.
    void (*modalBegin)() = nullptr;
    void (*modalEnd)() = nullptr;
};
extern DebugOutputHooks g_DebugOutputHooks;

inline void DebugOutput_Queue(uint16_t kind, const char* text) {
    if (g_DebugOutputHooks.queue && text) g_DebugOutputHooks.queue(kind, text);
}

// Brackets a blocking dialog: begun on construction, ended on the way out.
class DebugModalScope {
  public:
    DebugModalScope() {
        if (g_DebugOutputHooks.modalBegin) g_DebugOutputHooks.modalBegin();
    }
    ~DebugModalScope() {
        if (g_DebugOutputHooks.modalEnd) g_DebugOutputHooks.modalEnd();
    }
    DebugModalScope(const DebugModalScope&) = delete;
    DebugModalScope& operator=(const DebugModalScope&) = delete;
};
