// Fonts named without a path come from the system's fonts folder: the folder tree is searched for a
// file of that name, then of that name with ".ttf" appended. Only a bare file name is looked up, so a
// name can never reach outside the folder.
#pragma once

#include <cstdint>

// The folder searched (default "/usr/share/fonts"); null or "" restores the default.
void File_SetSystemFontFolder(const char* folder);
const char* File_GetSystemFontFolder();

bool File_SystemFontExists(const char* name);
// The whole file in a memory-manager block (the caller frees it), or null.
void* File_ReadSystemFont(const char* name, int32_t* sizeOut);
