#include "runner/core/exception/exception.h"

#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/value/convert.h"

RValue g_CurrentException = {{0}, 0, VALUE_UNDEFINED};
bool g_ExceptionPending = false;
bool g_ExceptionUnwinding = false;
VMState* g_CatchingInterpreter = nullptr;
RValue* g_ResumeStackPosition = nullptr;
int32_t g_ResumeArgumentCount = 0;
RValue* g_ResumeArgumentPointer = nullptr;

namespace {

// The exception prototype's toString: the text form of structs.
void ExceptionToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Struct_ToString(result, self, other, argc, args);
}

KKObjectBase* NewExceptionPrototype() {
    KKObjectBase* proto = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->className = "[[KKZVLException]]";
    proto->prototype = nullptr;
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->getOwnPropertyHook = F_JS_GetOwnProperty;
    proto->AddObject("toString", Call_MakeFunctionObject(ExceptionToString, "toString", 0),
                     PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return proto;
}

// An array value of count strings taken from the texts, which are freed as they are copied.
void MakeStackArray(RValue* out, char** stack, int32_t count) {
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    out->arr = Array_Create();
    if (count <= 0 || !stack) return;
    ScriptArray* arr = out->arr;
    arr->items = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * static_cast<uint64_t>(count), __FILE__, __LINE__, true));
    if (!arr->items) {
        for (int32_t i = 0; i < count; ++i) MemoryManager_FreeDefault(stack[i]);
        return;
    }
    arr->length = count;
    for (int32_t i = count - 1; i >= 0; --i) {
        arr->items[i].flags = 0;
        RValue_InitString(&arr->items[i], stack[i] ? stack[i] : "");
        MemoryManager_FreeDefault(stack[i]);
        stack[i] = nullptr;
    }
}

void MakeUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// The text of a value no handler took; false when it has none.
bool ValueText(const RValue* value, RValue* text) {
    text->flags = 0;
    MakeUndefined(text);
    return F_JS_ToString(text, value) == CONVERSION_OK && RValue_Kind(text) == VALUE_STRING;
}

}  // namespace

void Exception_Create(RValue* result, CInstance*, CInstance*, const char* message, const char* longMessage,
                      const char* script, int32_t line, char** stack, int32_t count) {
    KKObjectBase* ex = Struct_CreateInValue(result);
    ex->flags |= OBJECT_FLAG_EXTENSIBLE;
    ex->className = "KKZVLException";
    ex->getOwnPropertyHook = F_JS_GetOwnProperty;
    ex->deletePropertyHook = F_JS_Delete;
    ex->defineOwnPropertyHook = F_JS_DefineOwnProperty;
    // The struct is only reachable from the caller's value until it is thrown; nothing below runs
    // the collector.
    KKObjectBase* proto = NewExceptionPrototype();
    ex->prototype = proto;
    GC_WriteBarrier(ex, proto);
    ex->AddString("message", message ? message : "", 0);
    ex->AddString("longMessage", longMessage ? longMessage : "", 0);
    ex->AddString("script", script ? script : "", 0);
    ex->AddNumber("line", line, 0);
    RValue trace;
    MakeStackArray(&trace, stack, count);
    MemoryManager_FreeDefault(stack);
    ex->AddValue("stacktrace", &trace, 0);
    FreeValue(&trace);
}

bool Exception_IsExceptionStruct(const RValue* value) {
    KKObjectBase* obj = ValueAsObject(value);
    return obj && obj->className && std::strcmp(obj->className, "KKZVLException") == 0;
}

bool Exception_WriteReport(const RValue* thrown, tagIConsole* out) {
    if (!Exception_IsExceptionStruct(thrown)) return false;
    static const char kRule[] =
        "############################################################################################";
    static_assert(sizeof(kRule) - 1 == 92);
    KKObjectBase* ex = thrown->obj;
    RValue* longMessage = ex->FindMember("longMessage");
    const char* text = longMessage ? RValue_StringText(longMessage) : nullptr;
    out->Output("%s\n%s%s\n", kRule, text ? text : "", kRule);
    RValue* trace = ex->FindMember("stacktrace");
    if (trace && RValue_Kind(trace) == VALUE_ARRAY && trace->arr) {
        for (int32_t i = 0; i < trace->arr->length; ++i) {
            const char* entry = RValue_StringText(&trace->arr->items[i]);
            out->Output("%s\n", entry ? entry : "");
        }
    }
    return true;
}

void Exception_Dispatch() {
    if (VM_ArmHandler()) return;
    g_ExceptionUnwinding = false;
    if (Exception_IsExceptionStruct(&g_CurrentException)) throw KKZVLException(&g_CurrentException);
    RValue text;
    const bool hasText = ValueText(&g_CurrentException, &text);
    // A value with no text form (an error struct without a prototype) cannot name itself in a runtime
    // error, and while errors are suppressed a runtime error would vanish: the value travels on as
    // itself, so an outer catch site or the unhandled report still receives it.
    if (!hasText || SuppressErrors) {
        FreeValueIfCounted(&text);
        throw KKZVLException(&g_CurrentException);
    }
    const char* body = RValue_StringText(&text) ? RValue_StringText(&text) : "";
    // The message is composed before raising, since raising does not come back.
    char message[kErrorMessageSize];
    KKObjectBase* obj = ValueAsObject(&g_CurrentException);
    RValue* callstack = obj ? obj->FindMember("callstack") : nullptr;
    if (callstack && RValue_Kind(callstack) != VALUE_UNSET) {
        TextCursor cursor;
        TextCursor_Init(&cursor, 64);
        RValue_AppendText(&cursor, callstack);
        std::snprintf(message, sizeof(message), "Unable to find a handler for exception %s\n%s\n", body,
                      cursor.start ? cursor.start : "");
        TextCursor_Free(&cursor);
    } else {
        std::snprintf(message, sizeof(message), "Unable to find a handler for exception %s\n", body);
    }
    FreeValueIfCounted(&text);
    Error_Raise("%s", message);
}

void Exception_Catch(const RValue* value) {
    AssignValue(&g_CurrentException, value);
    g_ExceptionPending = true;
    Exception_Dispatch();
}

