// The opcode table, and the instructions that duplicate and branch, run with blocks, and the
// extended operations of the break instruction.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/call/call.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/call/with.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/value/array_element.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"

const VMHandler g_VMOpcodeHandlers[kVMOpcodeCount] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoPopNull,
};

// ---- dup ----------------------------------------------------------------------------------

VM_HANDLER(DoDup) {
    (void)operand;
    const uint32_t type = (word >> 16) & 0xFF;
    if (type > VT_STRING) return sp;
    const uint32_t size = VMType_SlotSize(type);
    if (word & 0x8000u) {
        const uint32_t n = word & 0x7FF, m = (word >> 11) & 0xF;
        if (type != VT_INT32 && type != VT_VARIABLE) {
            Error_Raise("Argument type %d currently unhandled by DoDup swap mode", static_cast<int>(type));
            return sp;
        }
        const size_t top = size * n, next = size * m;
        VM_Need(state, sp, top + next);
        std::vector<uint8_t> saved(sp, sp + top);
        std::memmove(sp, sp + top, next);
        std::memcpy(sp + next, saved.data(), top);
        return sp;
    }
    const uint32_t n = (word & 0x7FFF) + 1;
    const size_t bytes = size_t{size} * n;
    VM_Need(state, sp, bytes);
    while (sp - state->stackBlock < static_cast<ptrdiff_t>(bytes) + 1024) sp = GrowStackBlock(sp, state);
    uint8_t* out = sp - bytes;
    std::memcpy(out, sp, bytes);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* slot = out + size_t{size} * i;
        if (type == VT_VARIABLE) {
            RValue* v = VM_Value(slot);
            if (RValue_IsCounted(v)) CopyValue(v, VM_Value(sp + size_t{size} * i));
        } else if (type == VT_STRING) {
            auto* s = VM_Read<CountedString*>(slot);
            VM_Write(slot, s ? VM_NewStringRecord(s->text ? s->text : "") : s);
        }
    }
    return out;
}

// ---- branches -----------------------------------------------------------------------------

namespace {

uint32_t g_branchCount = 0;

void BranchTo(VMState* state, int32_t offsetWords) {
    if ((++g_branchCount & 4095) == 0 && g_VMHooks.branchPump) g_VMHooks.branchPump();
    VM_Jump(state, state->current + offsetWords * 4);
}

}  // namespace

VM_HANDLER(DoBranch) {
    (void)operand;
    BranchTo(state, VMWord_BranchOffset(word));
    return sp;
}

VM_HANDLER(DoBranchTrue) {
    (void)operand;
    VM_Need(state, sp, 4);
    if (VM_Read<int32_t>(sp) != 0) BranchTo(state, VMWord_BranchOffset(word));
    return sp + 4;
}

VM_HANDLER(DoBranchFalse) {
    (void)operand;
    VM_Need(state, sp, 4);
    if (VM_Read<int32_t>(sp) == 0) BranchTo(state, VMWord_BranchOffset(word));
    return sp + 4;
}

// ---- with ---------------------------------------------------------------------------------

namespace {

// The with frame on the value stack: the iterator (owned) and a marker.
struct WithFrame {
    WithIterator* it;
    uint64_t marker;
};
static_assert(sizeof(WithFrame) == 16, "with frame layout");
constexpr uint64_t kWithMarker = 0x57495448u;

}  // namespace

namespace {

// Whether the running with block takes its target value from the stack: the reader and the machine
// both tell that from the instruction before it (the word a breakpoint covers counts).
bool WithOverStackValue(const VMState* state) {
    const uint32_t at = static_cast<uint32_t>(state->current);
    return VM_WithOverStackValue(
        state->bytecode, at, [state](uint32_t w) { return state->indexMap[w] >= 0; },
        [state](uint32_t o) {
            const uint8_t* address = state->bytecode + o;
            return g_VMDebugger.originalWord ? g_VMDebugger.originalWord(address)
                                             : VM_Read<uint32_t>(address);
        });
}

}  // namespace

