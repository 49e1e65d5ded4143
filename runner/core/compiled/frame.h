// The stack-trace chain of compiled functions: one frame on the native stack of every compiled
// function, linked from the innermost outwards.
#pragma once

#include <cstdint>

struct StackTraceFrame {
    StackTraceFrame* previous;  // the caller's frame, null at the bottom
    const char* name;           // constant name of the compiled function
    int32_t line;               // source line of the statement being run; 0 on entry
    int32_t depth;              // frames in the chain up to and including this one
};

// The innermost frame, walked by the error report and the call-stack built-in.
extern StackTraceFrame* g_StackTraceHead;

// Deepest chain of compiled frames allowed before a call raises an error instead of running out of
// native stack.
constexpr int32_t kMaxCompiledCallDepth = 3000;

// Links the frame as the new head (line 0 unless given). A call beyond kMaxCompiledCallDepth raises
// a runtime error before anything is linked.
StackTraceFrame* PushStackFrame(StackTraceFrame* frame, const char* name, int32_t line = 0);

inline void PopStackFrame(StackTraceFrame* frame) {
    g_StackTraceHead = frame->previous;
}

// Number of frames in the chain.
inline int32_t StackTrace_Depth() {
    return g_StackTraceHead ? g_StackTraceHead->depth : 0;
}
