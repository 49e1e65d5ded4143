// The markup parser: the element's string, read one code point at a time from a scratch buffer,
// becomes glyph records and controls in the generator state; tags are cut out and dispatched
// (tags.cpp), printable characters pass the script rules (script_rules.cpp).
#include "textlib/parser/parser.h"

#include <algorithm>
#include <utility>

#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int kBufferU8 = 1;
constexpr int kBufferString = 11;
constexpr int kBufferU64 = 12;
constexpr int kBufferSeekStart = 0;
constexpr int kBidiLeftToRight = 4;
constexpr int kBidiRightToLeft = 6;

bool IsDigit(int64_t c) {
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// Grows a grid to hold column x, at least doubling it, keeping its height.
void GrowGrid(const Value& grid, int32_t& width, int32_t x) {
    if (x < width) return;
    width = std::max(width * 2, x + 1);
    Call(f_ds_grid_resize, grid, width, Call(f_ds_grid_height, grid));
}

// Marks a parse under way; a parse started while one runs (a macro that builds text) is refused.
class ParseMark {
  public:
    explicit ParseMark(Value& statics) : statics_(statics) { statics_[v__parsing] = true; }
    ~ParseMark() { statics_[v__parsing] = false; }
    ParseMark(const ParseMark&) = delete;
    ParseMark& operator=(const ParseMark&) = delete;

  private:
    Value& statics_;
};

void FillStatics(Value& statics) {
    statics[v__parsing] = false;
    statics[v__effects_map] = Call(zvl_Script___vevizuri_get_effects_map);
    statics[v__effects_slash_map] = Call(zvl_Script___vevizuri_get_effects_slash_map);
    statics[v__typewriter_events_map] = Call(zvl_Script___vevizuri_get_typewriter_events_map);
    statics[v__external_sound_map] = Call(zvl_Script___vevizuri_get_external_sound_map);
    statics[v__macros_map] = Call(zvl_Script___vevizuri_get_macros_map);
    statics[v__string_buffer] = Call(zvl_Script___vevizuri_get_buffer_a);
    statics[v__other_string_buffer] = Call(zvl_Script___vevizuri_get_buffer_b);
    statics[v__colors_struct] = Call(zvl_Script___vevizuri_config_colours);
    statics[v__font_data_map] = Call(zvl_Script___vevizuri_get_font_data_map);
    statics[v__generator_state] = Call(zvl_Script___vevizuri_get_generator_state);
    statics[v__glyph_data_struct] = Call(zvl_Script___vevizuri_get_glyph_data);
    Value data = statics[v__glyph_data_struct];
    static const std::pair<const CompiledNameEntry*, const CompiledNameEntry*> kTables[] = {
        {&v__global_glyph_bidi_map, &v___bidi_map},
        {&v__arabic_join_next_map, &v___arabic_join_next_map},
        {&v__arabic_join_prev_map, &v___arabic_join_prev_map},
        {&v__arabic_isolated_map, &v___arabic_isolated_map},
        {&v__arabic_initial_map, &v___arabic_initial_map},
        {&v__arabic_medial_map, &v___arabic_medial_map},
        {&v__arabic_final_map, &v___arabic_final_map},
        {&v__thai_base_map, &v___thai_base_map},
        {&v__thai_base_descender_map, &v___thai_base_descender_map},
        {&v__thai_base_ascender_map, &v___thai_base_ascender_map},
        {&v__thai_top_map, &v___thai_top_map},
        {&v__thai_lower_map, &v___thai_lower_map},
        {&v__thai_upper_map, &v___thai_upper_map}};
    for (const auto& [mine, member] : kTables) statics[*mine] = data[*member];
}

// The first strong character decides; digits, like whitespace and symbols, pass.
int64_t ScanDirection(ParserRun& run, const Value& text) {
    const Value bidiMap = run.statics[v__global_glyph_bidi_map];
    const int64_t bytes = Call(f_string_byte_length, text).Int64();
    bool inTag = false, escape = false;
    int64_t direction = kBidiLeftToRight;
    for (int64_t i = 0; i < bytes; ++i) {
        const int64_t c = Call(zvl_Script___vevizuri_buffer_read_unicode, run.buffer).Int64();
        if (c == 0) break;
        if (inTag) {
            inTag = c != ']';
            continue;
        }
        if (c == '[' && !run.ignoreTags) {
            const int64_t next =
                Call(zvl_Script___vevizuri_buffer_peek_unicode, run.buffer, Call(f_buffer_tell, run.buffer))
                    .Int64();
            if (next == '[') {
                escape = true;
            } else if (escape) {
                escape = false;
            } else {
                inTag = true;
                continue;
            }
        }
        if (IsDigit(c)) continue;
        const Value found = Call(f_ds_map_find_value, bidiMap, c);
        const int64_t bidi = found.IsUndefined() ? kBidiLeftToRight : found.Int64();
        if (bidi == kBidiLeftToRight) break;
        if (bidi >= kBidiRightToLeft) {
            direction = kBidiRightToLeft;
            break;
        }
    }
    Call(f_buffer_seek, run.buffer, kBufferSeekStart, 0);
    return direction;
}

// One code point decoded in line from the buffer; continuation bytes are taken as they come.
int64_t ReadCodePoint(ParserRun& run) {
    auto byte = [&] { return Call(f_buffer_peek, run.buffer, run.position++, kBufferU8).Int64(); };
    const int64_t b0 = byte();
    if ((b0 & 0xE0) == 0xC0) return ((b0 & 0x1F) << 6) | (byte() & 0x3F);
    if ((b0 & 0xF0) == 0xE0) {
        const int64_t b1 = byte(), b2 = byte();
        return ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    }
    if ((b0 & 0xF8) == 0xF0) {
        const int64_t b1 = byte(), b2 = byte(), b3 = byte();
        return ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
    }
    return b0;
}

// "]" closes the tag: its parts are read back as zero-terminated strings from the tag's start.
void EndTag(ParserRun& run, int64_t tagStart, int32_t commas) {
    run.parts = commas + 1;
    Call(f_buffer_poke, run.buffer, run.position - 1, kBufferU8, 0);
    Call(f_buffer_seek, run.buffer, kBufferSeekStart, tagStart);
    run.params = Value::Array({});
    for (int32_t i = 0; i < run.parts; ++i)
        Call(f_array_push, run.params, Call(f_buffer_read, run.buffer, kBufferString));
    run.position = Call(f_buffer_tell, run.buffer).Int64();
    Parser_DispatchTag(run);
    Parser_AfterTag(run);
}

}  // namespace

