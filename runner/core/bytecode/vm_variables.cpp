// The instructions that move values between the value stack and variables: the places a push or a
// pop names (self, other, globals, locals, arguments, instances, containers, statics) and the
// deletion of members.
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
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"

bool IsNumberKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

// The value of a typed slot as a variable value; the slot's string record moves into it.
void SlotToValue(uint32_t type, uint8_t* p, bool keepInt64, RValue* out) {
    out->flags = 0;
    switch (type) {
        case VT_DOUBLE:
            ConstructValueReal(out, VM_Read<double>(p));
            return;
        case VT_FLOAT:
            ConstructValueReal(out, VM_Read<float>(p));
            return;
        case VT_INT32:
            ConstructValueReal(out, VM_Read<int32_t>(p));
            return;
        case VT_INT64:
            if (keepInt64)
                ConstructValueInt64(out, VM_Read<int64_t>(p));
            else
                ConstructValueReal(out, static_cast<double>(VM_Read<int64_t>(p)));
            return;
        case VT_BOOL:
            out->real = VM_Read<int32_t>(p) != 0 ? 1.0 : 0.0;
            out->kind = VALUE_BOOL;
            return;
        case VT_STRING:
            out->str = VM_Read<CountedString*>(p);
            out->kind = VALUE_STRING;
            return;
        case VT_VARIABLE:
            std::memcpy(static_cast<void*>(out), p, sizeof(RValue));
            return;
        default:
            VM_SetUndefined(out);
    }
}

// A name that was never assigned, as a script can catch it (a ReferenceError); where errors are
// suppressed the running code ends.
[[noreturn]] void ReferenceError(VMState* state, const char* text) {
    Exception_ThrowReferenceError(text);
    VM_Raise(state, "%s", text);
}

