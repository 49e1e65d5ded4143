// The reader's check of a bytecode entry before it may run: every instruction lies whole inside the
// entry, every jump lands on an instruction, and every variable, function and constant it names
// exists in the loaded game.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/function/function.h"
#include "runner/core/script/script.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"

namespace {

bool Fail(std::string* why, uint32_t at, const char* format, long long a = 0) {
    char text[160];
    char detail[120];
    std::snprintf(detail, sizeof(detail), format, a);
    std::snprintf(text, sizeof(text), "instruction at %u: %s", at, detail);
    if (why) *why = text;
    return false;
}

bool VariableIdValid(int32_t id, const VMLimits& limits) {
    if (id >= 0 && id < limits.builtinVariableCount) return true;
    return id >= kVariableIdBase && id - kVariableIdBase < limits.namedVariableCount;
}

bool FunctionIdValid(int32_t id, int32_t argc, const VMLimits& limits) {
    if (id >= 0 && id < limits.builtinFunctionCount) return true;
    if (id == 499999) return argc >= 1;
    if (id >= kFunctionIdScriptBase && id < kFunctionIdExtensionBase)
        return id - kFunctionIdScriptBase < limits.scriptCount;
    return id >= kFunctionIdExtensionBase;
}

bool TypedSlot(uint32_t type) {
    return VMType_SlotSize(type) != 0;
}

// The reference word of a push or pop of a variable.
bool CheckReference(uint32_t word, uint32_t ref, uint32_t at, const VMLimits& limits, std::string* why) {
    const int32_t id = static_cast<int32_t>(ref & kRefIdMask);
    int32_t target = (ref & kRefTargetInField) ? VMWord_Field(word) : TARGET_SELF;
    if (ref & kRefAddIdBase) target += kVariableIdBase;
    if ((ref & kRefTargetInField) && target < TARGET_STATIC)
        return Fail(why, at, "unknown target %lld", target);
    const bool namesVariable =
        !(ref & kRefTargetInField) || (target != TARGET_ARGUMENT && target != TARGET_UNSET);
    if (namesVariable && !VariableIdValid(id, limits)) return Fail(why, at, "unknown variable id %lld", id);
    return true;
}

}  // namespace

