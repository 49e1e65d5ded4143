// The instructions that call functions (built-ins, scripts, function values with their bound
// arguments) and return from them.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/call/call.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"

namespace {

// Places the result of a call in the slot of the deepest argument (pushed when there is none).
uint8_t* PlaceResult(uint8_t* sp, int32_t argc, RValue* result) {
    uint8_t* at = sp + 16 * argc - 16;
    std::memcpy(at, static_cast<void*>(result), sizeof(RValue));
    return at;
}

void ReleaseArguments(uint8_t* sp, int32_t argc) {
    for (int32_t i = 0; i < argc; ++i) VM_Release(VM_Value(sp + 16 * i));
}

// Releases the arguments of a native call (and what its result holds) when the call leaves by an
// exception: nothing else owns them then.
class NativeCallGuard {
  public:
    NativeCallGuard(uint8_t* sp, int32_t argc, RValue* result) : sp_(sp), argc_(argc), result_(result) {}
    ~NativeCallGuard() {
        if (done_) return;
        ReleaseArguments(sp_, argc_);
        FreeValueIfCounted(result_);
    }
    NativeCallGuard(const NativeCallGuard&) = delete;
    NativeCallGuard& operator=(const NativeCallGuard&) = delete;
    void Done() { done_ = true; }

  private:
    uint8_t* sp_;
    int32_t argc_;
    RValue* result_;
    bool done_ = false;
};

// Restores the current built-in entry and the stack-trace chain on every exit.
class BuiltinCallScope {
  public:
    BuiltinCallScope(const FunctionEntry* entry) : saved_(Function_GetCurrentEntry()) {
        Function_SetCurrentEntry(entry);
        PushStackFrame(&frame_, entry->name, -1);
    }
    ~BuiltinCallScope() {
        PopStackFrame(&frame_);
        Function_SetCurrentEntry(saved_);
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

  private:
    const FunctionEntry* saved_;
    StackTraceFrame frame_;
};

uint8_t* CallBuiltin(int32_t id, int32_t argc, uint8_t* sp, VMState* state) {
    const FunctionEntry* entry = Function_EntryAt(id);
    if (!entry || !entry->implementation) VM_Raise(state, "DoCall :: Execution Engine type error");
    RValue result;
    VM_SetUndefined(&result);
    state->callHeight = static_cast<int32_t>(state->stackBlock + state->stackSize - (sp + 16 * argc));
    {
        NativeCallGuard guard(sp, argc, &result);
        ProfileScope section(PROFILE_BUILTIN, id);
        BuiltinCallScope scope(entry);
        // Fewer arguments than the built-in's registered count: the slots past them would be other
        // values of the stack, so it reads padded copies; what it leaves in the given ones goes back.
        Function_CallPadded(entry, entry->implementation, result, VM_Self(state), VM_Other(state), argc,
                            VM_Value(sp));
        guard.Done();
    }
    g_CurrentVMState = state;
    ReleaseArguments(sp, argc);
    return PlaceResult(sp, argc, &result);
}

std::vector<RValue*> Pointers(uint8_t* sp, int32_t argc) {
    std::vector<RValue*> out(static_cast<size_t>(argc));
    for (int32_t i = 0; i < argc; ++i) out[static_cast<size_t>(i)] = VM_Value(sp + 16 * i);
    return out;
}

uint8_t* CallById(int32_t id, int32_t argc, uint8_t* sp, VMState* state) {
    VM_Need(state, sp, static_cast<size_t>(argc) * 16);
    if (id == 499999) {
        if (argc < 1) VM_Raise(state, "DoCall :: Execution Engine type error");
        const int32_t target = RValue_ToInt32(VM_Value(sp));
        VM_Release(VM_Value(sp));
        sp += 16;
        --argc;
        id = target;
        if (id >= 0 && id < kFunctionIdScriptBase) return CallBuiltin(id, argc, sp, state);
        if (id < kFunctionIdScriptBase || id >= kFunctionIdExtensionBase || id == 499999)
            VM_Raise(state, "attempting to call invalid function with script index %d", id);
    }
    if (id >= 0 && id < kFunctionIdScriptBase) return CallBuiltin(id, argc, sp, state);
    if (id >= kFunctionIdExtensionBase) {
        RValue result;
        VM_SetUndefined(&result);
        std::vector<RValue*> pointers = Pointers(sp, argc);
        NativeCallGuard guard(sp, argc, &result);
        Extension_CallByIndex(VM_Self(state), VM_Other(state), result, argc, id, pointers.data());
        guard.Done();
        g_CurrentVMState = state;
        ReleaseArguments(sp, argc);
        return PlaceResult(sp, argc, &result);
    }
    CScript* script = Script_GetRecord(id - kFunctionIdScriptBase);
    if (!script) VM_Raise(state, "call to non-existent script\n");
    if (script->code) return VM_CallScript(script, argc, sp, state, nullptr);
    if (!script->compiledEntry || !script->compiledEntry->function)
        VM_Raise(state, "call to non-existent script\n");
    RValue result;
    VM_SetUndefined(&result);
    std::vector<RValue*> pointers = Pointers(sp, argc);
    NativeCallGuard guard(sp, argc, &result);
    script->compiledEntry->function(VM_Self(state), VM_Other(state), &result, argc,
                                    argc ? pointers.data() : nullptr);
    guard.Done();
    g_CurrentVMState = state;
    ReleaseArguments(sp, argc);
    return PlaceResult(sp, argc, &result);
}

// The function a value call names: a method value as it is; a built-in index or an existing
// script's id (a number, or a script reference) as a new unbound method value in made. Null when
// the value names nothing callable.
RValue* CallTarget(VMState* state, RValue* function, RValue* made) {
    const uint32_t kind = RValue_Kind(function);
    const bool scriptRef = kind == VALUE_REF && static_cast<int32_t>(function->i64 >> 32) == REFTYPE_SCRIPT;
    if (scriptRef || (IsNumberKind(kind) && kind != VALUE_REF)) {
        const int32_t id = RValue_ToInt32(function);
        const bool named = (id >= 0 && id < Function_Count()) ||
                           (id >= kFunctionIdScriptBase && Script_GetRecord(id - kFunctionIdScriptBase));
        if (!named || !Method_CreateForFunctionId(id, made))
            VM_Raise(state, "attempting to call invalid function with script index %d", id);
        return made;
    }
    return kind == VALUE_OBJECT && Object_IsMethod(function->obj) ? function : nullptr;
}

// Puts a bound method's "[[BoundArgs]]" in front of the count arguments at sp; answers the new sp.
uint8_t* PrependBoundArguments(VMState* state, CScriptRef* method, uint8_t* sp, int32_t* argc) {
    const RValue* bound = method->FindMember("[[BoundArgs]]");
    const int32_t n = bound && RValue_Kind(bound) == VALUE_ARRAY && bound->arr ? bound->arr->length : 0;
    if (n <= 0) return sp;
    while (sp - state->stackBlock < 16 * static_cast<ptrdiff_t>(n) + 1024) sp = GrowStackBlock(sp, state);
    sp -= 16 * n;
    for (int32_t i = 0; i < n; ++i) ConstructValueCopy(VM_Value(sp + 16 * i), &bound->arr->items[i]);
    *argc += n;
    return sp;
}

// A call through a function value: the function on top, the self to use below it, then the
// arguments. A bytecode function runs in this interpreter, on a frame of its own.
uint8_t* CallValue(int32_t argc, uint8_t* sp, VMState* state) {
    VM_Need(state, sp, 32 + static_cast<size_t>(argc) * 16);
    RValue function = *VM_Value(sp);
    RValue selfValue = *VM_Value(sp + 16);
    ValueReleaseGuard releaseFunction{&function};
    ValueReleaseGuard releaseSelf{&selfValue};
    sp += 32;
    if (RValue_Kind(&function) == VALUE_UNSET) ReferenceError(state, "Invalid callv target");
    RValue made = MakeUnset();
    ValueReleaseGuard releaseMade{&made};
    RValue* callee = CallTarget(state, &function, &made);
    if (!callee) {
        if (!g_VMBadRefsIgnore) VM_Raise(state, "Invalid callv target #2");
        // Ignored: the call gives undefined and its arguments go, as a call would leave them.
        RValue result;
        VM_SetUndefined(&result);
        ReleaseArguments(sp, argc);
        return PlaceResult(sp, argc, &result);
    }
    auto* method = static_cast<CScriptRef*>(callee->obj);
    KKObjectBase* bound = RValue_Kind(&method->boundSelf) == VALUE_OBJECT ? method->boundSelf.obj : nullptr;
    CInstance* self = VM_Self(state);
    const uint32_t selfKind = RValue_Kind(&selfValue);
    if (bound) {
        self = Object_AsSelf(bound);
        sp = PrependBoundArguments(state, method, sp, &argc);
    } else if ((selfKind == VALUE_OBJECT || selfKind == VALUE_PTR) && selfValue.obj) {
        self = Object_AsSelf(selfValue.obj);
    } else if (selfKind == VALUE_REF) {
        const VariableWorld& world = Variable_World();
        CInstance* found = world.findInstance ? world.findInstance(RValue_ToInt32(&selfValue)) : nullptr;
        if (!found) VM_Raise(state, "Unable to get object for index %d\n", RValue_ToInt32(&selfValue));
        self = found;
    }
    if (method->script && method->script->code) {
        CCode* code = method->script->code;
        // The function's locals see the struct it is bound to (and what that captured) as their
        // scope; flag bit 1 leaves them to the collector, bit 2 runs without any.
        KKObjectBase* locals = nullptr;
        if (!(code->flags & CODE_FLAG_NO_LOCALS) && code->codeBuffer) {
            locals = Locals_Create(code->localsCount);
            if (locals && bound) {
                locals->prototype = bound;
                GC_WriteBarrier(locals, bound);
            }
        }
        const RValue* length = method->staticStruct ? method->staticStruct->FindMember("length") : nullptr;
        const int32_t declared = length && RValue_Kind(length) != VALUE_UNSET ? RValue_ToInt32(length) : 0;
        return VM_CallCode(code, argc, sp, state, locals, (code->flags & CODE_FLAG_KEEP_LOCALS) != 0,
                           declared, Self_AsObject(self));
    }
    if (!method->compiled && !method->builtin) VM_Raise(state, "Invalid callv target #1");
    RValue result;
    VM_SetUndefined(&result);
    NativeCallGuard guard(sp, argc, &result);
    Method_Invoke(self, VM_Other(state), &result, method, argc, VM_Value(sp));
    guard.Done();
    g_CurrentVMState = state;
    ReleaseArguments(sp, argc);
    return PlaceResult(sp, argc, &result);
}

}  // namespace

// ---- calls and returns ----------------------------------------------------------------------

VM_HANDLER(DoCall) {
    const int32_t argc = static_cast<int32_t>(word & 0xFFFF);
    const uint32_t type = VMWord_Type1(word);
    if (type == VT_INT32 && (word & kVMOperandFlag))
        return CallById(VM_Read<int32_t>(operand), argc, sp, state);
    if (type == VT_VARIABLE) return CallValue(argc, sp, state);
    VM_Raise(state, "DoCall :: Execution Engine type error");
}

VM_HANDLER(DoCallScript) {
    return CallById(VM_Read<int32_t>(operand), static_cast<int32_t>(word & 0xFFFF), sp, state);
}

VM_HANDLER(DoCallBuiltin) {
    const int32_t argc = static_cast<int32_t>(word & 0xFFFF);
    VM_Need(state, sp, static_cast<size_t>(argc) * 16);
    return CallBuiltin(VM_Read<int32_t>(operand), argc, sp, state);
}

VM_HANDLER(DoRet) {
    (void)operand;
    const uint32_t type = VMWord_Type1(word);
    RValue value;
    uint32_t size = 0;
    if (type == VT_IMMEDIATE) {
        VM_SetUndefined(&value);
    } else {
        size = VMType_SlotSize(type);
        if (size == 0) {
            VM_SetUndefined(&value);
        } else {
            VM_Need(state, sp, size);
            SlotToValue(type, sp, true, &value);
        }
    }
    sp += size;
    if (state->callDepth <= 0) {
        sp -= 16;
        std::memcpy(sp, static_cast<void*>(&value), sizeof(RValue));
        state->pc = state->codeSize;
        state->returned = true;
        return sp;
    }
    uint8_t* above = VM_PopFrame(sp, state);
    uint8_t* at = above - 16;
    std::memcpy(at, static_cast<void*>(&value), sizeof(RValue));
    return at;
}

VM_HANDLER(DoExit) {
    (void)word;
    (void)operand;
    if (state->callDepth <= 0) {
        state->pc = state->codeSize;
        return sp;
    }
    uint8_t* above = VM_PopFrame(sp, state);
    uint8_t* at = above - 16;
    VM_SetUndefined(VM_Value(at));
    return at;
}