namespace {

// The reference of a push or pop of a variable: what it names and what it took from the stack.
struct VarRef {
    int32_t id = 0;
    int32_t index = ARRAY_INDEX_NONE;
    int32_t target = TARGET_SELF;
    uint32_t word = 0;
    bool fromStack = false;  // the target was an int32 on the stack
};

// Decodes the reference word and pops the index and target it takes; answers the new sp.
uint8_t* DecodeRef(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state, VarRef* ref) {
    const uint32_t r = VM_Read<uint32_t>(operand);
    ref->word = r;
    ref->id = static_cast<int32_t>(r & kRefIdMask);
    const bool takesIndex = (r & kRefNoIndex) == 0;
    if (takesIndex) {
        VM_Need(state, sp, 4);
        ref->index = VM_Read<int32_t>(sp);
        sp += 4;
    }
    if (r & kRefTargetInField) {
        ref->target = VMWord_Field(word);
    } else {
        VM_Need(state, sp, 4);
        ref->target = VM_Read<int32_t>(sp);
        ref->fromStack = true;
        sp += 4;
    }
    if (r & kRefAddIdBase) ref->target += kVariableIdBase;
    return sp;
}

// A target taken from the stack cannot be one that takes further values from the stack (the
// reader only knows those from the instruction), nor a delete that leaves a value.
bool TargetShapesStack(const VarRef& ref, bool deleting) {
    if (!ref.fromStack) return false;
    if (ref.target == TARGET_STACK || ref.target == TARGET_CONTAINER) return true;
    return deleting && (ref.target == TARGET_LOCAL || ref.target == TARGET_ARGUMENT);
}

// Why the running store failed, when the target said (null: no reason given).
const char* g_SetFailure = nullptr;

// The member name a container key gives; false for a key with no text form (unset, vectors,
// accessors, null, iterators), which would otherwise name the member "".
bool ContainerKeyText(const RValue* key, TextCursor* cursor) {
    switch (RValue_Kind(key)) {
        case VALUE_UNSET:
        case VALUE_VEC3:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
        case VALUE_NULL:
        case VALUE_ITERATOR:
            g_SetFailure = "could not convert array-style access key to a string";
            return false;
        default:
            RValue_AppendText(cursor, key);
            return true;
    }
}

// Removes a member: through the object's delete protocol when it has one, else its cell is unset.
void DeleteMember(KKObjectBase* object, int32_t id, const char* name) {
    if (!object) return;
    if (object->deletePropertyHook && name) {
        object->deletePropertyHook(object, nullptr, name, false);
        return;
    }
    RValue* cell = name && id < 0 ? object->FindMember(name) : object->FindMapMember(id);
    if (!cell) return;
    FreeValueIfCounted(cell);
    ConstructValueUnset(cell);
}

bool DeleteOnInstance(CInstance* instance, void* context) {
    const int32_t id = *static_cast<const int32_t*>(context);
    DeleteMember(Self_AsObject(instance), id, Variable_GetName(id));
    return true;
}

KKObjectBase* ObjectOf(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
}

// Argument variable ids: base + 1 is `argument`, base + 2 + k is `argument<k>`.
int32_t ArgumentBase() {
    static uint32_t generation = ~0u;
    static int32_t base = -1;
    if (generation != BuiltinVar_TableGeneration()) {
        generation = BuiltinVar_TableGeneration();
        base = BuiltinVar_FindIndex("argument_relative");
    }
    return base;
}

RValue* ArgumentSlot(VMState* state, int32_t id, int32_t index) {
    const int32_t base = ArgumentBase();
    if (base < 0) return nullptr;
    int32_t k = -1;
    if (id == base + 1)
        k = index == ARRAY_INDEX_NONE ? 0 : index;
    else if (id >= base + 2)
        k = id - base - 2;
    if (k < 0 || k >= state->argc) return nullptr;
    return &state->args[k];
}

const char* TargetName(VMState* state, int32_t target, int32_t id) {
    return Variable_GetTargetTypeName(VM_Self(state), VM_Other(state), target, id);
}

RValue* LocalMember(VMState* state, int32_t id, bool make) {
    if (!state->locals) return nullptr;
    return make ? state->locals->FindOrAddOwnMember(id) : state->locals->FindMapMember(id);
}

// A read through an undefined or unset target: undefined in the bad-reference mode, else the error;
// an unset target (a name never assigned) is a ReferenceError a script can catch as such.
bool UnresolvedTarget(VMState* state, const VarRef& ref, RValue* result, bool unset) {
    if (g_VMBadRefsIgnore) {
        VM_SetUndefined(result);
        return true;
    }
    char message[kErrorMessageSize];
    std::snprintf(message, sizeof(message), "Variable %s.%s(%d, %d) cannot be resolved.", "<undefined>",
                  Variable_GetName(ref.id), ref.id, ref.index);
    if (unset) Exception_ThrowReferenceError(message);
    Error_Raise("%s", message);
    VM_Abort(state);
}

// Argument k of the function `levels` scopes out: each function's locals are linked to the scope
// they were made in, and keep that function's arguments under "arguments".
RValue* CapturedArgument(VMState* state, int32_t levels, int32_t k) {
    KKObjectBase* scope = state->locals;
    for (int32_t i = 0; i < levels && scope; ++i) scope = scope->prototype;
    RValue* arguments = scope ? scope->FindMember("arguments") : nullptr;
    KKObjectBase* holder = arguments ? JS_ElementHolder(ValueAsObject(arguments)) : nullptr;
    if (!holder || k >= JS_ElementCount(holder)) {
        Error_Raise("Unable to find any instance for argument scope '%d / %d'", levels, k);
        VM_Abort(state);
    }
    return &holder->slotArray[k];
}

// Reads the variable into result (unset when it is not there); false when the read failed.
bool ReadVariable(VMState* state, const VarRef& ref, RValue* result, uint8_t* targetValue, uint8_t* key) {
    CInstance* self = VM_Self(state);
    switch (ref.target) {
        case TARGET_SELF:
        case TARGET_OTHER: {
            KKObjectBase* object = ref.target == TARGET_SELF ? state->self : state->other;
            if (!object) return false;
            return Variable_GetFromObject(object, ref.id, ref.index, result, false, false);
        }
        case TARGET_GLOBAL:
            return Variable_GetGlobal(ref.id, ref.index, result, false, false);
        case TARGET_BUILTIN:
        case TARGET_LOCAL_OR_SELF:
            if (ref.target == TARGET_LOCAL_OR_SELF && ref.id >= kVariableIdBase) {
                if (RValue* local = LocalMember(state, ref.id, false);
                    local && RValue_Kind(local) != VALUE_UNSET)
                    return Variable_GetIndexed(result, local, self, ref.index, false, false);
            }
            if (Variable_IsGlobal(ref.id)) return Variable_GetGlobal(ref.id, ref.index, result, false, false);
            if (ref.id >= BuiltinVar_InstanceCount() && ref.id < kVariableIdBuiltinLimit)
                return BuiltinVar_Read(self, ref.id, ref.index, result);
            if (!state->self) return false;
            return Variable_GetFromObject(state->self, ref.id, ref.index, result, false, false);
        case TARGET_LOCAL: {
            RValue* local = LocalMember(state, ref.id, true);
            if (!local) return false;
            if ((ref.word & kRefMakeArray) && RValue_Kind(local) != VALUE_ARRAY) {
                FreeValueIfCounted(local);
                local->arr = Array_Create();
                local->kind = VALUE_ARRAY;
                GC_WriteBarrier(state->locals, local->arr->holder);
            }
            return Variable_GetIndexed(result, local, self, ref.index, false, false);
        }
        case TARGET_STACK: {
            RValue* t = VM_Value(targetValue);
            const uint32_t kind = RValue_Kind(t);
            if (kind == VALUE_OBJECT || kind == VALUE_PTR)
                return t->obj && Variable_GetFromObject(t->obj, ref.id, ref.index, result, false, false);
            if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
                return UnresolvedTarget(state, ref, result, kind == VALUE_UNSET);
            const int32_t id = RValue_ToInt32(t);
            if (!Variable_GetFromInstanceTarget(id, ref.id, ref.index, result, false, false)) {
                if (g_InstanceNotFound) Error_Raise("Unable to find instance for object index %d", id);
                return false;
            }
            return true;
        }
        case TARGET_CONTAINER: {
            RValue* container = VM_Value(targetValue);
            RValue* k = VM_Value(key);
            const uint32_t kind = RValue_Kind(container);
            if (kind == VALUE_ARRAY)
                return Variable_GetIndexed(result, container, self, Real_TruncInt32(RValue_ToReal(k)), false,
                                           false);
            if (KKObjectBase* object = ObjectOf(container)) {
                // A script-made array object keeps its elements in a holder, not as members.
                if (object->className && std::strcmp(object->className, "Array") == 0)
                    return F_JS_Array_Get(container, k, result);
                TextCursor cursor;
                TextCursor_Init(&cursor, 32);
                RValue_AppendText(&cursor, k);
                RValue* member = object->FindMember(cursor.start ? cursor.start : "");
                TextCursor_Free(&cursor);
                if (!member) return true;
                FreeValueIfCounted(result);
                ConstructValueCopy(result, member);
                return true;
            }
            if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
                return UnresolvedTarget(state, ref, result, kind == VALUE_UNSET);
            const int32_t id = RValue_ToInt32(container);
            if (!Variable_GetFromInstanceTarget(id, ref.id, ref.index, result, false, false)) {
                Error_Raise("Unable to get object for index %d\n", id);
                VM_Abort(state);
            }
            return true;
        }
        case TARGET_ARGUMENT: {
            const int32_t k = ref.id & 0xFF;
            if (const int32_t levels = (ref.id >> 8) & 0xFF) {
                RValue* captured = CapturedArgument(state, levels, k);
                FreeValueIfCounted(result);
                ConstructValueCopy(result, captured);
                return true;
            }
            if (k >= state->argc) {
                VM_SetUndefined(result);
                return true;
            }
            FreeValueIfCounted(result);
            ConstructValueCopy(result, &state->args[k]);
            return true;
        }
        case TARGET_UNSET:
            return true;
        case TARGET_ARGUMENTS: {
            RValue* slot = ArgumentSlot(state, ref.id, ref.index);
            FreeValueIfCounted(result);
            if (slot)
                ConstructValueCopy(result, slot);
            else
                VM_SetUndefined(result);
            return true;
        }
        case TARGET_STATIC:
            if (!state->code) return false;
            return Variable_GetFromObject(state->code->GetStaticStruct(), ref.id, ref.index, result, false,
                                          false);
        case TARGET_NOONE:
            g_InstanceNotFound = true;
            return false;
        default:
            return Variable_GetFromNumericTarget(ref.target, ref.id, ref.index, result, false, false);
    }
}

// Stores value (which the caller still owns) into the variable; false when the store failed.
bool WriteVariable(VMState* state, const VarRef& ref, RValue* value, uint8_t* targetValue, uint8_t* key) {
    CInstance* self = VM_Self(state);
    if (ref.target >= 0) return Variable_SetOnInstances(ref.target, ref.id, ref.index, value);
    switch (ref.target) {
        case TARGET_SELF:
        case TARGET_OTHER: {
            KKObjectBase* object = ref.target == TARGET_SELF ? state->self : state->other;
            return object && Variable_SetOnObject(object, ref.id, ref.index, value);
        }
        case TARGET_GLOBAL: {
            WriteOwnerScope owner(g_GlobalObject);
            Variable_SetGlobal(ref.id, ref.index, value);
            return true;
        }
        case TARGET_BUILTIN:
        case TARGET_LOCAL_OR_SELF:
            if (Variable_IsGlobal(ref.id)) {
                WriteOwnerScope owner(g_GlobalObject);
                Variable_SetGlobal(ref.id, ref.index, value);
                return true;
            }
            if (ref.target == TARGET_BUILTIN && ref.id >= BuiltinVar_InstanceCount() &&
                ref.id < kVariableIdBuiltinLimit) {
                if (!BuiltinVar_Write(self, ref.id, ref.index, value)) {
                    const char* name = BuiltinVar_GetName(ref.id);
                    Error_Raise("unable to set built in variable %s\n", name ? name : "");
                    VM_Abort(state);
                }
                return true;
            }
            return state->self && Variable_SetOnObject(state->self, ref.id, ref.index, value);
        case TARGET_LOCAL: {
            RValue* local = LocalMember(state, ref.id, true);
            if (!local) return true;  // no locals object: the value is dropped
            WriteOwnerScope owner(state->locals);
            if (ref.index == ARRAY_INDEX_NONE) {
                AssignValue(local, value);
                if (KKObjectBase* object = ObjectOf(value)) GC_WriteBarrier(state->locals, object);
                if (RValue_Kind(value) == VALUE_ARRAY && value->arr)
                    GC_WriteBarrier(state->locals, value->arr->holder);
            } else {
                Array_SetElementInValue(local, value, self, ref.index);
            }
            return true;
        }
        case TARGET_STACK: {
            RValue* t = VM_Value(targetValue);
            const uint32_t kind = RValue_Kind(t);
            if (kind == VALUE_OBJECT || kind == VALUE_PTR)
                return t->obj && Variable_SetOnObject(t->obj, ref.id, ref.index, value);
            if (IsNumberKind(kind))
                return Variable_SetOnInstances(RValue_ToInt32(t), ref.id, ref.index, value);
            if (g_VMBadRefsIgnore) return true;
            Error_Raise("Variable %s.%s(%d, %d) cannot be resolved.", "<undefined>", Variable_GetName(ref.id),
                        ref.id, ref.index);
            VM_Abort(state);
        }
        case TARGET_CONTAINER: {
            RValue* container = VM_Value(targetValue);
            RValue* k = VM_Value(key);
            if (RValue_Kind(container) == VALUE_ARRAY) {
                Array_SetElementInValue(container, value, self, Real_TruncInt32(RValue_ToReal(k)));
                return true;
            }
            if (KKObjectBase* object = ObjectOf(container)) {
                TextCursor cursor;
                TextCursor_Init(&cursor, 32);
                RValue* member = ContainerKeyText(k, &cursor)
                                     ? object->FindOrAddMemberByName(cursor.start ? cursor.start : "")
                                     : nullptr;
                TextCursor_Free(&cursor);
                if (!member) return false;
                // An accessor member is written through its setter, never over.
                if (RValue_Kind(member) == VALUE_OBJECT && member->obj &&
                    member->obj->objectKind == OBJECT_KIND_PROPERTY_PAIR) {
                    F_JS_CallSetter(object, value, member->obj);
                    return true;
                }
                if (RValue_IsAccessorProperty(member)) {
                    Value_WriteThroughProperty(member, value, self, ARRAY_INDEX_NONE);
                    return true;
                }
                WriteOwnerScope owner(object);
                AssignValue(member, value);
                if (KKObjectBase* stored = ObjectOf(value)) GC_WriteBarrier(object, stored);
                if (RValue_Kind(value) == VALUE_ARRAY && value->arr)
                    GC_WriteBarrier(object, value->arr->holder);
                return true;
            }
            Error_Raise("Variable %s[%s](%d, %d) cannot be resolved.", "<undefined>",
                        Variable_GetName(ref.id), ref.id, ref.index);
            VM_Abort(state);
        }
        case TARGET_ARGUMENT: {
            const int32_t k = ref.id & 0xFF;
            if (const int32_t levels = (ref.id >> 8) & 0xFF) {
                AssignValue(CapturedArgument(state, levels, k), value);
                return true;
            }
            if (k >= state->argc) {
                Error_Raise("Unable to find any instance for argument scope '%d / %d'", (ref.id >> 8) & 0xFF,
                            k);
                VM_Abort(state);
            }
            AssignValue(&state->args[k], value);
            return true;
        }
        case TARGET_ARGUMENTS: {
            RValue* slot = ArgumentSlot(state, ref.id, ref.index);
            if (!slot) return false;
            AssignValue(slot, value);
            return true;
        }
        case TARGET_STATIC:
            return state->code &&
                   Variable_SetOnObject(state->code->GetStaticStruct(), ref.id, ref.index, value);
        default:
            VM_Raise(state, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.target,
                     Variable_GetName(ref.id));
    }
}

}  // namespace

