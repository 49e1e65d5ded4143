// Superfonts: fonts assembled at run time from glyphs of fonts already loaded, copied by value into
// slots of their own, thinned by deleting code points and emptied by clearing.

#include "textlib/fonts/font_record.h"
#include "textlib/fontkit/fontkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The glyph specifiers from argument `from` on, as the array the work-array script takes.
Value SpecifiersFrom(int argc, RValue** args, int from) {
    Value specifiers = Value::Array({});
    for (int i = from; i < argc; ++i) Call(f_array_push, specifiers, Value::Copy(args[i]));
    return specifiers;
}

// Writes height into the line-height field of every slot of a font's grid.
void SetLineHeightEverywhere(const Value& grid, const Value& height) {
    Call(f_ds_grid_set_region, grid, 0, static_cast<int32_t>(GLYPH_FONT_HEIGHT),
         Call(f_ds_grid_width, grid) - 1, static_cast<int32_t>(GLYPH_FONT_HEIGHT), height);
}

// The two fonts of a copy, found by name (target first) and checked for their kind, with the
// containers the copy reads and fills.
struct SuperCopy {
    Value target, source;
    Value targetMap, targetGrid, sourceMap, sourceGrid;
};
SuperCopy SuperCopy_Begin(RValue* targetName, RValue* sourceName) {
    SuperCopy copy;
    copy.target = Call(zvl_Script___vevizuri_get_font_data, targetName);
    copy.source = Call(zvl_Script___vevizuri_get_font_data, sourceName);
    Call(zvl_Script___vevizuri_super_glyph_copy_common, copy.target, copy.source);
    copy.targetMap = copy.target[v___glyphs_map];
    copy.targetGrid = copy.target[v___glyph_data_grid];
    copy.sourceMap = copy.source[v___glyphs_map];
    copy.sourceGrid = copy.source[v___glyph_data_grid];
    return copy;
}

constexpr int32_t kLastCodePoint = 0x10FFFF;

// The code points of a [first, last] pair, walked one by one. No glyph lies outside 0 to 0x10FFFF,
// and a range reaching far past them would take one pass per number (billions), so the part outside
// is left with one line; *count is 0 when nothing is left.
Value ClampedFirst(Value pair, int64_t* count) {
    Value first = pair[0];
    Value last = pair[1];
    if (first < 0 || last > kLastCodePoint) {
        Call(zvl_Script___vevizuri_trace, "Warning! Code points "_k, first, " to "_k, last,
             " reach outside 0 to 1114111; those outside are skipped"_k);
        if (first < 0) first = 0;
        if (last > kLastCodePoint) last = kLastCodePoint;
    }
    *count = (1 + last - first).Int64();
    return first;
}

// Every code point of every [first, last] pair of a work array, in order.
template <class Each>
void ForEachCodePoint(Value work, Each each) {
    const int32_t pairs = Call(f_array_length, work).Int();
    for (int32_t p = 0; p < pairs; ++p) {
        int64_t count = 0;
        const Value first = ClampedFirst(work[p], &count);
        for (int64_t k = 0; k < count; ++k) each(first + static_cast<double>(k));
    }
}

// Copies the glyphs of every [first, last] pair of a work array from the source font, code point by
// code point: each one the source lacks is reported on a line of its own.
void CopyGlyphRanges(const SuperCopy& copy, Value work, RValue* overwrite) {
    ForEachCodePoint(work, [&](const Value& code) {
        Call(zvl_Script___vevizuri_glyph_duplicate, copy.sourceMap, copy.sourceGrid, copy.targetMap,
             copy.targetGrid, code, overwrite);
    });
}

}  // namespace

