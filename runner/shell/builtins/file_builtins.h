// The file built-ins: binary and text files by handle, whole-file operations, folders, searches,
// file names, the command-line parameters, environment variables and the CSV loader. Every name is
// resolved by the save-area rules before use.
#pragma once

#include <cstdint>
#include <string>

// Registers the file built-ins together with the ini built-ins and clears the handle tables.
void File_RegisterBuiltins();

// The whole file, from the save area when it is there, else from the program folder; false when
// neither gives it.
bool File_ReadFromAreas(const char* name, std::string* out);

// Closes every binary file still open, writing writers back (game end).
void File_CloseAllBinary();
// Closes every open file without writing and ends the search (tests, and a restart).
void File_ResetTables();

// Creates the folder of path (cut at its last "\\", else its last "/") with all missing parents.
void File_CreateParentDirectory(const char* path);

// The command line's tokens as scripts see them (at most 100 are kept); the entry sets them.
void Param_Set(int32_t count, const char* const* tokens);
int32_t Param_Count();
// A new memory-manager copy of parameter index, or null outside 0 .. count - 1.
char* Param_Get(int32_t index);