// ---- push ---------------------------------------------------------------------------------

VM_HANDLER(DoPush) {
    switch (VMWord_Type1(word)) {
        case VT_DOUBLE:
        case VT_INT64:
            sp -= 8;
            std::memcpy(sp, operand, 8);
            return sp;
        case VT_FLOAT:
        case VT_INT32:
        case VT_BOOL:
            sp -= 4;
            std::memcpy(sp, operand, 4);
            return sp;
        case VT_STRING: {
            const char* text =
                g_VMHooks.stringTable ? g_VMHooks.stringTable(VM_Read<uint32_t>(operand)) : nullptr;
            sp -= 8;
            VM_Write(sp, text ? VM_NewStringRecord(text) : static_cast<CountedString*>(nullptr));
            return sp;
        }
        case VT_IMMEDIATE:
            sp -= 4;
            VM_Write(sp, static_cast<int32_t>(VMWord_Field(word)));
            return sp;
        case VT_DEBUG_STRING: {
            const char* text =
                g_VMHooks.debugString ? g_VMHooks.debugString(VM_Read<uint32_t>(operand)) : nullptr;
            sp -= 8;
            VM_Write(sp, text ? VM_NewStringRecord(text) : static_cast<CountedString*>(nullptr));
            return sp;
        }
        case VT_VARIABLE:
            break;
        default:
            VM_Raise(state, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", VMWord_Field(word), "", 0,
                     0);
    }
    VarRef ref;
    sp = DecodeRef(word, sp, operand, state, &ref);
    if (TargetShapesStack(ref, false))
        VM_Raise(state, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.target,
                 Variable_GetName(ref.id), ref.id, ref.index);
    uint8_t* targetValue = nullptr;
    uint8_t* key = nullptr;
    uint8_t* at;
    if (ref.target == TARGET_STACK) {
        VM_Need(state, sp, 16);
        targetValue = sp;
        at = sp;
    } else if (ref.target == TARGET_CONTAINER) {
        VM_Need(state, sp, 32);
        targetValue = sp;
        key = sp + 16;
        at = sp + 16;
    } else {
        at = sp - 16;
    }
    RValue result = MakeUnset();
    g_ArrayIndexError.raised = 0;
    g_InstanceNotFound = false;
    // A read that raises leaves no one to release the target and key it took from the stack.
    struct ReleaseOnThrow {
        uint8_t* target;
        uint8_t* key;
        bool armed = true;
        ~ReleaseOnThrow() {
            if (!armed) return;
            if (target) FreeValueIfCounted(VM_Value(target));
            if (key) FreeValueIfCounted(VM_Value(key));
        }
    } release{targetValue, key};
    const bool ok = ReadVariable(state, ref, &result, targetValue, key);
    release.armed = false;
    if (targetValue) {
        FreeValueIfCounted(VM_Value(targetValue));
        if (key) FreeValueIfCounted(VM_Value(key));
    }
    if (RValue_Kind(&result) == VALUE_UNSET) {
        if (ref.target == TARGET_LOCAL)
            VM_Raise(state, "local variable %s(%d) not set before reading it.", Variable_GetName(ref.id),
                     ref.id);
        VM_Raise(state, "Variable %s.%s(%d, %d) not set before reading it.",
                 TargetName(state, ref.target, ref.id), Variable_GetName(ref.id), ref.id, ref.index);
    }
    if (!ok) {
        FreeValueIfCounted(&result);
        if (g_ArrayIndexError.raised)
            VM_Raise(state, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, ref.target, Variable_GetName(ref.id),
                     ref.id, ref.index);
        if (g_InstanceNotFound)
            VM_Raise(state, "Unable to find any instance for object index '%d' name '%s'", ref.target,
                     TargetName(state, ref.target, ref.id));
        VM_Raise(state, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.target,
                 Variable_GetName(ref.id), ref.id, ref.index);
    }
    std::memcpy(at, static_cast<void*>(&result), sizeof(RValue));
    return at;
}

