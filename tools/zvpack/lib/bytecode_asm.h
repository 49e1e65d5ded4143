// The bytecode assembler: a text form of the machine's instructions, one a line, with labels, turned
// into the bytes of a CODE entry and back; and the writer of bytecode entries with the FUNC and VARI
// references that bind their names at load.
//
// clang-format off
//   ; comment                  label:
//   push.i 5    push.i @label (its byte offset)    push.d 1.5    push.l 7    push.b 1
//   push.s "text"    push.e -3 (the 16-bit field)    pushi 7
//   push.v self.hp    push.v global.score    push.v local.n    push.v 0.hp (object 0)
//   push.v self.list[] (index from the stack)
//   pop.v.i self.hp (form, value type)    pop.e.v 2 0 (shuffle e m)
//   add.i.v (type of the top slot, then of the one below)    conv.i.v (from, to)    cmp.v.v lt
//   b label    bt label    bf label    call.i name 2    call.i #123 2    call.v 1
//   pushenv end_label    popenv body_label    popenv exit    ret.v    exit.i    popz.v
//   dup.v 0    dup.i swap 1 1    break -1    break.i -11 0x0E000005
// clang-format on
// Targets: self other all noone global builtin local localorself stack container arg args unset
// static, or a number. Type letters: d f i l b v s e (the field), x (delete), u (unset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/lib/chunks.h"

struct BytecodeAssembly {
    std::vector<uint8_t> bytecode;
    // Names of functions and variables with the bytecode offset of each operand word naming them.
    std::vector<std::pair<std::string, uint32_t>> functionRefs;
    std::vector<std::pair<std::string, uint32_t>> variableRefs;
    // Bytecode offsets of the operand words holding string table indices.
    std::vector<uint32_t> stringRefs;
};

// Assembles text; string constants are entered in strings (an existing equal text is reused).
// False with the line and the reason in why.
bool Zvpack_AssembleBytecode(const std::string& text, std::vector<std::string>* strings,
                             BytecodeAssembly* out, std::string* why);
// The text form of assembled bytecode: labels at every jump target, names where the assembly has them.
std::string Zvpack_DisassembleBytecode(const BytecodeAssembly& assembly,
                                       const std::vector<std::string>& strings);

struct BytecodeEntryInfo {
    std::string name;
    std::string source;  // the text form
    uint16_t localsCount = 0;
    uint16_t argumentCount = 0;
    // The code flags (0 to 7): bit 0 an Arguments object, bit 1 locals left to the collector, bit 2
    // no locals object.
    uint16_t codeFlags = 0;
};
// The references of the bytecode entries written by Zvpack_WriteBytecodeCODE.
struct BytecodeRefs {
    std::vector<FunctionRefInfo> functions;
    std::vector<VariableRefInfo> variables;
};

// Writes the CODE chunk (new layouts): one entry without bytecode per compiled function of table
// (which may be null), then the bytecode entries in order, so entry k has code index
// table count + k. String constants take their places in the writer's string table (write the
// STRG chunk too). Calls of the scripts named in scripts (the SCPT slots in order) get their ids
// here, since the loader reads FUNC before SCPT; other function names go to FUNC. False with the
// entry's name and the reason in why when one does not assemble.
bool Zvpack_WriteBytecodeCODE(DataFileWriter& writer, const CompiledFunctionTable* table,
                              const std::vector<BytecodeEntryInfo>& entries,
                              const std::vector<std::string>& scripts, std::vector<std::string>* strings,
                              BytecodeRefs* refs, std::string* why);
// FUNC and VARI for those references. Scripts the bytecode calls by name must be in a SCPT chunk
// written before these.
void Zvpack_WriteBytecodeRefs(DataFileWriter& writer, const BytecodeRefs& refs);
