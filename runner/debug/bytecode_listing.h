// Bytecode as readable text, one instruction a line, on a console (the -vmtrace listing).
#pragma once

#include <cstdint>
#include <string>

class VMBuffer;
class tagIConsole;

// A growable text that formatted pieces are appended to.
struct TextBuffer {
    char* text = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;
};
int32_t TextBuffer_AppendFormat(TextBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TextBuffer_Free(TextBuffer* buffer);

uint32_t VM_OperandSize(uint32_t type);
const char* VM_OpcodeName(uint32_t opcode, uint32_t word);
const char* VM_TypeSuffix(uint32_t type);
// Lists the instruction at offset of code (length bytes) and answers the offset of the next one. An
// instruction whose operand would run past the end lists what is there and ends the listing.
uint32_t VM_ListInstruction(const char* label, const uint8_t* code, uint32_t length, uint32_t offset,
                            tagIConsole* console);
void VM_ListCode(const char* label, const VMBuffer* buffer, tagIConsole* console);
// The line VM_ListInstruction prints, without printing it.
std::string VM_InstructionText(const uint8_t* code, uint32_t length, uint32_t offset, uint32_t* next);
