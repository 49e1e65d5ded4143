// How start-up reads the keys of the game's options.ini (an IniFile opened beside the game file).
#pragma once

#include <cstdint>

class IniFile;

// The key's value read as a decimal integer the way the C runtime reads one: leading blanks and a
// sign, then digits; 0 when there are none. False, and *out untouched, when the key is missing.
bool OptionsIniFile_GetInt(IniFile* ini, const char* section, const char* key, int32_t* out);

// An orientation switch: "True" (exactly) is true, a text longer than 5 characters is false, any
// other text is its integer value tested for non-zero. False, and *out untouched, when missing.
bool OptionsIniFile_GetSwitch(IniFile* ini, const char* section, const char* key, bool* out);