VM_HANDLER(DoPushEnv) {
    (void)operand;
    // Undefined until a stack value moves in, so the guard never releases what it does not own.
    RValue target;
    VM_SetUndefined(&target);
    ValueReleaseGuard releaseTarget{&target};
    if (word & (1u << 23)) {
        VM_Need(state, sp, 16);
        const RValue* top = VM_Value(sp);
        if (RValue_Kind(top) != VALUE_OBJECT || !top->obj) VM_Raise(state, "FOo");
        std::memcpy(static_cast<void*>(&target), sp, sizeof(RValue));
        sp += 16;
    } else {
        VM_Need(state, sp, 4);
        const int32_t id = VM_Read<int32_t>(sp);
        sp += 4;
        if (id == TARGET_LOCAL) VM_Raise(state, "Cannot use local in with statement");
        if (id == TARGET_GLOBAL) VM_Raise(state, "Cannot use global in with statement");
        if (id == TARGET_STACK && !WithOverStackValue(state)) {
            Error_Raise("invalid with reference");
            VM_Abort(state);
        }
        if (id == TARGET_STACK) {
            VM_Need(state, sp, 16);
            std::memcpy(static_cast<void*>(&target), sp, sizeof(RValue));
            sp += 16;
            const uint32_t kind = RValue_Kind(&target);
            if (!IsNumberKind(kind) && kind != VALUE_OBJECT && kind != VALUE_UNDEFINED) {
                Error_Raise("invalid with reference");
                VM_Abort(state);
            }
        } else {
            ConstructValueReal(&target, id);
        }
    }
    auto* it = new WithIterator();
    CInstance* self = VM_Self(state);
    CInstance* other = VM_Other(state);
    int32_t count;
    try {
        count = With_Begin(it, &self, &other, &target);
    } catch (...) {
        delete it;
        throw;
    }
    if (count <= 0) {
        DiscardWithIterator(it);
        delete it;
        // Nothing to visit: straight past the matching pop.
        VM_Jump(state, state->current + VMWord_BranchOffset(word) * 4 + 4);
        return sp;
    }
    if (count == 2 && it->list && it->list[1]) {
        // Two instances are visited in list order; three or more from the end backwards.
        std::swap(self, it->list[1]);
    }
    state->self = Self_AsObject(self);
    state->other = Self_AsObject(other);
    sp -= 16;
    VM_Write(sp, WithFrame{it, kWithMarker});
    state->withs.emplace_back(static_cast<int32_t>(state->stackBlock + state->stackSize - sp), it);
    return sp;
}

VM_HANDLER(DoPopEnv) {
    (void)operand;
    VM_Need(state, sp, 16);
    const auto frame = VM_Read<WithFrame>(sp);
    if (frame.marker != kWithMarker || !frame.it)
        VM_Raise(state, "Execution Error - with block end without its start");
    CInstance* self = VM_Self(state);
    CInstance* other = VM_Other(state);
    const bool early = ((word >> 16) & 0xFF) == 0xF0;
    if (!early && With_Next(frame.it, &self)) {
        state->self = Self_AsObject(self);
        VM_Jump(state, state->current + VMWord_BranchOffset(word) * 4);
        return sp;
    }
    With_End(frame.it, &self, &other);
    for (auto w = state->withs.end(); w != state->withs.begin();)
        if ((--w)->second == frame.it) {
            state->withs.erase(w);
            break;
        }
    delete frame.it;
    state->self = Self_AsObject(self);
    state->other = Self_AsObject(other);
    return sp + 16;
}

// ---- break --------------------------------------------------------------------------------

namespace {

// The element an element reference names, checked again: the array may have shrunk since.
RValue* ElementOf(VMState* state, const RValue* slot) {
    ScriptArray* arr = slot->arr;
    const int32_t index = static_cast<int32_t>(slot->flags);
    if (!arr || index < 0 || index >= arr->length)
        VM_Raise(state, "Variable Index [%d] out of range [%d]", index, arr ? arr->length : 0);
    return &arr->items[index];
}

// Pops the int32 index of an element operation; answers the value it indexes: the slot below, or
// the element an element reference there names.
RValue* IndexedContainer(VMState* state, uint8_t** sp, int32_t* index, bool* element) {
    VM_Need(state, *sp, 20);
    *index = VM_Read<int32_t>(*sp);
    *sp += 4;
    RValue* slot = VM_Value(*sp);
    *element = RValue_Kind(slot) == VALUE_VM_ELEMENT;
    return *element ? ElementOf(state, slot) : slot;
}

}  // namespace

