#include "runner/core/error/error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/compiled/frame.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/property/property.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/varnames.h"

bool SuppressErrors = false;
bool SuppressedErrorRaised = false;
bool ErrorAbortPending = false;
bool ErrorOccurred = false;
CountedString* LastErrorText = nullptr;
RValue UnhandledExceptionHandler = {{0}, 0, VALUE_UNDEFINED};
int32_t RunnerExitCode = 0;
int32_t PendingRoomCode = kPendingRoomNone;
ErrorDialogRecord_t ErrorDialogRecord = {nullptr, false};
bool g_ErrorDialogsEnabled = true;
bool g_RunnerHeadless = false;
bool g_AbortOnErrorOption = false;
ErrorHooks g_ErrorHooks = {};

namespace {

// Until the exception struct exists, a runtime error travels as its long text.
const char* OrUndefined(const char* name) {
    return name ? name : "<undefined>";
}

struct EventContext {
    int32_t type = 0, number = 0, object = -1, action = 0;
};

EventContext CurrentEvent() {
    EventContext c;
    if (g_ErrorHooks.eventContext) g_ErrorHooks.eventContext(&c.type, &c.number, &c.object, &c.action);
    return c;
}

bool TablesExist() {
    return g_ErrorHooks.variableTablesExist ? g_ErrorHooks.variableTablesExist() : Variable_NameTablesExist();
}

// The decimal number that ends a name ("zvl_Object_obj_Step_2" gives 2); 0 without digits.
int32_t TrailingNumber(const char* name) {
    const char* end = name + std::strlen(name);
    const char* p = end;
    while (p > name && std::isdigit(static_cast<unsigned char>(p[-1]))) --p;
    return p == end ? 0 : std::atoi(p);
}

char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void ReplaceLastErrorText(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    CountedString* old = LastErrorText;
    LastErrorText = v.str;
    if (old) ReleaseStringRecord(old);
}


}  // namespace

void Error_EndProcess(int code) {
    if (g_ErrorHooks.exitProcess) g_ErrorHooks.exitProcess(code);
    std::exit(code);
}

void Error_Raise(const char* format, ...) {
    if (SuppressErrors) {
        SuppressedErrorRaised = true;
        return;
    }
    char message[kErrorMessageSize];
    message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    if (!SuppressErrors) Error_ShowOrThrow(message, true, false);
}