namespace zv::textlib {

void ParserRun::EnsureGlyph(int32_t x) {
    GrowGrid(glyphGrid, glyphWidth, x);
}

void ParserRun::Glyph(int32_t x, int32_t field, const Value& v) {
    EnsureGlyph(x);
    Call(f_ds_grid_set, glyphGrid, x, field, v);
}

Value ParserRun::GlyphField(int32_t x, int32_t field) const {
    return Call(f_ds_grid_get, glyphGrid, x, field);
}

void ParserRun::Control(int32_t kind, const Value& v) {
    GrowGrid(controlGrid, controlWidth, controlCount);
    Call(f_ds_grid_set, controlGrid, controlCount, 0, kind);
    Call(f_ds_grid_set, controlGrid, controlCount, 1, v);
    ++controlCount;
}

int64_t ParserRun::PeekUnicode(int64_t offset) const {
    return Call(zvl_Script___vevizuri_buffer_peek_unicode, buffer, offset).Int64();
}

void ParserRun::ClaimRecord(int64_t code) {
    ++glyphCount;
    arabicJoin = false;
    before = last;
    last = code;
}

bool ParserRun::LoadFont(const Value& name) {
    font = Call(zvl_Script___vevizuri_get_font_data, name);
    if (font[v___is_krutidev]) model[v___has_devanagari] = true;
    fontName = name;
    glyphData = font[v___glyph_data_grid];
    glyphsMap = font[v___glyphs_map];
    kerningMap = font[v___kerning_map];
    const Value space = Call(f_ds_map_find_value, glyphsMap, 32);
    if (space.IsUndefined()) {
        Call(zvl_Script___vevizuri_error, "The space character is missing from font definition for \""_k,
             name, "\""_k);
        return false;
    }
    spaceWidth = Call(f_ds_grid_get, glyphData, space, 5);
    fontHeight = Call(f_ds_grid_get, glyphData, space, 7);
    Control(PC_FONT, name);
    return true;
}

void ParserRun::WriteBuiltRecord(int64_t code, int32_t bidi, const Value& width, const Value& height) {
    const int32_t x = glyphCount;
    EnsureGlyph(x);
    Glyph(x, PG_CODE, static_cast<double>(code));
    Glyph(x, PG_BIDI, bidi);
    Glyph(x, PG_XOFFSET, 0);
    Glyph(x, PG_YOFFSET, 0);
    Glyph(x, PG_WIDTH, width);
    Glyph(x, PG_HEIGHT, height);
    Glyph(x, PG_FONT_HEIGHT, height);
    Glyph(x, PG_SEPARATION, width);
    Glyph(x, PG_MINUS_XOFFSET, 0);
    Glyph(x, PG_CONTROLS, controlCount);
    ClaimRecord(code);
}

void ParserRun::WriteGlyph(int64_t c) {
    Value index = Call(f_ds_map_find_value, glyphsMap, static_cast<double>(c));
    if (index.IsUndefined()) {
        Call(zvl_Script___vevizuri_trace, "Couldn't find glyph data for character code "_k,
             Call(f_string, static_cast<double>(c)), " ("_k, Call(f_chr, static_cast<double>(c)),
             ") in font \""_k, fontName, "\""_k);
        index = Call(f_ds_map_find_value, glyphsMap, 63);
        if (index.IsUndefined()) {
            Call(zvl_Script___vevizuri_error,
                 "Couldn't find \"missing character\" glyph data, character code 63 (?) in font \""_k,
                 fontName, "\""_k);
            return;
        }
    }
    EnsureGlyph(glyphCount);
    Call(f_ds_grid_set_grid_region, glyphGrid, glyphData, index, 1, index, 18, glyphCount, 0);
    Glyph(glyphCount, PG_CONTROLS, controlCount);
    const Value kern = Call(f_ds_map_find_value, kerningMap, ((c & 0xFFFF) << 16) | (last & 0xFFFF));
    if (!kern.IsUndefined() && glyphCount > 0)
        Glyph(glyphCount - 1, PG_SEPARATION, GlyphField(glyphCount - 1, PG_SEPARATION) + kern);
    ++glyphCount;
    before = last;
    last = c;
}

void ParserRun::CloseScaleRun() {
    if (scale != 1 && glyphCount > scaleStart)
        Call(f_ds_grid_multiply_region, glyphGrid, scaleStart, PG_XOFFSET, glyphCount - 1, PG_SCALE, scale);
    scaleStart = glyphCount;
}

}  // namespace zv::textlib