VM_HANDLER(DoPushLocal) {
    (void)word;
    const int32_t id = static_cast<int32_t>(VM_Read<uint32_t>(operand) & kRefIdMask);
    RValue* member = LocalMember(state, id, false);
    if (!member || RValue_Kind(member) == VALUE_UNSET)
        VM_Raise(state, "local variable %s(%d) not set before reading it.", Variable_GetName(id), id);
    sp -= 16;
    RValue* v = VM_Value(sp);
    ConstructValueCopy(v, member);
    return sp;
}

VM_HANDLER(DoPushGlobal) {
    (void)word;
    const int32_t id = static_cast<int32_t>(VM_Read<uint32_t>(operand) & kRefIdMask);
    RValue* member = g_GlobalObject ? g_GlobalObject->FindMapMember(id) : nullptr;
    if (!member || RValue_Kind(member) == VALUE_UNSET)
        VM_Raise(state, "global variable name '%s' index (%d) not set before reading it.",
                 Variable_GetName(id), id);
    sp -= 16;
    ConstructValueCopy(VM_Value(sp), member);
    return sp;
}

VM_HANDLER(DoPushBuiltin) {
    (void)word;
    const int32_t index = static_cast<int32_t>(VM_Read<uint32_t>(operand) & kRefIdMask);
    if (index >= BuiltinVar_Count())
        VM_Raise(state, "DoPushBuiltin :: variable index is out of range %d max is %d", index,
                 BuiltinVar_Count());
    RValue result;
    result.flags = 0;
    result.bits = 0;
    result.kind = VALUE_REAL;
    BuiltinVar_Read(nullptr, index, ARRAY_INDEX_NONE, &result);
    sp -= 16;
    std::memcpy(sp, static_cast<void*>(&result), sizeof(RValue));
    return sp;
}

