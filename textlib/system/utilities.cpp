// Small scripts of the system file: look-ups of fonts, colours and the font directory, the
// library's own random numbers, array search, the KrutiDev tag test, UTF-8 over buffers, a sprite's
// speed per frame and the 4 x 4 matrix inverse.
#include <cmath>

#include "runner/core/variable/variable.h"
#include "textlib/support/library_script.h"
#include "textlib/fonts/font_record.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
// The configured included-files subdirectory for font descriptions: none in this game.
constexpr const char* kFontDirectorySetting = "";
}  // namespace

Value zv::textlib::BuiltinVariable(const char* name) {
    Value value;
    const int32_t index = BuiltinVar_FindIndex(name);
    if (index >= 0) BuiltinVar_Read(CurrentSelf(), index, ARRAY_INDEX_NONE, value.raw());
    return value;
}

RValue* zvl_Script___vevizuri_get_font_directory(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_get_font_directory);
    Line(1);
    if (statics[v__font_directory].Get().IsUndefined()) {
        Line(2);
        statics[v__font_directory] = kFontDirectorySetting;
        Line(3);
        if (statics[v__font_directory] != ""_k) {
            const Value directory = statics[v__font_directory];
            const Value last = Call(f_string_char_at, directory, Call(f_string_length, directory));
            if (last != "\\"_k && last != "/"_k) statics[v__font_directory] += "\\"_k;
            Call(zvl_Script___vevizuri_trace, "Using font directory \""_k, statics[v__font_directory],
                 "\""_k);
        }
        Line(4);
        if (statics[v__font_directory] != ""_k && !Call(f_directory_exists, statics[v__font_directory]))
            Call(zvl_Script___vevizuri_trace,
                 "Warning! Font directory \""_k + Call(f_string, statics[v__font_directory]) +
                     "\" could not be found in \"" + Call(f_string, BuiltinVariable("game_save_id")) + "\"!");
    }
    return Return(result, statics[v__font_directory]);
}

RValue* zvl_Script___vevizuri_get_font_data(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script___vevizuri_get_font_data);
    Line(1);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(2);
    const Value found = Call(f_ds_map_find_value, fontMap, arguments[0]);
    Font_EnsureGlyphs(found);
    Line(3);
    if (found.IsUndefined())
        Call(zvl_Script___vevizuri_error, "Font \""_k, arguments[0], "\" not recognised"_k);
    return Return(result, found);
}

RValue* zvl_Script___vevizuri_process_colour(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script___vevizuri_process_colour);
    Line(1);
    StaticInit(statics, v__once,
               [&] { statics[v__colors_struct] = Call(zvl_Script___vevizuri_config_colours); });
    Line(2);
    if (Call(f_is_string, arguments[0])) {
        if (!Call(f_variable_struct_exists, statics[v__colors_struct], arguments[0]))
            Call(zvl_Script___vevizuri_error, "Colour \""_k, arguments[0],
                 "\" not recognised. Please add it to __vevizuri_config_colours()"_k);
        const Value colour = Call(f_variable_struct_get, statics[v__colors_struct], arguments[0]);
        return Return(result, Value(colour.Int64() & 0xFFFFFF));
    }
    Line(3);
    return Return(result, Value::Copy(arguments[0]));
}

RValue* zvl_Script___vevizuri_random(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_random);
    Line(1);
    StaticInit(statics, v__once, [&] { statics[v__lcg] = Call(f_date_current_datetime) * 100; });
    Line(2);
    statics[v__lcg] = std::fmod(48271.0 * statics[v__lcg].Real(), 2147483647.0);
    Line(3);
    return Return(result, statics[v__lcg] / 2147483648.0);
}

RValue* zvl_Script___vevizuri_array_find_index(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value array = Value::Copy(arguments[0]);
    Line(1);
    const int32_t steps = Call(f_is_array, array) ? Call(f_array_length, array).Int() : 0;
    Line(2);
    for (int32_t i = 0; i < steps; ++i)
        if (array[i] == Value::Copy(arguments[1])) return Return(result, i);
    Line(3);
    return Return(result, -1);
}

RValue* zvl_Script___vevizuri_asset_is_krutidev(CInstance* s, CInstance* o, RValue* result, int argc,
                                                RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Line(1);
    Value tags = Call(f_asset_get_tags, arguments[0], arguments[1]);
    Line(2);
    const int32_t count = Call(f_is_array, tags) ? Call(f_array_length, tags).Int() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const Value tag = tags[i];
        if (tag == "vevizuri krutidev"_k || tag == "Vevizuri krutidev"_k || tag == "Vevizuri Krutidev"_k)
            return Return(result, true);
    }
    Line(3);
    return Return(result, false);
}

