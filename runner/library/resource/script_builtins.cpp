// Running scripts and built-ins chosen at run time, and naming scripts.
#include <algorithm>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/value/value.h"
#include "runner/library/resource/resource_builtins.h"

namespace {

CScriptRef* MethodOf(const RValue* v) {
    KKObjectBase* obj = ValueAsObject(v);
    return obj && Object_IsMethod(obj) ? static_cast<CScriptRef*>(obj) : nullptr;
}

// The callable identifier a method wraps: a script's function id or a built-in's index; -1 when
// nothing matches. Scripts are searched from the last, as later definitions shadow earlier ones.
int32_t MethodFunctionIndex(const CScriptRef* method) {
    if (method->script || method->compiled) {
        for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
            const CScript* s = Script_GetRecord(i);
            if (!s) continue;
            const bool sameCode =
                method->script && (s == method->script || (s->code && s->code == method->script->code));
            const bool sameFunction =
                method->compiled && s->compiledEntry && s->compiledEntry->function == method->compiled;
            if (sameCode || sameFunction) return kScriptIdBase + i;
        }
        return -1;
    }
    return Method_GetFunctionIndex(method);
}

int32_t CalleeOf(RValue* args) {
    if (const CScriptRef* method = MethodOf(&args[0])) return MethodFunctionIndex(method);
    return Arg_GetRef(args, 0, REFTYPE_SCRIPT, Script_GetCount(), nullptr, true, false);
}

// Counted copies of the arguments a callee receives, released whatever the callee does.
struct ArgumentCopies {
    std::vector<RValue> values;
    ArgumentCopies(const RValue* source, int32_t count) : values(static_cast<size_t>(count > 0 ? count : 0)) {
        for (size_t i = 0; i < values.size(); ++i) {
            ConstructValueCopy(&values[i], &source[i]);
        }
    }
    ~ArgumentCopies() {
        for (RValue& v : values) FreeValueIfCounted(&v);
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;
    RValue* data() { return values.empty() ? nullptr : values.data(); }
};

// Which built-in a called built-in's argument errors name: its own (script_execute) or the caller's,
// whose arguments it was handed (script_execute_ext).
enum class ErrorsName { Callee, Caller };

void Dispatch(RValue& result, CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
              ErrorsName errors) {
    if (id >= 0 && id < kScriptIdBase && id < Function_Count()) {
        if (errors == ErrorsName::Callee) {
            Script_Run(id, self, other, argc, &result, args);
            return;
        }
        const FunctionEntry* callee = Function_EntryAt(id);
        Function_CallPaddedAs(Function_GetCurrentEntry(), callee, callee->implementation, result, self, other,
                              argc, args);
        return;
    }
    // Identifiers past the script range name nothing, however often they reduce to a valid index.
    if (id < kScriptIdBase || !Script_GetRecord(id - kScriptIdBase)) {
        Error_Raise("Trying to execute non-existing script.");
        return;
    }
    RValue answer = MakeUnset();
    ValueReleaseGuard guard{&answer};
    Script_Run(id, self, other, argc, &answer, args);
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, &answer);
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t id = CalleeOf(args);
    // The callee may release what it is given; the caller's own values stay intact.
    ArgumentCopies copies(args + 1, argc - 1);
    Dispatch(result, self, other, id, argc - 1, copies.data(), ErrorsName::Callee);
}

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const bool isArray = argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY;
    const ScriptArray* list = isArray ? args[1].arr : nullptr;
    int32_t n = list && list->items ? list->length : 0;
    int32_t offset = 0;
    if (argc >= 3) {
        offset = Arg_GetInt32(args, 2);
        if (offset < 0 || offset > n) {
            Error_Raise("array base offset %d is out of range 0..%d", offset, n);
            return;
        }
        n -= offset;
    }
    // A negative count passes no arguments at all.
    if (argc >= 4) n = std::max(0, std::min(n, Arg_GetInt32(args, 3)));
    if (argc >= 2 && !isArray) {
        Error_Raise("script_execute_ext : argument 2 is not an array");
        return;
    }
    const int32_t id = CalleeOf(args);
    ArgumentCopies copies(n > 0 ? list->items + offset : nullptr, n);
    Dispatch(result, self, other, id, n, copies.data(), ErrorsName::Caller);
}

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t id = Arg_GetRef(args, 0, REFTYPE_SCRIPT, Script_GetCount(), nullptr, true, true);
    Arg_ResultReal(result, id >= 0 && Script_IsValidId(id) ? 1 : 0);
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (const CScriptRef* method = MethodOf(&args[0])) {
        const int32_t id = method->compiled ? MethodFunctionIndex(method) : -1;
        if (id >= kScriptIdBase) RValue_AssignString(&result, Script_GetName(id));
        return;
    }
    const int32_t id = Arg_GetRef(args, 0, REFTYPE_SCRIPT, Script_GetCount(), nullptr, true, false);
    const char* name = "<unknown>";
    if (id < 0)
        name = "<undefined>";
    else if (id >= kScriptIdBase)
        name = Script_GetName(id);
    else if (const FunctionEntry* entry = Function_EntryAt(id))
        name = entry->name;
    RValue_AssignString(&result, name);
}

}  // namespace

void Resource_RegisterScriptBuiltins() {
    Function_Register("script_exists", F_ScriptExists, 1);
    Function_Register("script_get_name", F_ScriptGetName, 1);
    Function_Register("script_execute", F_ScriptExecute, -1);
    Function_Register("script_execute_ext", F_ScriptExecuteExt, -1);
}
