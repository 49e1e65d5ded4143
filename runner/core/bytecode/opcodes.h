// The bytecode instruction format: opcodes, type codes, the fields of an instruction word and the
// operand sizes. Shared by the machine, its reader and the data-file builder's assembler.
#pragma once

#include <cstdint>

enum VMOpcode : uint32_t {
    OP_PUSH = 0,
    OP_PUSHLOC = 1,
    OP_PUSHGLB = 2,
    OP_PUSHBLTN = 3,
    OP_PUSHI = 4,
    OP_POP = 5,
    OP_DUP = 6,
    OP_CONV = 7,
    OP_MUL = 8,
    OP_DIV = 9,
    OP_REM = 10,
    OP_MOD = 11,
    OP_ADD = 12,
    OP_SUB = 13,
    OP_AND = 14,
    OP_OR = 15,
    OP_XOR = 16,
    OP_NEG = 17,
    OP_NOT = 18,
    OP_SHL = 19,
    OP_SHR = 20,
    OP_SET = 21,
    OP_B = 22,
    OP_BT = 23,
    OP_BF = 24,
    OP_CALL = 25,
    OP_PUSHENV = 26,
    OP_POPENV = 27,
    OP_RET = 28,
    OP_EXIT = 29,
    OP_POPZ = 30,
    OP_POPZ2 = 31,  // also the break instruction when the top byte is 0xFF
};
constexpr uint32_t kVMOpcodeCount = 32;

enum VMType : uint32_t {
    VT_DOUBLE = 0,
    VT_FLOAT = 1,
    VT_INT32 = 2,
    VT_INT64 = 3,
    VT_BOOL = 4,
    VT_VARIABLE = 5,
    VT_STRING = 6,
    VT_DEBUG_STRING = 7,
    VT_DELETE = 8,  // pop: remove the variable
    VT_UNSET = 9,   // pop: store an unset value
    VT_RESOLVED_REF = 10,
    VT_IMMEDIATE = 15,
};

// Comparison kinds of the set instruction (bits 8 to 11).
enum VMCompare : uint32_t { CMP_LT = 1, CMP_LE = 2, CMP_EQ = 3, CMP_NE = 4, CMP_GE = 5, CMP_GT = 6 };

// Targets of variable references and with blocks.
enum VMTarget : int32_t {
    TARGET_SELF = -1,
    TARGET_OTHER = -2,
    TARGET_ALL = -3,
    TARGET_NOONE = -4,
    TARGET_GLOBAL = -5,
    TARGET_BUILTIN = -6,
    TARGET_LOCAL = -7,
    TARGET_LOCAL_OR_SELF = -8,
    TARGET_STACK = -9,
    TARGET_CONTAINER = -10,
    TARGET_ARGUMENT = -13,
    TARGET_UNSET = -14,
    TARGET_ARGUMENTS = -15,
    TARGET_STATIC = -16,
};

// Variable reference word (operand of a push or pop of a variable).
constexpr uint32_t kRefIdMask = 0x07FFFFFFu;
constexpr uint32_t kRefMakeArray = 1u << 28;
constexpr uint32_t kRefTargetInField = 1u << 29;
constexpr uint32_t kRefAddIdBase = 1u << 30;
constexpr uint32_t kRefNoIndex = 1u << 31;

constexpr uint32_t kVMOperandFlag = 1u << 30;
constexpr uint32_t kVMCallFrameGuard = 0xAABBCCDDu;

inline uint32_t VMWord_Opcode(uint32_t word) {
    return (word >> 24) & 0x1F;
}
inline uint32_t VMWord_Type1(uint32_t word) {
    return (word >> 16) & 0xF;
}
inline uint32_t VMWord_Type2(uint32_t word) {
    return (word >> 20) & 0xF;
}
inline int32_t VMWord_Field(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}
inline bool VMWord_IsBreak(uint32_t word) {
    return (word >> 24) == 0xFF;
}
// Signed word offset of branches and with blocks (bits 0 to 22).
inline int32_t VMWord_BranchOffset(uint32_t word) {
    return static_cast<int32_t>(word << 9) >> 9;
}
// Bytes of operand following the word.
inline uint32_t VMWord_OperandSize(uint32_t word) {
    if ((word & kVMOperandFlag) == 0) return 0;
    const uint32_t t = VMWord_Type1(word);
    if (t == VT_DOUBLE || t == VT_INT64) return 8;
    return t <= VT_DEBUG_STRING ? 4 : 0;
}
// The top byte a compiler writes for a handler: its index and operand flag, which are all the machine
// reads, with the bits it does not read (29 and 31) set as the listing's opcode table names them.
inline uint32_t VMWord_TopByte(uint32_t opcode, bool operand) {
    static constexpr uint8_t kPlain[32] = {0x80, 0xC1, 0xC2, 0xC3, 0x84, 0x05, 0x86, 0x07, 0x08, 0x09, 0x0A,
                                           0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                           0xB6, 0xB7, 0xB8, 0x99, 0xBA, 0xBB, 0x9C, 0x9D, 0x9E, 0x9F};
    const uint32_t top = kPlain[opcode & 0x1F];
    return operand ? (top | 0x40) : (top & ~0x40u);
}
inline uint32_t VMWord_Make(uint32_t opcode, uint32_t type1, uint32_t type2, uint32_t field, bool operand) {
    return VMWord_TopByte(opcode, operand) << 24 | (type2 & 0xF) << 20 | (type1 & 0xF) << 16 | (field & 0xFFFF) |
           (operand ? kVMOperandFlag : 0);
}
// Slot size of a type code on the value stack; 0 for codes that take no slot.
inline uint32_t VMType_SlotSize(uint32_t type) {
    switch (type) {
        case VT_DOUBLE:
        case VT_INT64:
        case VT_STRING:
            return 8;
        case VT_FLOAT:
        case VT_INT32:
        case VT_BOOL:
            return 4;
        case VT_VARIABLE:
            return 16;
        default:
            return 0;
    }
}
