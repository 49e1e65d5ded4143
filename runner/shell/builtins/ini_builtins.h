// The ini built-ins: one ini file open at a time, read and edited in memory, written back at close.
#pragma once

class IniFile;

// Registers the ini built-ins; the file built-ins' registration calls it.
void Ini_RegisterBuiltins();

// The ini file scripts have open, or null.
IniFile* Ini_Current();
// Drops the open ini without writing it (tests, and a restart).
void Ini_Reset();
