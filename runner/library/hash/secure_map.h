// Protected map files: a map's JSON text in Base64 behind an 80-character prefix derived from the
// machine identifier, so that a file copied to another machine is refused. An obfuscation that
// keeps casual edits out, not a secret: anyone with the identifier can rebuild the prefix.
#pragma once

#include <string>

constexpr size_t kSecureMapPrefixLength = 80;

// The prefix for a machine identifier: five pairs of 8-hex-digit words from two SHA-1 digests.
std::string SecureDsMap_MakePrefix(const std::string& machineId);
// True when the first 80 characters of data equal this machine's prefix.
bool SecureDsMap_CheckPrefix(const char* data, size_t length);
// The whole stored text of a JSON text for this machine.
std::string SecureDsMap_Encode(const std::string& json);
// The JSON text behind a matching prefix; false for another machine's data or too short data.
bool SecureDsMap_Decode(const char* data, size_t length, std::string* json);

void SecureDsMap_RegisterBuiltins();