namespace {

// Decodes one code point; read(k) answers byte k of the sequence (reading or peeking).
template <class Read>
Value DecodeUtf8(Read read) {
    // A first byte outside the buffer is undefined, which no bit test takes: the script error says so.
    const Value b0 = read(0);
    const int64_t first = b0.Int64();
    if ((first & 0xE0) == 0xC0) return Value(((first & 0x1F) << 6) + (read(1).Int64() & 0x3F));
    if ((first & 0xF0) == 0xE0) {
        const int64_t b1 = read(1).Int64(), b2 = read(2).Int64();
        return Value(((first & 0x0F) << 12) + ((b1 & 0x3F) << 6) + (b2 & 0x3F));
    }
    if ((first & 0xF8) == 0xF0) {
        const int64_t b1 = read(1).Int64(), b2 = read(2).Int64(), b3 = read(3).Int64();
        return Value(((first & 0x07) << 18) + ((b1 & 0x3F) << 12) + ((b2 & 0x3F) << 6) + (b3 & 0x3F));
    }
    return b0;
}

constexpr int kBufferU8 = 1;
// The four-byte form carries 21 bits; that is the largest value the writer writes.
constexpr double kLargestWritten = 0x1FFFFF;

}  // namespace

RValue* zvl_Script___vevizuri_buffer_read_unicode(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    const Value buffer = Value::Copy(arguments[0]);
    Line(1);
    return Return(result, DecodeUtf8([&](int) { return Call(f_buffer_read, buffer, kBufferU8); }));
}

RValue* zvl_Script___vevizuri_buffer_peek_unicode(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    const Value buffer = Value::Copy(arguments[0]);
    const Value offset = Value::Copy(arguments[1]);
    Line(1);
    return Return(result,
                  DecodeUtf8([&](int k) { return Call(f_buffer_peek, buffer, offset + k, kBufferU8); }));
}

RValue* zvl_Script___vevizuri_buffer_write_unicode(CInstance* s, CInstance* o, RValue* result, int argc,
                                                   RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    const Value buffer = Value::Copy(arguments[0]);
    const Value v = Value::Copy(arguments[1]);
    Line(1);
    if (v.IsUndefined() || !(v <= kLargestWritten)) return Return(result, Value());
    const int64_t c = v.Int64();
    Line(2);
    if (c <= 127) {
        Call(f_buffer_write, buffer, kBufferU8, c);
    } else if (c <= 2047) {
        Call(f_buffer_write, buffer, kBufferU8, 0xC0 | ((c >> 6) & 0x1F));
        Call(f_buffer_write, buffer, kBufferU8, 0x80 | (c & 0x3F));
    } else if (c <= 65535) {
        Call(f_buffer_write, buffer, kBufferU8, 0xE0 | ((c >> 12) & 0x0F));
        Call(f_buffer_write, buffer, kBufferU8, 0x80 | ((c >> 6) & 0x3F));
        Call(f_buffer_write, buffer, kBufferU8, 0x80 | (c & 0x3F));
    } else {
        Call(f_buffer_write, buffer, kBufferU8, 0xF0 | ((c >> 18) & 0x07));
        Call(f_buffer_write, buffer, kBufferU8, 0x80 | ((c >> 12) & 0x3F));
        Call(f_buffer_write, buffer, kBufferU8, 0x80 | ((c >> 6) & 0x3F));
        Call(f_buffer_write, buffer, kBufferU8, 0x80 | (c & 0x3F));
    }
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_image_speed_get(CInstance* s, CInstance* o, RValue* result, int argc,
                                              RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    if (Call(f_sprite_get_speed_type, arguments[0]) == 1)
        return Return(result, Call(f_sprite_get_speed, arguments[0]));
    Line(2);
    return Return(result, Call(f_sprite_get_speed, arguments[0]) / Call(f_game_get_speed, 0));
}

// Adjugate over determinant, every cofactor written out. A singular matrix (within the comparison
// epsilon) comes back as it was, with a warning.
RValue* zvl_Script___vevizuri_matrix_inverse(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value mv = Value::Copy(arguments[0]);
    Line(1);
    Value m[16];
    for (int i = 0; i < 16; ++i) m[i] = mv[i];
    Value a = Call(f_array_create, 16, Value());
    Line(2);
    a[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    a[4] = -1 * m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    a[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    a[12] = -1 * m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    a[1] = -1 * m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    a[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    a[9] = -1 * m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    a[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    a[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    a[6] = -1 * m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    a[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    a[14] = -1 * m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    a[3] = -1 * m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    a[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    a[11] = -1 * m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    a[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    Line(3);
    Value det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
    Line(4);
    if (det == 0) {
        Call(zvl_Script___vevizuri_trace, "Warning! Determinant of the matrix is zero"_k);
        return Return(result, mv);
    }
    Line(5);
    det = 1.0 / det;
    for (int i = 0; i < 16; ++i) a[i] = a[i] * det;
    return Return(result, a);
}
