// Small services of the shell: path and environment text, wide strings, console printing and the
// modal message box.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The part of path before its last "\" or "/" (with that separator when keepSeparator); empty when
// the path has none.
std::string String_DirectoryPart(const char* path, bool keepSeparator);

// A UTF-8 copy of an environment variable; nothing when it is not set.
std::optional<std::string> Env_GetUtf8(const char* name);

// Characters before the terminating 0 of a text of 4-byte characters.
size_t WideStr_Length(const wchar_t* text);

bool Platform_IsBigEndian();

// Formatted printing to standard output.
void Console_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Console_WPrintf(const wchar_t* format, ...);

// A modal message with the main window's caption as its title; returns the message-box result.
int Platform_ShowMessage(const char* utf8);