VM_HANDLER(DoBreak) {
    const int32_t op = VMWord_Field(word);
    switch (op) {
        case 0: {
            // A breakpoint: the link decides whether to hold the game and puts the saved word back;
            // the original instruction then runs and the breakpoints are patched in again.
            const uint8_t* at = state->bytecode + state->current;
            if (g_VMDebugger.breakpointHit) g_VMDebugger.breakpointHit(at);
            g_CurrentVMState = state;
            const uint32_t original = VM_Read<uint32_t>(at);
            if (VMWord_IsBreak(original) && VMWord_Field(original) == 0)
                VM_Raise(state, "Unhandled break instruction %08x", 0u);
            state->pc = state->current + 4 + static_cast<int32_t>(VMWord_OperandSize(original));
            uint8_t* result = VM_HandlerFor(original, at + 4)(original, sp, at + 4, state);
            g_CurrentVMState = state;
            if (g_VMDebugger.rearm) g_VMDebugger.rearm();
            return result;
        }
        case -1: {
            VM_Need(state, sp, 4);
            const int32_t index = VM_Read<int32_t>(sp);
            if (index < 0) VM_Raise(state, "Array index must be positive");
            if (index >= 32000) VM_Raise(state, "Array index must be < %d", 32000);
            return sp;
        }
        case -2: {
            int32_t index;
            bool element;
            RValue* container = IndexedContainer(state, &sp, &index, &element);
            RValue result = MakeUnset();
            g_ArrayIndexError.raised = 0;
            const bool ok = Variable_GetIndexed(&result, container, VM_Self(state), index, false, false);
            const int32_t length =
                RValue_Kind(container) == VALUE_ARRAY && container->arr ? container->arr->length : 0;
            if (!ok || RValue_Kind(&result) == VALUE_UNSET) {
                FreeValueIfCounted(&result);
                VM_Raise(state, "Variable Index [%d] out of range [%d]", index, length);
            }
            if (!element) FreeValueIfCounted(container);
            std::memcpy(sp, static_cast<void*>(&result), sizeof(RValue));
            return sp;
        }
        case -3: {
            VM_Need(state, sp, 36);
            const int32_t index = VM_Read<int32_t>(sp);
            RValue* slot = VM_Value(sp + 4);
            RValue value = *VM_Value(sp + 20);
            ValueReleaseGuard releaseValue{&value};
            sp += 36;
            if (RValue_Kind(slot) != VALUE_VM_ELEMENT) VM_Raise(state, "Array setup incorrect");
            RValue* element = ElementOf(state, slot);
            ScriptArray* holder = slot->arr;
            WriteOwnerScope owner(holder->holder);
            Array_SetElementInValue(element, &value, VM_Self(state), index);
            return sp;
        }
        case -4: {
            int32_t index;
            bool element;
            RValue* container = IndexedContainer(state, &sp, &index, &element);
            RValue* slot = VM_Value(sp);
            if (RValue_Kind(container) != VALUE_ARRAY) VM_Raise(state, "variable is not an array");
            ScriptArray* arr = container->arr;
            if (!arr || index < 0)
                VM_Raise(state, "Variable Index [%d] out of range [%d]", index, arr ? arr->length : 0);
            RValue* cell = Array_GrowForElement(arr, index);
            if (!cell) VM_Raise(state, "Variable Index [%d] out of range [%d]", index, arr->length);
            if (RValue_Kind(cell) != VALUE_ARRAY || !cell->arr) {
                FreeValueIfCounted(cell);
                cell->flags = 0;
                cell->kind = VALUE_ARRAY;
                cell->arr = Array_Create();
                cell->arr->ownerStamp = g_CurrentArrayOwner;
                GC_WriteBarrier(arr->holder, cell->arr->holder);
            }
            // The stack's copy of the outer array goes; the array lives in its variable.
            if (!element) FreeValueIfCounted(slot);
            slot->arr = arr;
            slot->flags = static_cast<uint32_t>(index);
            slot->kind = VALUE_VM_ELEMENT;
            return sp;
        }
        case -5:
            VM_Need(state, sp, 4);
            g_CurrentArrayOwner = VM_Read<int32_t>(sp);
            return sp + 4;
        case -6: {
            KKObjectBase* statics = state->code ? state->code->GetStaticStruct() : nullptr;
            RValue* mark = statics ? statics->FindMember("__initialised") : nullptr;
            sp -= 4;
            VM_Write(sp,
                     static_cast<int32_t>(mark && RValue_Kind(mark) != VALUE_UNSET && RValue_ToBool(mark)));
            return sp;
        }
        case -7:
            if (KKObjectBase* statics = state->code ? state->code->GetStaticStruct() : nullptr)
                statics->AddNumber("__initialised", 1.0, 0);
            return sp;
        case -8:
        case -9:
            return sp;
        case -10: {
            VM_Need(state, sp, 16);
            const RValue* v = VM_Value(sp);
            const uint32_t kind = RValue_Kind(v);
            const bool nullish =
                kind == VALUE_UNDEFINED || kind == VALUE_NULL || (kind == VALUE_PTR && !v->ptr);
            sp -= 4;
            VM_Write(sp, static_cast<int32_t>(nullish));
            return sp;
        }
        case -11: {
            const uint32_t d = (word & kVMOperandFlag) ? VM_Read<uint32_t>(operand) : 0;
            const uint32_t top = d >> 24;
            sp -= 16;
            RValue* v = VM_Value(sp);
            v->flags = 0;
            const int32_t type = top == 14 ? REFTYPE_INSTANCE : static_cast<int32_t>(0x1000000 + top);
            v->i64 = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32 |
                                          (d & 0xFFFFFF));
            v->kind = VALUE_REF;
            return sp;
        }
        default:
            VM_Raise(state, "Unhandled break instruction %08x", static_cast<unsigned>(word & 0xFFFF));
    }
}
