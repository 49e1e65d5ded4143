#include "runner/library/string/string_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/library/array/array_ops.h"
#include "runner/library/string/string_text.h"
#include "runner/library/string/utf8.h"

namespace {

std::string_view Text(RValue* args, int32_t i) {
    const char* t = Arg_GetString(args, i);
    return t ? std::string_view(t) : std::string_view();
}

int64_t Int(RValue* args, int32_t i) {
    return Arg_GetInt32(args, i);
}

void ResultText(RValue& result, const std::string& text) {
    RValue_AssignString(&result, text.c_str());
}

bool IsArray(const RValue* v) {
    return RValue_Kind(v) == VALUE_ARRAY && v->arr;
}

// Texts of an array's elements in index order.
std::vector<std::string> ElementTexts(ScriptArray* arr) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(arr->length));
    for (int32_t i = 0; i < arr->length; ++i) texts.emplace_back(Text(arr->items, i));
    return texts;
}

std::string Joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out.append(separator);
        out.append(texts[i]);
    }
    return out;
}

// A new array holding the pieces, filled from the last index so it is sized once.
void ResultArray(RValue& result, const std::vector<std::string>& pieces, const RValue* single = nullptr) {
    const auto count = static_cast<int32_t>(single && pieces.empty() ? 1 : pieces.size());
    Array_MakeValue(&result, count, [&](RValue* cell, int32_t i) {
        if (static_cast<size_t>(i) < pieces.size())
            RValue_AssignString(cell, pieces[static_cast<size_t>(i)].c_str());
        else
            AssignValue(cell, single);
    });
}

void FillPlaceholders(RValue& result, std::string_view format, std::vector<std::string> texts) {
    ResultText(result, String_FormatPlaceholders(format, texts));
}

template <bool All>
void Replace(RValue& result, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const std::string t(Text(args, 0)), old(Text(args, 1));
    ResultText(result, String_Replace(t, old, Text(args, 2), All));
}

template <CharFilter Keep>
void Filter(RValue& result, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) ResultText(result, String_Filter(Text(args, 0), Keep));
}

// The trims: one argument strips whitespace, a second names an array of strings to strip.
void Trim(RValue& result, int32_t argc, RValue* args, const char* name, const char* countMessage, bool start,
          bool end) {
    if (argc != 1 && argc != 2) return Error_Raise("%s", countMessage);
    const std::string t(Text(args, 0));
    size_t from = 0, to = t.size();
    if (argc == 1) {
        if (start) from = String_TrimStartWhitespace(t);
        if (end) to = from + String_TrimEndWhitespace(std::string_view(t).substr(from));
    } else {
        ScriptArray* arr = Arg_GetArray(args, 1);
        if (!arr) return;
        for (int32_t i = 0; i < arr->length; ++i)
            if (RValue_Kind(&arr->items[i]) != VALUE_STRING)
                return Error_Raise("%s :: argument1 should be an array of strings", name);
        const std::vector<std::string> pieces = ElementTexts(arr);
        if (start) from = String_TrimStartPieces(t, pieces);
        if (end) to = from + String_TrimEndPieces(std::string_view(t).substr(from), pieces);
    }
    ResultText(result, t.substr(from, to - from));
}

void Split(RValue& result, int32_t argc, RValue* args, const std::vector<std::string>& delimiters) {
    const bool removeEmpty = argc > 2 && Arg_GetBool(args, 2);
    const bool limited = argc > 3;
    const int64_t maxSplits = limited ? Int(args, 3) : -1;
    if (limited && maxSplits <= 0) return ResultArray(result, {}, &args[0]);
    ResultArray(result, String_Split(Text(args, 0), delimiters, removeEmpty, maxSplits));
}

}  // namespace