RValue* zvl_Script_vevizuri_super_create(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_super_create);
    Line(1);
    Call(zvl_Script___vevizuri_initialize);
    const Value fontMap = Font_DataMapStatic(statics);
    const Value name = Value::Copy(arguments[0]);
    // The old record would be unreachable with its grid, maps and sprite: it goes as a loader's does.
    Line(2);
    if (Call(f_ds_map_exists, fontMap, name)) {
        Call(zvl_Script___vevizuri_trace, "Warning! A font for "_k, "\""_k, name, "\""_k,
             " has already been added. Destroying the old font and creating a new one"_k);
        Invoke(Call(f_ds_map_find_value, fontMap, name), v___destroy);
    }
    Line(3);
    Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, 1, Value());
    Line(4);
    record[v___runtime] = true;
    record[v___superfont] = true;
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_prepare_super_work_array(CInstance* s, CInstance* o, RValue* result, int argc,
                                                       RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value input = Value::Copy(arguments[0]);
    Line(1);
    Value work = Value::Array({});
    Line(2);
    const int32_t count = Call(f_array_length, input).Int();
    for (int32_t i = 0; i < count; ++i) {
        Value specifier = input[i];
        Line(3);
        if (Call(f_is_string, specifier)) {
            const int32_t length = Call(f_string_length, specifier).Int();
            for (int32_t c = 1; c <= length; ++c) {
                const Value code = Call(f_ord, Call(f_string_char_at, specifier, c));
                Call(f_array_push, work, Value::Array({code, code}));
            }
            specifier = Value();
        }
        Line(4);
        if (Call(f_is_numeric, specifier)) specifier = Value::Array({specifier, specifier});
        Line(5);
        if (Call(f_is_array, specifier)) Call(f_array_push, work, specifier);
    }
    return Return(result, work);
}