void Error_ShowOrThrow(const char* message, bool abort, bool noThrow) {
    if (!message) message = "";
    EventContext ev = CurrentEvent();
    int32_t action = ev.action + 1;
    const char* scriptName = nullptr;
    int32_t line = 0;

    const char* vmScript = nullptr;
    bool vmRunning = false, vmHasLines = false;
    char* vmFunction = nullptr;
    int32_t vmLine = 0;
    const char* vmLineText = nullptr;
    vmRunning = VM_ErrorContext(&vmScript, &vmHasLines, &vmFunction, &vmLine, &vmLineText);
    if (vmRunning && vmHasLines) {
        scriptName = vmFunction;
        line = vmLine;
        if (vmFunction && std::strncmp(vmFunction, "zvl_Object", 10) == 0)
            action = TrailingNumber(vmFunction);
    }

    // The compiled stack trace, newest frame first.
    int32_t frameCount = 0;
    for (StackTraceFrame* f = g_StackTraceHead; f; f = f->previous) ++frameCount;
    // A bytecode function's own frame only repeats its code's name: the function the line table
    // names is the more exact one.
    if (g_StackTraceHead && !(vmFunction && VM_OwnsNewestTrace())) scriptName = g_StackTraceHead->name;

    // The header; kept off the native stack since errors are also raised near its limit.
    static char header[kErrorHeaderSize];
    header[0] = 0;
    switch (ev.type) {
        case -2:
            std::snprintf(
                header, sizeof(header), "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                OrUndefined(g_ErrorHooks.currentRoomName ? g_ErrorHooks.currentRoomName() : nullptr),
                message);
            break;
        case -1: {
            bool fragment = false;
            const char* shader = g_ErrorHooks.shaderErrorName ? g_ErrorHooks.shaderErrorName(&fragment) : "";
            const char* prefix = fragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                          : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
            std::snprintf(header, sizeof(header), "%s%s\n\n\n%s\n", prefix, shader ? shader : "", message);
            break;
        }
        case 100000:
            std::snprintf(
                header, sizeof(header), "%sERROR in action number %d\nat time step%d of time line %s:\n%s",
                "", action, ev.number,
                OrUndefined(g_ErrorHooks.timeLineName ? g_ErrorHooks.timeLineName(ev.object) : nullptr),
                message);
            break;
        default: {
            const char* eventName =
                g_ErrorHooks.eventName ? g_ErrorHooks.eventName(ev.type, ev.number) : "<Unknown Event>";
            std::snprintf(header, sizeof(header), "%sERROR in action number %d\nof %s for object %s:\n%s", "",
                          action, eventName ? eventName : "<Unknown Event>",
                          OrUndefined(g_ErrorHooks.objectName ? g_ErrorHooks.objectName(ev.object) : nullptr),
                          message);
            break;
        }
    }

    TErrStreamConsole longText;
    longText.Output("%s\n", header);
    if (vmRunning) {
        if (vmHasLines)
            longText.Output(" at %s (line %d) - %s\n", scriptName ? scriptName : (vmScript ? vmScript : ""),
                            line, vmLineText ? vmLineText : "<unknown source line>");
        else
            longText.Output("at %s\n", vmScript ? vmScript : "");
    }

    if (!noThrow && TablesExist()) {
        auto** stack = static_cast<char**>(MemoryManager_Alloc(
            sizeof(char*) * static_cast<uint64_t>(frameCount ? frameCount : 1), __FILE__, __LINE__, true));
        int32_t i = 0;
        for (StackTraceFrame* f = g_StackTraceHead; f && stack; f = f->previous, ++i) {
            char entry[1100];
            if (f->line < 0)
                std::snprintf(entry, sizeof(entry), "%s", f->name ? f->name : "");
            else
                std::snprintf(entry, sizeof(entry), "%s (line %d)", f->name ? f->name : "", f->line);
            stack[i] = CopyText(entry);
        }
        const char* script = scriptName ? scriptName : (vmScript ? vmScript : "unknown");
        KKZVLException ex;
        Exception_Create(&ex.value, nullptr, nullptr, message, longText.GetText() ? longText.GetText() : "",
                         script, line, stack, stack ? frameCount : 0);
        MemoryManager_FreeDefault(vmFunction);
        throw ex;
    }
    MemoryManager_FreeDefault(vmFunction);
    Error_Show(longText.GetText() ? longText.GetText() : "", abort);
}

void Error_Show(const char* text, bool abort) {
    if (ErrorAbortPending) return;
    if (!text) text = "";
    const bool forced = g_AbortOnErrorOption;
    // With no form to answer (headless, -noerrors) the caller's wish stands.
    bool aborting = abort || forced;
    if (!g_RunnerHeadless) {
        if (g_ErrorHooks.prepareForModalDialog) g_ErrorHooks.prepareForModalDialog();
        if (g_ErrorDialogsEnabled) {
            if (forced)
                Error_ShowDialog(text, false);
            else
                aborting = Error_ShowDialog(text, true);
        }
    }
    if (g_ErrorHooks.clearInputState) g_ErrorHooks.clearInputState();
    ReplaceLastErrorText(text);
    if (!SuppressErrors) MainConsole->Output("ERROR!!! :: %s\n", text);
    ErrorOccurred = true;
    if (aborting) {
        ErrorAbortPending = true;
        PendingRoomCode = kPendingRoomEndAfterError;
        if (g_ErrorHooks.postQuit) g_ErrorHooks.postQuit();
    }
}

