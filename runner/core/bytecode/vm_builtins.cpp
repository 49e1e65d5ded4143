// The machine's built-in: debug_get_callstack, the script stack as texts.
#include <cstdio>

#include "runner/core/bytecode/vm.h"
#include "runner/core/compiled/frame.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"

void F_DebugGetCallstack(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const int32_t max = argc > 0 ? RValue_ToInt32(&args[0]) : 100;
    int32_t count = 0;
    for (StackTraceFrame* f = g_StackTraceHead; f; f = f->previous) ++count;
    const int32_t n = max < 0 ? 0 : (count < max ? count : max);
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = Array_Create();
    ScriptArray* array = result.arr;
    array->items = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * static_cast<uint64_t>(n + 1), __FILE__, __LINE__, true));
    if (!array->items) return;
    array->length = n + 1;
    StackTraceFrame* f = g_StackTraceHead;
    for (int32_t i = 0; i <= n; ++i) {
        RValue* item = &array->items[i];
        item->flags = 0;
        if (i == n || !f) {
            ConstructValueReal(item, 0.0);
            continue;
        }
        char text[512];
        if (f->line < 0)
            std::snprintf(text, sizeof(text), "%s", f->name ? f->name : "");
        else
            std::snprintf(text, sizeof(text), "%s:%d", f->name ? f->name : "", f->line + 1);
        RValue_InitString(item, text);
        f = f->previous;
    }
}

void VM_RegisterBuiltins() {
    Function_Register("debug_get_callstack", F_DebugGetCallstack, 0);
}