RValue* zvl_Script___vevizuri_gen_2_parser(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    ParserRun run;
    run.statics = Statics(zvl_Script___vevizuri_gen_2_parser);
    Value& statics = run.statics;
    Line(1);
    StaticInit(statics, v__once, [&] { FillStatics(statics); });
    if (statics[v__command_tag_lookup_accelerator_map].Get().IsUndefined()) {
        statics[v__command_tag_lookup_accelerator_map] = Call(f_ds_map_create);
        Parser_FillTagMap(statics[v__command_tag_lookup_accelerator_map]);
    }
    // A macro that draws or formats text would start a build inside this one, over the same grids
    // and buffers.
    if (statics[v__parsing]) {
        Call(zvl_Script___vevizuri_error, "Text cannot be built while another text is being built\n"_k,
             "Check that no macro draws or formats text"_k);
        return Return(result, false);
    }
    ParseMark mark(statics);
    run.model = SelfValue();
    run.state = statics[v__generator_state];
    Line(2);
    run.element = run.state[v___element];
    run.glyphGrid = run.state[v___glyph_grid];
    run.controlGrid = run.state[v___control_grid];
    run.glyphWidth = Call(f_ds_grid_width, run.glyphGrid).Int();
    run.controlWidth = Call(f_ds_grid_width, run.controlGrid).Int();
    const Value text = run.element[v___text];
    run.startingColour = run.element[v___starting_colour];
    run.halign = run.element[v___starting_halign];
    run.startingValign = run.element[v___starting_valign];
    run.ignoreTags = static_cast<bool>(run.element[v___ignore_command_tags]);
    run.preScale = run.element[v___pre_scale];
    run.startingFont = run.element[v___starting_font];
    if (run.startingFont.IsUndefined()) {
        Call(zvl_Script___vevizuri_error,
             "The default font has not been set\nCheck that you've added fonts to Vevizuri "
             "(vevizuri_font_add() / vevizuri_font_add_from_sprite() etc.)"_k);
        return Return(result, Value());
    }
    Line(3);
    run.buffer = statics[v__string_buffer];
    Call(f_buffer_seek, run.buffer, kBufferSeekStart, 0);
    Call(f_buffer_write, run.buffer, kBufferString, text);
    Call(f_buffer_write, run.buffer, kBufferU64, 0);
    run.endOffset = Call(f_buffer_tell, run.buffer).Int64();
    Call(f_buffer_seek, run.buffer, kBufferSeekStart, 0);
    Line(4);
    const Value hint = run.state[v___overall_bidi];
    int64_t direction = hint.IsUndefined() ? 0 : hint.Int64();
    if (direction != kBidiLeftToRight && direction != kBidiRightToLeft) direction = ScanDirection(run, text);
    run.state[v___overall_bidi] = Value(direction);
    Line(5);
    const int32_t length = Call(f_string_length, text).Int();
    for (const CompiledNameEntry* member : {&v___glyph_grid, &v___word_grid, &v___vbuff_pos_grid}) {
        const Value grid = run.state[*member];
        if (Call(f_ds_grid_width, grid) < length)
            Call(f_ds_grid_resize, grid, length, Call(f_ds_grid_height, grid));
    }
    run.glyphWidth = Call(f_ds_grid_width, run.glyphGrid).Int();
    Line(6);
    run.colour = run.startingColour.Int64() | 0xFF000000;
    run.scale = run.preScale;
    if (!run.LoadFont(run.startingFont)) return Return(result, false);
    run.effects = 0;
    run.Control(PC_HALIGN, run.halign);
    run.Control(PC_COLOUR, Value(run.colour));
    Line(7);
    bool inTag = false;
    int64_t tagStart = 0;
    int32_t commas = 0;
    for (;;) {
        // Macro outputs end as the read passes them.
        while (!run.macroEnds.empty() && run.position >= run.macroEnds.back()) run.macroEnds.pop_back();
        const int64_t c = ReadCodePoint(run);
        if (c == 0) break;
        if (inTag) {
            if (c == ']') {
                inTag = false;
                EndTag(run, tagStart, commas);
            } else if (c == ',') {
                ++commas;
                Call(f_buffer_poke, run.buffer, run.position - 1, kBufferU8, 0);
            }
            continue;
        }
        if (c == '[' && !run.ignoreTags) {
            if (!run.escape && run.PeekUnicode(run.position) == '[') {
                Parser_WritePrintable(run, c);
            } else if (run.escape) {
                run.escape = false;
            } else {
                inTag = true;
                tagStart = run.position;
                commas = 0;
            }
            continue;
        }
        switch (c) {
            case 10:
                run.WriteBuiltRecord(10, 2, 0, run.fontHeight);
                break;
            case 9:
                run.WriteBuiltRecord(9, 0, 4 * run.spaceWidth, run.fontHeight);
                break;
            case 32:
                run.WriteBuiltRecord(32, 0, run.spaceWidth, run.fontHeight);
                break;
            case 160:
                run.WriteBuiltRecord(160, 1, run.spaceWidth, run.fontHeight);
                break;
            case 8203:
                run.WriteBuiltRecord(8203, 0, 0, run.fontHeight);
                break;
            default:
                if (c > 32) Parser_WritePrintable(run, c);
                break;
        }
    }
    Line(8);
    run.CloseScaleRun();
    if (run.model[v___has_arabic] || run.model[v___has_hebrew]) run.model[v___has_r2l] = true;
    if (run.model[v___valign].Get().IsUndefined()) run.model[v___valign] = run.startingValign;
    const int32_t end = run.glyphCount;
    run.Glyph(end, PG_CODE, 0);
    run.Glyph(end, PG_BIDI, Value(direction));
    for (int32_t field = PG_XOFFSET; field <= PG_MINUS_XOFFSET; ++field) run.Glyph(end, field, 0);
    run.Glyph(end, PG_CONTROLS, run.controlCount);
    run.state[v___glyph_count] = run.glyphCount + 1;
    run.state[v___control_count] = run.controlCount;
    return Return(result, Value());
}
