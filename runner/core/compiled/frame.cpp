#include "runner/core/compiled/frame.h"

#include <cstdio>

#include "runner/core/error/error.h"

StackTraceFrame* g_StackTraceHead = nullptr;

StackTraceFrame* PushStackFrame(StackTraceFrame* frame, const char* name, int32_t line) {
    int32_t depth = g_StackTraceHead ? g_StackTraceHead->depth + 1 : 1;
    if (depth > kMaxCompiledCallDepth) {
        // Refused before linking, so the caller's frame stays the head while the error unwinds.
        char message[kErrorMessageSize];
        std::snprintf(message, sizeof(message),
                      "stack overflow: script calls nested deeper than %d calling %s", kMaxCompiledCallDepth,
                      name ? name : "<unknown>");
        Error_Raise("%s", message);
        // Suppressed or shown without a throw: the call still must not run.
        RValue text;
        text.flags = 0;
        RValue_InitString(&text, message);
        KKZVLException ex(&text);
        FreeValueIfCounted(&text);
        throw ex;
    }
    frame->name = name;
    frame->line = line;
    frame->depth = depth;
    frame->previous = g_StackTraceHead;
    g_StackTraceHead = frame;
    return frame;
}
