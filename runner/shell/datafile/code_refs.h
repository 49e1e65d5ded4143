// The readers that tie the data file's code to the runtime: function references (FUNC), variable
// references (VARI) and the CODE chunk. They patch reference words in the private image.
#pragma once

#include "runner/shell/datafile/game_data.h"

// Resolves every FUNC name and writes its id into the chain of reference words. An unknown name is
// a fatal load error.
bool FunctionRefs_LoadChunk(const GameDataChunk& chunk);
// Sizes the variable name tables and resolves every VARI name, patching its reference words. An
// unresolvable name is a fatal load error.
bool VARI_Load(const GameDataChunk& chunk);
// Makes the CODE chunk current for the code objects; before the new layouts, converts each entry's
// instruction words to the current opcode numbering in place.
bool Code_LoadChunk(const GameDataChunk& chunk);
// Checks every bytecode entry of the CODE chunk against the loaded game (jump targets, instruction
// lengths, variable and function indices, string constants) once every chunk has been read. False,
// with GameData_Fail naming the entry, for the first damaged one.
bool Code_VerifyBytecodeEntries();
// The old-to-new opcode conversion of one entry's bytecode (length bytes at code).
void Code_ConvertOldBytecode(uint8_t* code, uint32_t length);