void F_String(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (argc >= 2 && RValue_Kind(&args[0]) == VALUE_STRING) {
        std::vector<std::string> texts;
        for (int32_t i = 1; i < argc; ++i) texts.emplace_back(Text(args, i));
        return FillPlaceholders(result, Text(args, 0), std::move(texts));
    }
    ScopedTextCursor text(256);
    RValue_AppendText(&text.cursor, &args[0]);
    RValue_AssignString(&result, text.cursor.start);
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (RValue_Kind(&args[0]) != VALUE_STRING) return Error_Raise("string_ext :: argument 0 is not a string");
    if (!IsArray(&args[1])) return Error_Raise("string_ext :: argument 1 is not an array");
    FillPlaceholders(result, Text(args, 0), ElementTexts(args[1].arr));
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    if (RValue_Kind(&args[0]) == VALUE_STRING) return AssignValue(&result, &args[0]);
    const double value = Arg_GetReal(args, 0);
    const int64_t total = Int(args, 1), decimals = Int(args, 2);
    std::string text;
    if (!String_FormatNumber(value, total, decimals, &text))
        return Error_Raise("string_format : total %lld and decimals %lld make a text too large",
                           static_cast<long long>(total), static_cast<long long>(decimals));
    ResultText(result, text);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* t = Arg_GetString(args, 0);
    Arg_ResultReal(result, t ? UTF8_PeekChar(t) : 0);
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Arg_ResultReal(result, UTF8_Length(Arg_GetString(args, 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Arg_ResultReal(result, static_cast<double>(Text(args, 0).size()));
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string_view t = Text(args, 0);
    const int64_t n = Int(args, 1);
    // An empty text has no byte to fall back on: it answers 0.
    if (t.empty()) return Arg_ResultReal(result, 0);
    const size_t i = std::min<size_t>(static_cast<size_t>(std::max<int64_t>(n - 1, 0)), t.size() - 1);
    Arg_ResultReal(result, static_cast<uint8_t>(t[i]));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    std::string t(Text(args, 0));
    const int64_t i = static_cast<int64_t>(Int(args, 1)) - 1;
    const int32_t byte = Arg_GetInt32(args, 2);
    ResultText(result, t);
    if (i < 0 || i >= static_cast<int64_t>(t.size()))
        return Error_Raise("string_set_byte_at : index beyond end of string");
    t[static_cast<size_t>(i)] = static_cast<char>(byte & 0xFF);
    ResultText(result, t);
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 2)) ResultText(result, String_CharAt(Text(args, 0), Int(args, 1)));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 2))
        Arg_ResultReal(result, static_cast<double>(String_OrdAt(Text(args, 0), Int(args, 1))));
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string sub(Text(args, 0));
    Arg_ResultReal(result, static_cast<double>(String_Pos(sub, Text(args, 1))));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const std::string sub(Text(args, 0)), t(Text(args, 1));
    Arg_ResultReal(result, static_cast<double>(String_PosExt(sub, t, Int(args, 2))));
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string sub(Text(args, 0));
    Arg_ResultReal(result, static_cast<double>(String_LastPos(sub, Text(args, 1))));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const std::string sub(Text(args, 0)), t(Text(args, 1));
    Arg_ResultReal(result, static_cast<double>(String_LastPosExt(sub, t, Int(args, 2))));
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string sub(Text(args, 0));
    Arg_ResultReal(result, static_cast<double>(String_Count(sub, Text(args, 1))));
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const std::string t(Text(args, 0));
    const int64_t index = Int(args, 1);
    ResultText(result, String_Copy(t, index, Int(args, 2)));
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const std::string t(Text(args, 0));
    const int64_t index = Int(args, 1);
    ResultText(result, String_Delete(t, index, Int(args, 2)));
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    const std::string sub(Text(args, 0)), t(Text(args, 1));
    ResultText(result, String_Insert(sub, t, Int(args, 2)));
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Replace<false>(result, argc, args);
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Replace<true>(result, argc, args);
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string t(Text(args, 0));
    const int64_t count = Int(args, 1);
    if (count <= 0 || t.empty()) return ResultText(result, std::string());
    const int64_t bytes = count * static_cast<int64_t>(t.size());
    if (bytes > kStringMaxBuiltBytes)
        return Error_Raise("string_repeat : %lld copies of %zu bytes make a text too large",
                           static_cast<long long>(count), t.size());
    std::string out;
    out.reserve(static_cast<size_t>(bytes));
    for (int64_t i = 0; i < count; ++i) out.append(t);
    ResultText(result, out);
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) ResultText(result, String_MapCase(Text(args, 0), false));
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) ResultText(result, String_MapCase(Text(args, 0), true));
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Filter<CharFilter::Letters>(result, argc, args);
}

void F_StringDigits(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Filter<CharFilter::Digits>(result, argc, args);
}

void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Filter<CharFilter::LettersDigits>(result, argc, args);
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) ResultText(result, String_HashToNewline(Text(args, 0)));
}

void F_StringStartsWith(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string t(Text(args, 0));
    AssignBool(&result, String_StartsWith(t, Text(args, 1)));
}