VM_HANDLER(DoPushImmediate) {
    (void)operand;
    (void)state;
    sp -= 4;
    VM_Write(sp, static_cast<int32_t>(VMWord_Field(word)));
    return sp;
}

// ---- pop ----------------------------------------------------------------------------------

namespace {

// The delete form of a pop: the target is told to remove the variable. A local or an argument leaves
// a bool value: whether the local was undefined (an argument: false).
uint8_t* DeleteVariable(VMState* state, const VarRef& ref, uint8_t* targetValue, uint8_t* key, uint8_t* sp) {
    struct ReleaseTargets {
        uint8_t* target;
        uint8_t* key;
        ~ReleaseTargets() {
            if (target) VM_Release(VM_Value(target));
            if (key) VM_Release(VM_Value(key));
        }
    } release{targetValue, key};
    const char* name = Variable_GetName(ref.id);
    if (ref.target == TARGET_LOCAL || ref.target == TARGET_ARGUMENT) {
        bool undefined = false;
        if (ref.target == TARGET_LOCAL) {
            RValue* local = LocalMember(state, ref.id, false);
            undefined = state->locals && (!local || RValue_Kind(local) == VALUE_UNDEFINED ||
                                          RValue_Kind(local) == VALUE_UNSET);
        }
        sp -= 16;
        RValue* out = VM_Value(sp);
        *out = MakeBool(undefined ? 1 : 0);
        return sp;
    }
    if (ref.target >= 0) {
        const VariableWorld& world = Variable_World();
        int32_t id = ref.id;
        if (ref.target >= kVariableIdBase) {
            if (CInstance* instance = world.findInstance ? world.findInstance(ref.target) : nullptr)
                DeleteOnInstance(instance, &id);
        } else if (world.forEachObjectInstance) {
            world.forEachObjectInstance(ref.target, ObjectInstanceLists::OwnThenChanged, DeleteOnInstance,
                                        &id);
        }
        return sp;
    }
    switch (ref.target) {
        case TARGET_SELF:
        case TARGET_OTHER:
            DeleteMember(ref.target == TARGET_SELF ? state->self : state->other, ref.id, name);
            return sp;
        case TARGET_GLOBAL:
            DeleteMember(g_GlobalObject, ref.id, name);
            return sp;
        case TARGET_BUILTIN:
        case TARGET_LOCAL_OR_SELF:
            if (Variable_IsGlobal(ref.id))
                DeleteMember(g_GlobalObject, ref.id, name);
            else if (ref.id >= BuiltinVar_InstanceCount() && ref.id < kVariableIdBuiltinLimit)
                VM_Raise(state, "Cannot find variable to delete");
            else
                DeleteMember(state->self, ref.id, name);
            return sp;
        case TARGET_STACK:
        case TARGET_CONTAINER: {
            RValue* t = VM_Value(targetValue);
            const uint32_t kind = RValue_Kind(t);
            if (kind == VALUE_UNSET) ReferenceError(state, "Cannot find variable to delete");
            if (kind == VALUE_UNDEFINED) VM_Raise(state, "Cannot find variable to delete");
            if (KKObjectBase* object = kind == VALUE_OBJECT || kind == VALUE_PTR ? t->obj : nullptr) {
                if (ref.target == TARGET_STACK) {
                    DeleteMember(object, ref.id, name);
                } else {
                    TextCursor cursor;
                    TextCursor_Init(&cursor, 32);
                    g_SetFailure = nullptr;
                    const bool named = ContainerKeyText(VM_Value(key), &cursor);
                    if (named) DeleteMember(object, -1, cursor.start ? cursor.start : "");
                    TextCursor_Free(&cursor);
                    if (!named)
                        VM_Raise(state, "Pop :: Execution Error - Variable set failed %s. %s", name, g_SetFailure);
                }
            } else if (kind == VALUE_ARRAY && ref.target == TARGET_CONTAINER) {
                // An element cannot be removed: it becomes undefined.
                RValue undefined;
                VM_SetUndefined(&undefined);
                Array_SetElementInValue(t, &undefined, VM_Self(state),
                                        Real_TruncInt32(RValue_ToReal(VM_Value(key))));
            } else if (IsNumberKind(kind) && ref.target == TARGET_STACK) {
                VarRef instances = ref;
                instances.target = RValue_ToInt32(t);
                if (instances.target >= 0) return DeleteVariable(state, instances, nullptr, nullptr, sp);
            }
            return sp;
        }
        case TARGET_STATIC:
            if (state->code) DeleteMember(state->code->GetStaticStruct(), ref.id, name);
            return sp;
        default:
            VM_Raise(state, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.target,
                     name);
    }
}

}  // namespace

