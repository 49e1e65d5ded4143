#include "runner/debug/bytecode_listing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/error/console.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/varnames.h"

namespace {

void AppendSpaces(TextBuffer* b, int32_t* column, int32_t until) {
    while (*column < until) {
        TextBuffer_AppendFormat(b, " ");
        ++*column;
    }
}

template <typename T>
T ReadAt(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

}  // namespace

int32_t TextBuffer_AppendFormat(TextBuffer* buffer, const char* format, ...) {
    char scratch[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(scratch, sizeof(scratch), format, args);
    va_end(args);
    if (n < 0) return 0;
    const auto len = static_cast<uint32_t>(std::min<int>(n, static_cast<int>(sizeof(scratch)) - 1));
    if (buffer->capacity < buffer->length + 1 || buffer->capacity - buffer->length - 1 < len + 1) {
        const uint32_t needed = buffer->length + len + 2;
        const auto grown = std::max<uint32_t>(buffer->capacity + buffer->capacity / 2, needed + needed / 2);
        auto* text = static_cast<char*>(std::realloc(buffer->text, grown));
        if (!text) return 0;
        buffer->text = text;
        buffer->capacity = grown;
    }
    std::memcpy(buffer->text + buffer->length, scratch, len);
    buffer->length += len;
    buffer->text[buffer->length] = 0;
    return static_cast<int32_t>(len);
}

void TextBuffer_Free(TextBuffer* buffer) {
    std::free(buffer->text);
    buffer->text = nullptr;
    buffer->capacity = buffer->length = 0;
}

uint32_t VM_OperandSize(uint32_t type) {
    switch (type) {
        case 0:
        case 3:
            return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}

const char* VM_TypeSuffix(uint32_t type) {
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    return kSuffixes[type & 0xF];
}

const char* VM_OpcodeName(uint32_t opcode, uint32_t word) {
    switch (opcode) {
        case 5: return "popv";
        case 7: return "conv";
        case 8: return "mul";
        case 9: return "div";
        case 10: return "rem";
        case 11: return "mod";
        case 12: return "add";
        case 13: return "sub";
        case 14: return "and";
        case 15: return "or";
        case 16: return "xor";
        case 17: return "neg";
        case 18: return "not";
        case 19: return "shl";
        case 20: return "shr";
        case 21: return "set";
        case 69: return "pop";
        case 128: return "pushv";
        case 132: return "push.i";
        case 134: return "dup";
        case 153:
        case 217: return "call";
        case 156: return "ret";
        case 157: return "exit";
        case 158: return "popz";
        case 182: return "b";
        case 183: return "bt";
        case 184: return "bf";
        case 186: return "pushenv";
        case 187: return "popenv";
        case 192: return "push";
        case 193: return "push.l";
        case 194: return "push.g";
        case 195: return "push.b";
        case 255:
            switch (static_cast<int16_t>(word & 0xFFFF)) {
                case -11: return "pushref";
                case -10: return "isnullish";
                case -9: return "restorearef";
                case -8: return "savearef";
                case -7: return "setstatic";
                case -6: return "isstaticok";
                case -5: return "setowner";
                case -4: return "pushac";
                case -3: return "popaf";
                case -2: return "pushaf";
                case -1: return "chkindex";
                default: return "break";
            }
        default: return "unknown";
    }
}

std::string VM_InstructionText(const uint8_t* code, uint32_t length, uint32_t offset, uint32_t* next) {
    TextBuffer b;
    *next = length;
    if (!code || offset + 4 > length) return {};
    const uint32_t word = ReadAt<uint32_t>(code + offset);
    const uint32_t opcode = word >> 24, t1 = (word >> 16) & 0xF, t2 = (word >> 20) & 0xF;
    const bool hasOperand = (word & 0x40000000u) != 0;
    const uint32_t size = 4 + (hasOperand ? VM_OperandSize(t1) : 0);
    // An operand cut off by the end is not read.
    const bool whole = size <= length - offset;
    const uint32_t shown = whole ? size : length - offset;
    TextBuffer_AppendFormat(&b, "[%08x] %08x : ", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code + offset)),
                            offset);
    int32_t column = 11;
    for (uint32_t i = 0; i < shown; ++i) {
        TextBuffer_AppendFormat(&b, "%02x", code[offset + i]);
        column += 2;
    }
    AppendSpaces(&b, &column, 36);
    const char* name = VM_OpcodeName(opcode, word);
    TextBuffer_AppendFormat(&b, "%s", name);
    column += static_cast<int32_t>(std::strlen(name));
    if ((opcode & 0xA0) == 0x80) {
        TextBuffer_AppendFormat(&b, "%s", VM_TypeSuffix(t1));
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        TextBuffer_AppendFormat(&b, "%s%s", VM_TypeSuffix(t1), VM_TypeSuffix(t2));
        column += 4;
    }
    AppendSpaces(&b, &column, 46);
    const uint8_t* operand = code + offset + 4;
    if (opcode == 132) {
        TextBuffer_AppendFormat(&b, "%d", static_cast<int16_t>(word & 0xFFFF));
    } else if (hasOperand && whole) {
        switch (t1) {
            case 0: TextBuffer_AppendFormat(&b, "%f", ReadAt<double>(operand)); break;
            case 1: TextBuffer_AppendFormat(&b, "%f", static_cast<double>(ReadAt<float>(operand))); break;
            case 2: {
                const int32_t v = ReadAt<int32_t>(operand);
                const FunctionEntry* entry = opcode == 217 && v >= 0 && v < 100000 ? Function_EntryAt(v) : nullptr;
                if (entry && entry->name)
                    TextBuffer_AppendFormat(&b, "%s", entry->name);
                else
                    TextBuffer_AppendFormat(&b, "%d", v);
                break;
            }
            case 3: TextBuffer_AppendFormat(&b, "%" PRId64, ReadAt<int64_t>(operand)); break;
            case 4: TextBuffer_AppendFormat(&b, "%s", ReadAt<uint32_t>(operand) == 1 ? "true" : "false"); break;
            case 5: {
                const uint32_t v = ReadAt<uint32_t>(operand);
                const char* var = (v & (1u << 29)) ? Variable_GetName(static_cast<int32_t>(v & 0x7FFFFFF)) : nullptr;
                TextBuffer_AppendFormat(&b, "$%s$", var ? var : "unknown");
                break;
            }
            case 6: {
                const char* text =
                    g_VMHooks.stringTable ? g_VMHooks.stringTable(ReadAt<uint32_t>(operand)) : nullptr;
                TextBuffer_AppendFormat(&b, "\"%s\"", text ? text : "");
                break;
            }
            case 7: {
                // The running watch expression's own strings; the index word is read only when the
                // code holds it.
                const bool held = uint64_t{offset} + 8 <= length;
                const char* text = held && g_VMHooks.debugString
                                       ? g_VMHooks.debugString(ReadAt<uint32_t>(operand))
                                       : nullptr;
                TextBuffer_AppendFormat(&b, "\"%s\"", text ? text : "");
                break;
            }
            case 15: TextBuffer_AppendFormat(&b, "%d", static_cast<int16_t>(word & 0xFFFF)); break;
            default: break;
        }
    } else if (opcode & 0x20) {
        const int32_t words = static_cast<int32_t>(word << 9) >> 9;
        TextBuffer_AppendFormat(&b, "0x%08x", static_cast<uint32_t>(static_cast<int64_t>(offset) + 4 * int64_t{words}));
    }
    TextBuffer_AppendFormat(&b, "\n");
    std::string line = b.text ? b.text : "";
    TextBuffer_Free(&b);
    *next = whole ? offset + size : length;
    return line;
}

uint32_t VM_ListInstruction(const char*, const uint8_t* code, uint32_t length, uint32_t offset, tagIConsole* console) {
    uint32_t next = length;
    const std::string line = VM_InstructionText(code, length, offset, &next);
    if (console && !line.empty()) console->Output("%s", line.c_str());
    return next;
}

void VM_ListCode(const char* label, const VMBuffer* buffer, tagIConsole* console) {
    if (!buffer || !buffer->data || buffer->size <= 0) return;
    const auto length = static_cast<uint32_t>(buffer->size);
    for (uint32_t at = 0; at < length;) at = VM_ListInstruction(label, buffer->data, length, at, console);
}