bool VM_VerifyBytecode(const uint8_t* code, uint32_t length, uint32_t start, const VMLimits& limits,
                       std::string* why) {
    if (length == 0) return true;
    if (!code) return Fail(why, 0, "no bytecode");
    if (length % 4 != 0) return Fail(why, length & ~3u, "the entry ends inside an instruction word");
    std::vector<uint8_t> starts(length / 4 + 1, 0);
    for (uint32_t at = 0; at < length;) {
        if (length - at < 4) return Fail(why, at, "the entry ends inside an instruction word");
        const uint32_t word = VM_Read<uint32_t>(code + at);
        const uint32_t size = VMWord_OperandSize(word);
        if (length - at - 4 < size) return Fail(why, at, "the operand runs past the end");
        starts[at / 4] = 1;
        at += 4 + size;
    }
    starts[length / 4] = 1;
    if (start > length || !starts[start / 4] || start % 4)
        return Fail(why, start, "the entry starts inside an instruction");
    auto landsOn = [&](uint32_t at, int32_t offsetWords, bool allowEnd) {
        const int64_t target = static_cast<int64_t>(at) + int64_t{offsetWords} * 4;
        if (target < 0 || target > length) return false;
        if (target == length) return allowEnd;
        return starts[static_cast<size_t>(target / 4)] != 0;
    };
    for (uint32_t at = 0; at < length;) {
        const uint32_t word = VM_Read<uint32_t>(code + at);
        const uint32_t size = VMWord_OperandSize(word);
        const bool hasOperand = (word & kVMOperandFlag) != 0;
        const uint32_t operand = size >= 4 ? VM_Read<uint32_t>(code + at + 4) : 0;
        const uint32_t t1 = VMWord_Type1(word), t2 = VMWord_Type2(word);
        const uint32_t op = VMWord_Opcode(word);
        if (VMWord_IsBreak(word)) {
            const int32_t sub = VMWord_Field(word);
            if (sub > -1 || sub < -11)
                return Fail(why, at, "unknown break operation %lld", sub);
            if (sub == -11 && !(hasOperand && t1 == VT_INT32))
                return Fail(why, at, "reference push without its operand");
            at += 4 + size;
            continue;
        }
        if (VM_IsBinaryOperator(op) && (!TypedSlot(t1) || !TypedSlot(t2)))
            return Fail(why, at, "operator on types %lld", (t2 << 4) | t1);
        switch (op) {
            case OP_PUSH:
                if ((t1 == VT_DEBUG_STRING && !limits.debugStrings) || (t1 > VT_DEBUG_STRING && t1 != VT_IMMEDIATE))
                    return Fail(why, at, "push of type %lld", t1);
                if (t1 == VT_DEBUG_STRING && operand >= limits.debugStringCount)
                    return Fail(why, at, "expression string %lld is not in the table", operand);
                if (t1 != VT_IMMEDIATE && !hasOperand) return Fail(why, at, "push without its operand");
                if (t1 == VT_STRING && operand >= limits.stringCount)
                    return Fail(why, at, "string %lld is not in the string table", operand);
                if (t1 == VT_VARIABLE && !CheckReference(word, operand, at, limits, why)) return false;
                break;
            case OP_PUSHLOC:
            case OP_PUSHGLB:
            case OP_PUSHBLTN: {
                if (!hasOperand || size != 4) return Fail(why, at, "variable push without its reference");
                const int32_t id = static_cast<int32_t>(operand & kRefIdMask);
                if (op == OP_PUSHBLTN ? id >= limits.builtinVariableCount : !VariableIdValid(id, limits))
                    return Fail(why, at, "unknown variable id %lld", id);
                break;
            }
            case OP_POP:
                if (t1 == VT_IMMEDIATE) break;
                if ((t1 != VT_INT32 && t1 != VT_VARIABLE) || !hasOperand)
                    return Fail(why, at, "malformed store");
                if (t2 == VT_FLOAT || t2 == VT_DEBUG_STRING || t2 > VT_UNSET ||
                    (t1 == VT_INT32 && t2 >= VT_DELETE))
                    return Fail(why, at, "store of type %lld", t2);
                if (!CheckReference(word, operand, at, limits, why)) return false;
                break;
            case OP_CONV:
                if (!TypedSlot(t1) || !TypedSlot(t2))
                    return Fail(why, at, "operator on types %lld", (t2 << 4) | t1);
                break;
            case OP_SET: {
                const uint32_t kind = (word >> 8) & 0xF;
                if (!TypedSlot(t1) || !TypedSlot(t2) || kind < CMP_LT || kind > CMP_GT)
                    return Fail(why, at, "malformed comparison");
                break;
            }
            case OP_B:
            case OP_BT:
            case OP_BF:
                if (!landsOn(at, VMWord_BranchOffset(word), true))
                    return Fail(why, at, "branch to %lld, which is not an instruction",
                                static_cast<long long>(at) + VMWord_BranchOffset(word) * 4LL);
                break;
            case OP_CALL:
                if (t1 == VT_INT32 && hasOperand) {
                    if (!FunctionIdValid(static_cast<int32_t>(operand), static_cast<int32_t>(word & 0xFFFF),
                                         limits))
                        return Fail(why, at, "call of unknown function %lld", static_cast<int32_t>(operand));
                } else if (t1 != VT_VARIABLE) {
                    return Fail(why, at, "malformed call");
                }
                break;
            case OP_PUSHENV: {
                const int64_t end = static_cast<int64_t>(at) + int64_t{VMWord_BranchOffset(word)} * 4;
                if (!landsOn(at, VMWord_BranchOffset(word), false) ||
                    VMWord_Opcode(VM_Read<uint32_t>(code + end)) != OP_POPENV)
                    return Fail(why, at, "with block without its end");
                break;
            }
            case OP_POPENV:
                if (((word >> 16) & 0xFF) != 0xF0 && !landsOn(at, VMWord_BranchOffset(word), false))
                    return Fail(why, at, "with block end jumping to %lld",
                                static_cast<long long>(at) + VMWord_BranchOffset(word) * 4LL);
                break;
            default:
                break;
        }
        at += 4 + size;
    }
    return VM_TypeCheckBytecode(code, length, start, starts, limits, why);
}

VMLimits VM_RuntimeLimits(uint32_t stringCount) {
    VMLimits limits;
    limits.builtinFunctionCount = Function_Count();
    limits.scriptCount = Script_GetCount();
    limits.stringCount = stringCount;
    limits.builtinVariableCount = BuiltinVar_Count();
    limits.namedVariableCount = std::max(Variable_InstanceNameCount(), Variable_GlobalNameCount());
    int32_t id = -1;
    if (Function_FindIdByName("@@try_hook@@", &id)) limits.tryHookFunction = id;
    return limits;
}