RValue* zvl_Script___vevizuri_glyph_duplicate(CInstance* s, CInstance* o, RValue* result, int argc,
                                              RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 6);
    const Value sourceMap = Value::Copy(arguments[0]), sourceGrid = Value::Copy(arguments[1]);
    const Value targetMap = Value::Copy(arguments[2]), targetGrid = Value::Copy(arguments[3]);
    const Value code = Value::Copy(arguments[4]);
    Line(1);
    const Value sourceSlot = Call(f_ds_map_find_value, sourceMap, code);
    Line(2);
    if (sourceSlot.IsUndefined()) {
        Call(zvl_Script___vevizuri_trace, "Warning! Glyph "_k, code, " ("_k, Call(f_chr, code),
             ") not found in source font"_k);
        return Return(result, Value());
    }
    Line(3);
    Value targetSlot = Call(f_ds_map_find_value, targetMap, code);
    Line(4);
    if (targetSlot.IsUndefined()) {
        targetSlot = Call(f_ds_grid_width, targetGrid);
        Call(f_ds_map_set, targetMap, code, targetSlot);
        Call(f_ds_grid_resize, targetGrid, targetSlot + 1, static_cast<int32_t>(GLYPH_ROW_COUNT));
    } else if (!Value::Copy(arguments[5])) {
        Line(5);
        return Return(result, Value());
    }
    Line(6);
    Call(f_ds_grid_set_grid_region, targetGrid, sourceGrid, sourceSlot, 0, sourceSlot,
         static_cast<int32_t>(GLYPH_ROW_COUNT) - 1, targetSlot, 0);
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_super_glyph_copy_common(CInstance* s, CInstance* o, RValue* result, int argc,
                                                      RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value target = Value::Copy(arguments[0]);
    Value source = Value::Copy(arguments[1]);
    Line(1);
    if (source[v___msdf].Get().IsUndefined()) {
        Call(zvl_Script___vevizuri_error,
             "Cannot determine if the source font is an MSDF font. Please add glyphs to it"_k);
        return Return(result, Value());
    }
    Line(2);
    if (!target[v___msdf].Get().IsUndefined() && (target[v___msdf] || source[v___msdf])) {
        if (target[v___msdf] == false) {
            Call(zvl_Script___vevizuri_error,
                 "Cannot mix standard/sprite fonts with MSDF fonts (target is not an MSDF font)"_k);
            return Return(result, Value());
        }
        if (source[v___msdf] == false) {
            Call(zvl_Script___vevizuri_error,
                 "Cannot mix standard/sprite fonts with MSDF fonts (source is not an MSDF font)"_k);
            return Return(result, Value());
        }
        if (source[v___msdf_pxrange].Get().IsUndefined()) {
            Call(zvl_Script___vevizuri_error,
                 "Source font's MSDF pxrange must be defined before copying glyphs"_k);
            return Return(result, Value());
        }
        if (!target[v___msdf_pxrange].Get().IsUndefined() &&
            target[v___msdf_pxrange] != source[v___msdf_pxrange]) {
            Call(zvl_Script___vevizuri_error, "MSDF font pxrange must match (target = "_k,
                 target[v___msdf_pxrange], " vs. source = "_k, source[v___msdf_pxrange], ")"_k);
            return Return(result, Value());
        }
    }
    Line(3);
    target[v___msdf] = source[v___msdf];
    target[v___msdf_pxrange] = source[v___msdf_pxrange];
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_super_glyph_copy(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 3);
    Line(1);
    SuperCopy copy = SuperCopy_Begin(arguments[0], arguments[1]);
    Line(2);
    Value work = Call(zvl_Script___vevizuri_prepare_super_work_array, SpecifiersFrom(argc, args, 3));
    Line(3);
    CopyGlyphRanges(copy, work, arguments[2]);
    Line(4);
    SetLineHeightEverywhere(copy.targetGrid, Call(f_max, copy.target[v___height], copy.source[v___height]));
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_super_glyph_copy_all(CInstance* s, CInstance* o, RValue* result, int argc,
                                                 RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 3);
    Line(1);
    SuperCopy copy = SuperCopy_Begin(arguments[0], arguments[1]);
    Line(2);
    Value codes = Call(f_ds_map_keys_to_array, copy.sourceMap);
    Line(3);
    const int32_t count = Call(f_array_length, codes).Int();
    for (int32_t i = 0; i < count; ++i)
        Call(zvl_Script___vevizuri_glyph_duplicate, copy.sourceMap, copy.sourceGrid, copy.targetMap,
             copy.targetGrid, codes[i], arguments[2]);
    Line(4);
    copy.target[v___height] = Call(f_max, copy.target[v___height], copy.source[v___height]);
    Line(5);
    SetLineHeightEverywhere(copy.targetGrid, copy.target[v___height]);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_super_glyph_delete(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_super_glyph_delete);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    Value record = Call(f_ds_map_find_value, fontMap, arguments[0]);
    if (!Call(f_is_struct, record)) {
        Call(zvl_Script___vevizuri_error, "Font \""_k, arguments[0], "\" not found"_k);
        return Return(result, Value());
    }
    // Glyphs read later would bring the deleted ones back.
    Font_EnsureGlyphs(record);
    Line(2);
    Value work = Call(zvl_Script___vevizuri_prepare_super_work_array, SpecifiersFrom(argc, args, 1));
    Line(3);
    const Value glyphsMap = record[v___glyphs_map];
    ForEachCodePoint(work, [&](const Value& code) { Call(f_ds_map_delete, glyphsMap, code); });
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_super_clear(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    Invoke(Call(zvl_Script___vevizuri_get_font_data, arguments[0]), v___clear);
    return Return(result, Value());
}

ZV_FONTKIT_FILE(vevizuri_super_create, ZV_FONTKIT_BINDING(vevizuri_super_create))
ZV_FONTKIT_FILE(vevizuri_super_glyph_copy, ZV_FONTKIT_BINDING(vevizuri_super_glyph_copy),
                ZV_FONTKIT_BINDING(__vevizuri_super_glyph_copy_common),
                ZV_FONTKIT_BINDING(__vevizuri_prepare_super_work_array),
                ZV_FONTKIT_BINDING(__vevizuri_glyph_duplicate))
ZV_FONTKIT_FILE(vevizuri_super_glyph_copy_all, ZV_FONTKIT_BINDING(vevizuri_super_glyph_copy_all))
ZV_FONTKIT_FILE(vevizuri_super_glyph_delete, ZV_FONTKIT_BINDING(vevizuri_super_glyph_delete))
ZV_FONTKIT_FILE(vevizuri_super_clear, ZV_FONTKIT_BINDING(vevizuri_super_clear))
