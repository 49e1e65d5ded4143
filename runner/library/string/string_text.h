// The text operations behind the string built-ins, on UTF-8 texts without their NUL. Positions are
// 1-based characters found by their first byte; out-of-range positions clamp instead of failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Largest text a built-in builds on request of a script (string_repeat, string_format).
constexpr int64_t kStringMaxBuiltBytes = int64_t{1} << 28;

// Byte offset of the character after the one at i (never past the end).
size_t String_NextChar(std::string_view t, size_t i);
// Byte offset after skipping n characters from the start; *reachedEnd when the end came first.
size_t String_SkipChars(std::string_view t, int64_t n, bool* reachedEnd = nullptr);
// Character count (bytes that are not continuation bytes).
int32_t String_CharCount(std::string_view t);

std::string String_CharAt(std::string_view t, int64_t n);
int64_t String_OrdAt(std::string_view t, int64_t n);
std::string String_Copy(std::string_view t, int64_t index, int64_t count);
std::string String_Insert(std::string_view sub, std::string_view t, int64_t index);
std::string String_Delete(std::string_view t, int64_t index, int64_t count);

int64_t String_Pos(std::string_view sub, std::string_view t);
int64_t String_PosExt(std::string_view sub, std::string_view t, int64_t start);
int64_t String_LastPos(std::string_view sub, std::string_view t);
int64_t String_LastPosExt(std::string_view sub, std::string_view t, int64_t start);
int64_t String_Count(std::string_view sub, std::string_view t);
bool String_StartsWith(std::string_view t, std::string_view prefix);
bool String_EndsWith(std::string_view t, std::string_view suffix);

std::string String_Replace(std::string_view t, std::string_view old, std::string_view with, bool all);
// Every "{j}" for j below the number of texts replaced by texts[j].
std::string String_FormatPlaceholders(std::string_view format, const std::vector<std::string>& texts);

enum class CharFilter { Letters, Digits, LettersDigits };
std::string String_Filter(std::string_view t, CharFilter keep);
// Case mapping by the process's character locale; code points above U+FFFF stay as they are.
std::string String_MapCase(std::string_view t, bool toUpper);
std::string String_HashToNewline(std::string_view t);

// The number right-aligned in total + decimals (+1 for the point) columns. False when the text would
// pass kStringMaxBuiltBytes.
bool String_FormatNumber(double value, int64_t total, int64_t decimals, std::string* out);

// Bytes of leading whitespace; length kept once trailing whitespace is cut.
size_t String_TrimStartWhitespace(std::string_view t);
size_t String_TrimEndWhitespace(std::string_view t);
// Bytes stripped from the start by repeatedly removing the first matching piece; empty pieces never
// match (they would strip forever).
size_t String_TrimStartPieces(std::string_view t, const std::vector<std::string>& pieces);
// Length left after stripping pieces from the end the same way.
size_t String_TrimEndPieces(std::string_view t, const std::vector<std::string>& pieces);

// Pieces of t between delimiters (tried in order at each character start); negative maxSplits: no limit.
std::vector<std::string> String_Split(std::string_view t, const std::vector<std::string>& delimiters,
                                      bool removeEmpty, int64_t maxSplits);