bool Error_ShowDialog(const char* text, bool canIgnore) {
    if (!text) text = "";
    static const char kRule[] = "___________________________________________";  // 43
    // A tab grows to seven spaces and a lone line end to two bytes, so size for the worst case.
    size_t length = std::strlen(text);
    size_t size = 2 + (sizeof(kRule) - 1) + 2 + 7 * length + 1;
    auto* form = static_cast<char*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
    if (!form) return false;
    char* out = form;
    out += std::sprintf(out, "\r\n%s\r\n", kRule);
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '\t') {
            std::memset(out, ' ', 7);
            out += 7;
        } else if (c == '\r' || c == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else {
            *out++ = c;
        }
    }
    *out = 0;

    MemoryManager_FreeDefault(ErrorDialogRecord.text);
    ErrorDialogRecord.text = form;
    ErrorDialogRecord.canIgnore = canIgnore;

    if (g_ErrorHooks.debuggerTakesError && g_ErrorHooks.debuggerTakesError(form)) {
        MemoryManager_FreeDefault(ErrorDialogRecord.text);
        ErrorDialogRecord.text = nullptr;
        return false;
    }
    return g_ErrorHooks.showErrorForm ? g_ErrorHooks.showErrorForm(&ErrorDialogRecord) : false;
}

void Exception_ReportUnhandled(const RValue* thrown) {
    int32_t code;
    RValue result = MakeReal(1.0);
    if (Value_IsCallable(&UnhandledExceptionHandler)) {
        RValue callee = UnhandledExceptionHandler;
        RValue argument = *thrown;
        RValue* args[1] = {&argument};
        // An unbound handler runs in the global scope: reading self is reading a global.
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        Method_Call(global, global, &result, 1, &callee, args);
        // Nothing after the handler may raise.
        SuppressErrors = true;
        code = RValue_ToInt32(&result);
        FreeValueIfCounted(&result);
    } else {
        TErrStreamConsole report;
        if (!Exception_WriteReport(thrown, &report)) {
            // The script's own string form: a thrown 3.5 reads "3.5".
            RValue text;
            text.flags = 0;
            text.kind = VALUE_UNSET;
            text.bits = 0;
            F_JS_ToString(&text, thrown);
            const char* chars = RValue_Kind(&text) == VALUE_STRING ? RValue_StringText(&text) : nullptr;
            report.Output("%s\n", chars ? chars : "");
            FreeValueIfCounted(&text);
        }
        Error_Show(report.GetText() ? report.GetText() : "", true);
        code = 1;
    }
    RunnerExitCode = code;
    Error_EndProcess(code);
}

void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue handler;
    handler.flags = 0;
    handler.bits = 0;
    handler.kind = VALUE_UNDEFINED;
    const RValue* arg = argc > 0 ? &args[0] : &handler;
    switch (RValue_Kind(arg)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: {
            // A number names a built-in by index or a script by id.
            int32_t index = RValue_ToInt32(arg);
            bool named = (index >= 0 && index < Function_Count()) || index >= kFunctionIdScriptBase;
            if (!named || !Method_CreateForFunctionId(index, &handler)) {
                Error_Raise("attempting to call invalid function with script index %d", index);
                return;
            }
            break;
        }
        case VALUE_UNDEFINED:
            break;
        default:
            if (!Value_IsCallable(arg)) {
                Error_Raise("argument needs to be callable");
                return;
            }
            ConstructValueCopy(&handler, arg);
            break;
    }
    if (KKObjectBase* old = ValueAsObject(&UnhandledExceptionHandler)) GC_RemoveRoot(old);
    if (KKObjectBase* now = ValueAsObject(&handler)) GC_AddRoot(now);
    // The caller's result receives the previous handler as it stands; the new one takes its place.
    FreeValueIfCounted(&result);
    result = UnhandledExceptionHandler;
    UnhandledExceptionHandler = handler;
}