VM_HANDLER(DoPop) {
    const uint32_t form = VMWord_Type1(word), valueType = VMWord_Type2(word);
    if (form == VT_IMMEDIATE) {
        // The shuffle: the top s bytes move e bytes down the stack, then sp moves by m.
        const uint32_t s = valueType <= VT_STRING ? VMType_SlotSize(valueType) : 0;
        const int32_t e = static_cast<int8_t>(word & 0xFF) * 4;
        const int32_t m = static_cast<int8_t>((word >> 8) & 0xFF) * 4;
        if (e < 0 || m < 0) VM_Raise(state, "Pop :: Execution Error - Instruction malformed");
        VM_Need(state, sp, s + static_cast<size_t>(e));
        uint8_t saved[16];
        std::memcpy(saved, sp, s);
        std::memmove(sp, sp + s, static_cast<size_t>(e));
        std::memcpy(sp + e, saved, s);
        VM_Need(state, sp, static_cast<size_t>(m));
        return sp + m;
    }
    if (form != VT_INT32 && form != VT_VARIABLE)
        VM_Raise(state, "Pop :: Execution Error - Instruction malformed");
    if (!(word & kVMOperandFlag)) VM_Raise(state, "Pop :: Execution Error - Instruction malformed");
    if (valueType == VT_FLOAT || valueType == VT_DEBUG_STRING || (valueType > VT_UNSET) ||
        (form == VT_INT32 && valueType >= VT_DELETE))
        VM_Raise(state, "Pop :: Execution Engine");
    RValue value;
    VarRef ref;
    uint8_t* targetValue = nullptr;
    uint8_t* key = nullptr;
    if (form == VT_INT32) {
        const uint32_t size = VMType_SlotSize(valueType);
        VM_Need(state, sp, size);
        SlotToValue(valueType, sp, false, &value);
        sp += size;
        sp = DecodeRef(word, sp, operand, state, &ref);
        if (TargetShapesStack(ref, false)) FreeValueIfCounted(&value);
    } else {
        sp = DecodeRef(word, sp, operand, state, &ref);
    }
    if (TargetShapesStack(ref, form == VT_VARIABLE && valueType == VT_DELETE))
        VM_Raise(state, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.target,
                 Variable_GetName(ref.id));
    if (ref.target == TARGET_STACK) {
        VM_Need(state, sp, 16);
        targetValue = sp;
        sp += 16;
    } else if (ref.target == TARGET_CONTAINER) {
        VM_Need(state, sp, 32);
        targetValue = sp;
        key = sp + 16;
        sp += 32;
    }
    if (form == VT_VARIABLE) {
        if (valueType == VT_DELETE) return DeleteVariable(state, ref, targetValue, key, sp);
        if (valueType == VT_UNSET) {
            value = MakeUnset();
        } else {
            const uint32_t size = VMType_SlotSize(valueType);
            VM_Need(state, sp, size);
            SlotToValue(valueType, sp, true, &value);
            sp += size;
        }
    }
    ValueReleaseGuard releaseValue{&value};
    if (ref.word & kRefMakeArray) value.flags &= ~2u;
    g_ArrayIndexError.raised = 0;
    g_SetFailure = nullptr;
    const bool ok = WriteVariable(state, ref, &value, targetValue, key);
    if (targetValue) {
        VM_Release(VM_Value(targetValue));
        if (key) VM_Release(VM_Value(key));
    }
    if (!ok) {
        if (g_ArrayIndexError.raised)
            VM_Raise(state, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, ref.target, Variable_GetName(ref.id),
                     ref.id, ref.index);
        if (g_SetFailure)
            VM_Raise(state, "Pop :: Execution Error - Variable set failed %s. %s", Variable_GetName(ref.id),
                     g_SetFailure);
        VM_Raise(state, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 Variable_GetName(ref.id));
    }
    return sp;
}

VM_HANDLER(DoPopLocal) {
    return DoPop(word, sp, operand, state);
}

VM_HANDLER(DoPopNull) {
    if (VMWord_IsBreak(word)) return DoBreak(word, sp, operand, state);
    const uint32_t type = VMWord_Type1(word);
    const uint32_t size = VMType_SlotSize(type);
    VM_Need(state, sp, size);
    if (type == VT_STRING) {
        if (auto* s = VM_Read<CountedString*>(sp)) ReleaseStringRecord(s);
    } else if (type == VT_VARIABLE) {
        RValue* v = VM_Value(sp);
        if (RValue_Kind(v) == VALUE_UNSET) ReferenceError(state, "DoPopNull : Could not find variable");
        FreeValueIfCounted(v);
    }
    return sp + size;
}