void F_StringEndsWith(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string t(Text(args, 0));
    AssignBool(&result, String_EndsWith(t, Text(args, 1)));
}

void F_StringTrim(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Trim(result, argc, args, "string_trim", "string_trim :: function expects either 1 or 2 arguments", true,
         true);
}

void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Trim(result, argc, args, "string_trim_start",
         "string_trim_start:: function expects either 1 or 2 arguments", true, false);
}

void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Trim(result, argc, args, "string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments",
         false, true);
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string delimiter(Text(args, 1));
    if (delimiter.empty()) return ResultArray(result, {}, &args[0]);
    Split(result, argc, args, {delimiter});
}

void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (!IsArray(&args[1])) {
        ResultArray(result, {});
        return Error_Raise("string_split_ext :: argument 1 is not an array");
    }
    Split(result, argc, args, ElementTexts(args[1].arr));
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 2) return ResultText(result, std::string());
    const std::string separator(Text(args, 0));
    std::vector<std::string> texts;
    for (int32_t i = 1; i < argc; ++i) texts.emplace_back(Text(args, i));
    ResultText(result, Joined(texts, separator));
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 2) return ResultText(result, std::string());
    if (!IsArray(&args[1])) return Error_Raise("string_build_ext :: argument 1 is not an array");
    const std::string separator(Text(args, 0));
    ScriptArray* arr = args[1].arr;
    std::vector<std::string> texts;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 2);
    for (int32_t k = 0; k < walk.count; ++k) texts.emplace_back(Text(arr->items, walk.At(k)));
    ResultText(result, Joined(texts, separator));
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) return Error_Raise("string_concat :: needs at least 1 argument to operate on");
    std::string out;
    for (int32_t i = 0; i < argc; ++i) out.append(Text(args, i));
    ResultText(result, out);
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || !IsArray(&args[0])) return Error_Raise("string_build_ext :: argument 0 is not an array");
    ScriptArray* arr = args[0].arr;
    std::string out;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 1);
    for (int32_t k = 0; k < walk.count; ++k) out.append(Text(arr->items, walk.At(k)));
    ResultText(result, out);
}

void F_StringForeach(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string t(Text(args, 0));
    RValue* callable = Arg_GetCallable(args, 1, self, other);
    if (!callable) return;
    const int64_t c = String_CharCount(t);
    // Position and length stay reals until the range is placed, as the array walks place theirs: a
    // fractional or huge argument is cut to whole characters only at the end (a NaN reads as 0).
    double position = argc > 2 ? Arg_GetReal(args, 2) : 1.0;
    double length = argc > 3 ? Arg_GetReal(args, 3) : static_cast<double>(c);
    if (std::isnan(length)) length = 0;
    if (position > 0) position -= 1;
    const int64_t start = Array_OffsetStart(static_cast<int32_t>(std::min<int64_t>(c, INT32_MAX)), position);
    const auto count = static_cast<int64_t>(length >= 0 ? std::min(length, static_cast<double>(c - start))
                                                        : std::min(-length, static_cast<double>(start + 1)));
    // Byte offsets of every character start, and the end, so both directions index directly.
    std::vector<size_t> starts;
    for (size_t p = 0; p < t.size(); p = String_NextChar(t, p)) starts.push_back(p);
    starts.push_back(t.size());
    const auto charStart = [&](int64_t k) {
        return starts[static_cast<size_t>(std::min<int64_t>(k, starts.size() - 1))];
    };
    for (int64_t i = 0; i < count; ++i) {
        const int64_t k = length >= 0 ? start + i : start - i;
        const size_t from = charStart(k), to = charStart(k + 1);
        RValue pass[2];
        pass[0].flags = 0;
        pass[0].kind = VALUE_UNDEFINED;
        RValue_AssignString(&pass[0], t.substr(from, to - from).c_str());
        pass[1] = MakeReal(static_cast<double>(k + 1));
        ValueReleaseGuard keep{&pass[0]};
        RValue scratch;
        scratch.flags = 0;
        scratch.kind = VALUE_UNDEFINED;
        ValueReleaseGuard keepScratch{&scratch};
        RValue* passed[2] = {&pass[0], &pass[1]};
        Method_Call(self, other, &scratch, 2, callable, passed);
    }
    FreeValueIfCounted(&result);
    result.kind = VALUE_UNDEFINED;
}
