// What the machine's parts share: the handlers of the opcode table and the helpers that read and
// write typed slots of the value stack.
#pragma once

#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/error/error.h"

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoPopLocal);
VM_HANDLER(DoDup);
VM_HANDLER(DoConv);
VM_HANDLER(DoConvIntToVar);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoCallScript);
VM_HANDLER(DoCallBuiltin);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoBreak);

extern const VMHandler g_VMOpcodeHandlers[kVMOpcodeCount];

// Shared by the instruction files (vm_variables.cpp).
// Whether a value kind is a number (real, int32, int64, bool or reference).
bool IsNumberKind(uint32_t kind);
// The value of a typed slot as a variable value; the slot's string record moves into it.
void SlotToValue(uint32_t type, uint8_t* p, bool keepInt64, RValue* out);
// A name that was never assigned, as a script can catch it (a ReferenceError).
[[noreturn]] void ReferenceError(VMState* state, const char* text);

// ---- typed slots --------------------------------------------------------------------------

template <typename T>
inline T VM_Read(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T>
inline void VM_Write(uint8_t* p, const T& v) {
    std::memcpy(p, &v, sizeof(T));
}
inline RValue* VM_Value(uint8_t* p) {
    return reinterpret_cast<RValue*>(p);
}

// The lowest address above which the running function may not pop: its call frame.
inline uint8_t* VM_Floor(const VMState* state) {
    return reinterpret_cast<uint8_t*>(state->frame);
}
// The machine's error (VM_Error) that never comes back: when raising returns, the run ends.
[[noreturn]] void VM_Raise(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Moves the stack into a block 16 KB larger; answers the moved stack pointer.
uint8_t* GrowStackBlock(uint8_t* sp, VMState* s);

// Raises the machine's error when fewer than bytes lie between sp and the floor.
void VM_Underflow(VMState* state);
inline void VM_Need(VMState* state, const uint8_t* sp, size_t bytes) {
    if (static_cast<size_t>(VM_Floor(state) - sp) < bytes) VM_Underflow(state);
}

inline void VM_SetUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}
// Frees what a value slot holds and leaves it undefined.
inline void VM_Release(RValue* v) {
    FreeValueIfCounted(v);
    VM_SetUndefined(v);
}

// The current self and other as the variable layer takes them.
inline CInstance* VM_Self(const VMState* state) {
    return reinterpret_cast<CInstance*>(state->self);
}
inline CInstance* VM_Other(const VMState* state) {
    return reinterpret_cast<CInstance*>(state->other);
}

// A counted string value of text (count 1).
inline void VM_MakeString(RValue* v, const char* text) {
    v->flags = 0;
    RValue_InitString(v, text ? text : "");
}
// The two-operand arithmetic and bitwise operators.
inline bool VM_IsBinaryOperator(uint32_t opcode) {
    return (opcode >= OP_MUL && opcode <= OP_XOR) || opcode == OP_SHL || opcode == OP_SHR;
}
// The type code of what a binary operator leaves for two typed slots (below, top), -1 when the
// pair always fails; an operand that is a variable always leaves a variable.
int32_t VM_OperatorResultType(uint32_t opcode, uint32_t below, uint32_t top);
// The slot a nested element store works through (break -4 makes it, -2, -3 and -4 take it): the
// array and the element's index, never a raw address, so a store made after the array changed size
// still lands inside it. The kind is the machine's own and no variable ever holds it.
constexpr uint32_t VALUE_VM_ELEMENT = 0x00FFFFF0u;

// Whether the instruction before the one at `at` pushes the constant target -9 (a value on the
// stack): a with block over a stack value is written that way, so that the reader and the machine
// both tell from the code alone whether the block takes that value. isStart(word index) answers
// whether an instruction starts at a word; wordAt reads an instruction word.
template <typename IsStart, typename WordAt>
bool VM_WithOverStackValue(const uint8_t* code, uint32_t at, IsStart isStart, WordAt wordAt) {
    uint32_t prev;
    if (at >= 4 && isStart((at - 4) / 4))
        prev = at - 4;
    else if (at >= 8 && isStart((at - 8) / 4))
        prev = at - 8;
    else
        return false;
    const uint32_t w = wordAt(prev);
    if (VMWord_IsBreak(w) || VMWord_OperandSize(w) != at - prev - 4) return false;
    const uint32_t op = VMWord_Opcode(w), t = VMWord_Type1(w);
    if (op == OP_PUSHI || (op == OP_PUSH && t == VT_IMMEDIATE)) return VMWord_Field(w) == TARGET_STACK;
    if (op == OP_PUSH && t == VT_INT32) return VM_Read<int32_t>(code + prev + 4) == TARGET_STACK;
    return false;
}

// A new string slot (a record pointer) holding a copy of text.
CountedString* VM_NewStringRecord(const char* text);
